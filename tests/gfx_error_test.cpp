// gfx_error: what each failing call says, naming its file; and the hook that takes the
// library's own lines, whose default streams stay those of before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/display/screenshot.h"
#include "gfx/display/vesa.h"
#include "gfx/error.h"
#include "gfx/files/archive.h"
#include "gfx/files/data_files.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/input/mouse.h"
#include "gfx/raster/pcx.h"
#include "platform/power.h"
#include "support/display_fixture.h"

namespace {

struct FailingCall {
    const char* what;
    std::function<int()> call;  // the call's own result
    int result;                 // what it must give
    std::string message;        // what gfx_error must say then
    // A machine of its own for the call, changed from the test's (the display opened again).
    std::function<void(pc::Config&)> machine = {};
};

const std::string SPRITE_SIGNATURE("Vardelonix ANI FILE VER 2.0\0", 28);

std::string le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// Files the calls below fail on, in the working directory.
void lay_out_files() {
    ASSERT_TRUE(write_file("short.pal", std::string(700, '\x01')));
    ASSERT_TRUE(write_file("text.pcx", "just some text\n"));
    std::string header(128, '\0');
    header[0] = 0x0A, header[1] = 5, header[2] = 1, header[3] = 4, header[65] = 1;
    ASSERT_TRUE(write_file("4bit.pcx", header + std::string(900, '\0')));
    header[3] = 8;
    header[8] = 9;  // 10 × 1
    ASSERT_TRUE(write_file("cut.pcx", header + '\x01' + '\x0C' + std::string(768, '\0')));
    ASSERT_TRUE(write_file("nopal.pcx", header + std::string(900, '\x01')));
    ASSERT_TRUE(write_file("other.ani", "not a sprite bank at all, just some words"));
    ASSERT_TRUE(write_file("cut.ani", SPRITE_SIGNATURE + le32(2) + le32(1) + le32(1) + "x" +
                                          le32(4) + le32(4) + "ab"));
    ASSERT_TRUE(write_file("huge.ani", SPRITE_SIGNATURE + le32(1) + le32(5000) + le32(1)));
    ASSERT_TRUE(write_file("tiny.pen", std::string(20, 'p')));
    ASSERT_TRUE(write_file("member.txt", "member"));
    ASSERT_TRUE(write_file("short.res", "FILE RES"));
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    res_list_clear();
    ASSERT_EQ(res_list_add("member.txt"), RES_OK);
    ASSERT_EQ(res_build("good.res"), RES_OK);
}

const std::string NO_FILE = "No such file or directory";

std::vector<FailingCall> file_calls() {
    SpriteBank empty{};
    return {
        {"palette missing",
         [] {
             load_palette_file("gone.pal");
             return 0;
         },
         0, "cannot open gone.pal: " + NO_FILE},
        {"palette short",
         [] {
             load_palette_file("short.pal");
             return 0;
         },
         0, "short.pal is not a palette file: it holds 700 bytes, a palette 768"},
        {"PCX missing", [] { return load_pcx_image("gone.pcx", 1); }, PCX_CANNOT_OPEN,
         "cannot open gone.pcx: " + NO_FILE},
        {"PCX a folder", [] { return load_pcx_image("folder", 1); }, PCX_CANNOT_OPEN,
         "cannot open folder: it is a directory"},
        {"PCX of text", [] { return load_pcx_image("text.pcx", 1); }, PCX_BAD_FILE,
         "cannot load text.pcx: it is shorter than a PCX header of 128 bytes"},
        {"PCX of 4 bits", [] { return load_pcx_image("4bit.pcx", 1); }, PCX_BAD_FILE,
         "cannot load 4bit.pcx: it is a PCX image of 4 bits a pixel in 1 plane; only 8 bits in "
         "one plane, run-length coded, are read"},
        {"PCX cut short", [] { return load_pcx_image("cut.pcx", 1); }, PCX_BAD_FILE,
         "cannot load cut.pcx: it is cut short: its coded lines end before the image is whole"},
        {"PCX without palette", [] { return load_pcx_image("nopal.pcx", 1); }, PCX_BAD_FILE,
         "cannot load nopal.pcx: it does not end in a 256-colour palette (the byte 0Ch and 768 "
         "bytes)"},
        {"PCX of zeros", [] { return load_pcx_image("/dev/zero", 1); }, PCX_BAD_FILE,
         "cannot load /dev/zero: it is not a PCX image (its first byte is not 0Ah)"},
        {"PCX into an image",
         [] {
             PcxImage image;
             return load_pcx_into("gone.pcx", image, nullptr);
         },
         PCX_CANNOT_OPEN, "cannot open gone.pcx: " + NO_FILE},
        {"sprite bank missing", [] { return load_sprite_bank("gone.ani"); }, -1,
         "cannot open gone.ani: " + NO_FILE},
        {"sprite bank of words", [] { return load_sprite_bank("other.ani"); }, 0,
         "other.ani is not a sprite bank: it does not start with the signature \"Vardelonix ANI "
         "FILE VER 2.0\""},
        {"sprite bank cut", [] { return load_sprite_bank("cut.ani"); }, 0,
         "cut.ani is a broken sprite bank: loading stopped at its sprite 1 of 2: the file ends "
         "before it"},
        {"sprite too wide", [] { return load_sprite_bank("huge.ani"); }, 0,
         "huge.ani is a broken sprite bank: loading stopped at its sprite 0 of 1: its size is "
         "5000 × 1; each side must be 0 to 4096"},
        {"sprite bank into a folder", [empty] { return save_sprite_bank("folder", empty); }, -1,
         "cannot write folder: it is a directory"},
        {"recording missing", [] { return load_pen_file("gone.pen"); }, -1,
         "cannot read gone.pen: " + NO_FILE},
        {"recording too short", [] { return load_pen_file("tiny.pen"); }, -1,
         "tiny.pen is not a pen recording: it is shorter than a recording's 53-byte header"},
        {"recording a folder", [] { return load_regular_pen_file("folder"); }, -1,
         "cannot read folder: it is a directory"},
        {"recording into a folder", [] { return save_pen_file("folder"); }, -1,
         "cannot write folder: it is a directory"},
        {"recording over a name", [] { return save_new_pen_file("tiny.pen"); }, -1,
         "cannot write tiny.pen: File exists"},
        {"archive missing", [] { return res_extract("gone.res", "member.txt"); }, RES_CANNOT_OPEN,
         "cannot open archive gone.res: " + NO_FILE},
        {"archive short", [] { return res_extract("short.res", "member.txt"); }, RES_BAD_ARCHIVE,
         "short.res is not an archive: it is shorter than an archive's 34-byte header"},
        {"archive without the member", [] { return res_extract("good.res", "other.txt"); },
         RES_NOT_FOUND, "good.res has no member other.txt"},
        {"member not plain", [] { return res_list_add("../x"); }, RES_BAD_NAME,
         "../x is not a plain member name (1 to 12 characters, none of '/', '\\' and ':', not . "
         "or ..)"},
        {"member missing", [] { return res_append("good.res", "gone.txt"); }, RES_CANNOT_OPEN,
         "cannot open gone.txt: " + NO_FILE},
        {"archive into a folder",
         [] {
             res_list_clear();
             res_list_add("member.txt");
             return res_build("folder");
         },
         RES_CANNOT_WRITE, "cannot write folder: it is a directory"},
        {"data file nowhere", [] { return open_data_file("gone.dat") ? 1 : 0; }, 0,
         "cannot open gone.dat: no whole copy of it (a readable file) " + data_search_places() +
             " (" + NO_FILE + ")"},
        {"picture into a folder", [] { return save_back_pcx("folder"); }, -1,
         "cannot write folder: it is a directory"},
        {"PNG into a folder", [] { return save_screen_png("folder"); }, -1,
         "cannot write folder: it is a directory"},
        {"no mouse driver", [] { return mouse_init(1280, 960); }, 0,
         "no mouse driver: the mouse reset (INT 33h function 0) answers that none is installed, "
         "so no mouse can be read",
         [](pc::Config& c) { c.mouse_driver = false; }},
    };
}

class GfxErrorTest : public DisplayTest {
protected:
    void TearDown() override {
        pcx_release();
        free_sprite_bank();
        gfx_clear_error();
        DisplayTest::TearDown();
    }
    ScratchDir dir_;
};

TEST_F(GfxErrorTest, EachFailingCallSaysWhichFileAndWhy) {
    lay_out_files();
    for (const FailingCall& c : file_calls()) {
        SCOPED_TRACE(c.what);
        const pc::Config usual = config_;
        if (c.machine) {
            pc::Config changed = config_;
            c.machine(changed);
            gfx_close();
            reboot(changed);
            ASSERT_EQ(gfx_open(mode_), 0);
        }
        gfx_set_error("an earlier failure");
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(std::string(gfx_error()), c.message);
        if (c.machine) {
            gfx_close();
            reboot(usual);
            ASSERT_EQ(gfx_open(mode_), 0);
        }
    }
}

TEST_F(GfxErrorTest, ASuccessLeavesTheMessageAndClearEmptiesIt) {
    gfx_clear_error();
    EXPECT_STREQ(gfx_error(), "");
    EXPECT_EQ(load_pcx_image("gone.pcx", 0), PCX_CANNOT_OPEN);
    const std::string said = gfx_error();
    ASSERT_TRUE(write_file("member.txt", "m"));
    EXPECT_EQ(res_file_size("member.txt"), 1);
    EXPECT_EQ(gfx_error(), said);
    gfx_clear_error();
    EXPECT_STREQ(gfx_error(), "");
}

struct DisplayCase {
    const char* what;
    pc::CardConfig card;
    int mode;
    std::string message;
};

pc::CardConfig card(std::function<void(pc::CardConfig&)> change) {
    pc::CardConfig c;
    change(c);
    return c;
}

class DisplayErrorTest : public MachineTest {};

TEST_F(DisplayErrorTest, ARefusedModeSaysWhyAndWhichModesTheCardOffers) {
    const std::string offered =
        "the card offers 100h (640 × 400), 101h (640 × 480), 103h (800 × 600) and 13h (320 × 200)";
    const std::vector<DisplayCase> cases = {
        {"a mode the card has not", pc::CardConfig{}, 0x105,
         "cannot open the display: mode 105h cannot be set: the card refuses it (VBE 4F02h); " +
             offered},
        {"not in hardware", card([](auto& c) { c.modes[1].hardware_supported = false; }), 0x101,
         "cannot open the display: mode 101h is not supported by the card's hardware; the card "
         "offers 100h (640 × 400), 103h (800 × 600) and 13h (320 × 200)"},
        {"granularity", card([](auto& c) { c.granularity_kb = 3; }), 0x101,
         "cannot open the display: mode 101h has a window granularity of 3 KB, which no bank "
         "step fits (1 to 64 KB, a power of two); " +
             offered},
        {"no VBE", card([](auto& c) { c.vbe = false; }), 0x101,
         "cannot open the display in mode 101h: no VESA BIOS: the video BIOS does not answer VBE "
         "function 4F00h; only the BIOS mode 13h (320 × 200) can be opened"},
        {"no signature", card([](auto& c) { c.info_answer = pc::VbeInfoAnswer::wrong_signature; }),
         0x101,
         "cannot open the display in mode 101h: no VESA BIOS: the video BIOS answers 4F00h "
         "without the \"VESA\" signature; only the BIOS mode 13h (320 × 200) can be opened"},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Config config = config_;
        config.card = c.card;
        reboot(config);
        gfx_clear_error();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(gfx_open(c.mode), -1);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string(gfx_error()), c.message);
        gfx_close();
    }
}

TEST_F(DisplayErrorTest, TheVbeCallsSayWhatFailed) {
    ASSERT_EQ(vbe_detect(), 1);
    EXPECT_EQ(vbe_call(0x4F02, 0x777, 0, 0), 0);
    EXPECT_STREQ(gfx_error(), "VBE function 4F02h failed (AX 014Fh)");
    EXPECT_EQ(vbe_set_mode(0x777), 0);
    EXPECT_STREQ(gfx_error(), "mode 777h cannot be set: the card refuses it (VBE 4F02h)");
}

TEST_F(DisplayErrorTest, NothingToSaveOrLoadIntoWithoutADisplay) {
    ScratchDir dir;
    EXPECT_EQ(save_screen_pcx("shot.pcx"), -1);
    EXPECT_STREQ(gfx_error(), "cannot save the screen as shot.pcx: no display is open");
    EXPECT_EQ(save_back_png("shot.png"), -1);
    EXPECT_STREQ(gfx_error(), "cannot save the back buffer as shot.png: no display is open");
    ASSERT_TRUE(write_file("any.pcx", "x"));
    EXPECT_EQ(load_pcx_backdrop("any.pcx", 0), PCX_NO_DISPLAY);
    EXPECT_STREQ(gfx_error(),
                 "cannot load any.pcx: no display of at least 320 × 200 is open to take it");
    EXPECT_FALSE(std::filesystem::exists("shot.pcx"));
    EXPECT_FALSE(std::filesystem::exists("shot.png"));
}

// The lines a hook was given.
struct Said {
    std::vector<std::pair<GfxMessageStream, std::string>> lines;
};

void keep(GfxMessageStream stream, const char* line, void* user) {
    static_cast<Said*>(user)->lines.emplace_back(stream, line);
}

// Makes the library say three lines of its own: a data file passed over, an odd recording,
// and the display's start-up message on a card without VBE.
void say_lines(MachineTest& test, pc::Config config) {
    std::string missing;
    find_data_files(missing);
    load_pen_file_saying("odd.pen");
    config.card.vbe = false;
    pc::BootFailure failure;
    ASSERT_TRUE(pc::boot(config, failure)) << failure.reason;
    EXPECT_EQ(gfx_open(0x101), -1);
    gfx_close();
    (void)test;
}

TEST_F(DisplayErrorTest, TheHookTakesTheLibrarysLinesAndTheStreamsStayAsBefore) {
    ScratchDir dir;
    ASSERT_TRUE(write_file("hangul.fnt", "too short"));  // passed over for the build's copy
    const std::vector<uint8_t> odd = pen_file_bytes("odd.pen", 5, nullptr, 0);
    ASSERT_TRUE(write_file("odd.pen", std::string(odd.begin(), odd.end())));
    const std::string passing = "passing over hangul.fnt: it is not a font of 11,520 bytes";
    const std::string odd_line =
        "odd.pen is an odd pen recording (it holds only 0 of the "
        "samples it promises): 0 samples are played";

    Said said;
    set_gfx_message_hook(keep, &said);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    say_lines(*this, config_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    using Line = std::pair<GfxMessageStream, std::string>;
    EXPECT_EQ(said.lines,
              (std::vector<Line>{{GfxMessageStream::error, passing},
                                 {GfxMessageStream::error, odd_line},
                                 {GfxMessageStream::output, "VESA BIOS Not Found !!!!"}}));

    set_gfx_message_hook(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    say_lines(*this, config_);
    const std::string program = program_invocation_short_name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              program + ": " + passing + "\n" + program + ": " + odd_line + "\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "VESA BIOS Not Found !!!!\n");
    EXPECT_EQ(said.lines.size(), 3u);
}

}  // namespace

// Pictures out: the screen and the back buffer saved as PCX and PNG and read back, in every
// kind of mode; targets that must be refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/display/screenshot.h"
#include "gfx/error.h"
#include "gfx/raster/pcx.h"
#include "platform/inspect.h"
#include "platform/replace_file.h"
#include "support/display_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture read back from a file, either format.
struct ReadBack {
    int width = 0, height = 0;
    Bytes pixels;
    Bytes palette;
};

ReadBack read_pcx(const char* name) {
    PcxImage image;
    Palette palette;
    ReadBack r;
    EXPECT_EQ(load_pcx_into(name, image, palette), PCX_LOADED) << gfx_error();
    if (image.pixels) {
        r = {image.width, image.height,
             Bytes(image.pixels, image.pixels + size_t(image.width) * image.height),
             Bytes(palette, palette + 768)};
    }
    free_pcx_image(image);
    return r;
}

ReadBack read_png(const char* name) {
    pc::Frame frame;
    EXPECT_TRUE(pc::read_png(name, frame)) << name;
    return {frame.width, frame.height, frame.pixels, Bytes(frame.dac, frame.dac + 768)};
}

Bytes back_buffer() {
    Bytes b(size_t(screen.width) * screen.height);
    for (int y = 0; y < screen.height; ++y)
        std::copy(screen.back + screen.rows[y], screen.back + screen.rows[y] + screen.width,
                  b.begin() + size_t(y) * screen.width);
    return b;
}

class ScreenshotTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        mode_ = GetParam();
        DisplayTest::SetUp();
    }
    ScratchDir dir_;
};

TEST_P(ScreenshotTest, SavedPicturesLoadBackWithTheirPixelsAndPalette) {
    // A palette of the program's own (every 6-bit level) and a picture of every colour.
    Palette palette;
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 11 + i / 3) & 0x3F);
    set_palette(palette);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            screen.back[screen.rows[y] + x] = static_cast<uint8_t>(x / 3 + y * 7);
    present();
    const Bytes shown = back_buffer();
    const Bytes colours(palette, palette + 768);
    ASSERT_EQ(pc::scan_out().pixels, shown);

    // The back buffer changes after the present: the screen keeps the picture shown.
    clear_back(9);
    ASSERT_EQ(save_screen_pcx("screen.pcx"), 0) << gfx_error();
    ASSERT_EQ(save_screen_png("screen.png"), 0) << gfx_error();
    ASSERT_EQ(save_back_pcx("back.pcx"), 0) << gfx_error();
    ASSERT_EQ(save_back_png("back.png"), 0) << gfx_error();
    for (const ReadBack& r : {read_pcx("screen.pcx"), read_png("screen.png")}) {
        EXPECT_EQ(r.width, screen.width);
        EXPECT_EQ(r.height, screen.height);
        EXPECT_EQ(r.pixels, shown);
        EXPECT_EQ(r.palette, colours);
    }
    const Bytes cleared(size_t(screen.size), 9);
    for (const ReadBack& r : {read_pcx("back.pcx"), read_png("back.png")}) {
        EXPECT_EQ(r.width, screen.width);
        EXPECT_EQ(r.pixels, cleared);
        EXPECT_EQ(r.palette, colours);
    }
    // Saving shows nothing new: video memory is as it was.
    EXPECT_EQ(pc::scan_out().pixels, shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenshotTest, ::testing::Values(0x13, 0x101, 0x103),
                         [](const auto& info) { return "mode_" + std::to_string(info.param); });

class ScreenshotTargetTest : public DisplayTest {
protected:
    ScratchDir dir_;
};

TEST_F(ScreenshotTargetTest, HostileTargetsAreRefusedAndLeftAsTheyWere) {
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    ASSERT_TRUE(write_file("input.pen", "the program's own input"));
    ASSERT_EQ(::symlink("input.pen", "link.png"), 0);
    struct Target {
        const char* name;
        std::string why;
    };
    const Target targets[] = {
        {"folder", "it is a directory"},
        {"/dev/null", "it is not a regular file"},
        {"input.pen", "it is one of this program's inputs"},
        {"link.png", "it is one of this program's inputs"},
        {"no/such/folder.png", "No such file or directory"},
    };
    // In a child: an input counts for the whole process, and its file's number could come back
    // to a file of a later test.
    EXPECT_EXIT(
        {
            replace_note_input("input.pen");
            using Save = int (*)(const char*);
            int wrong = 0;
            for (Save save : {save_screen_pcx, save_screen_png, save_back_pcx, save_back_png}) {
                for (const Target& t : targets) {
                    gfx_clear_error();
                    const std::string said = "cannot write " + std::string(t.name) + ": " + t.why;
                    if (save(t.name) != -1 || gfx_error() != said) {
                        std::fprintf(stderr, "%s: %s\n", t.name, gfx_error());
                        ++wrong;
                    }
                }
            }
            std::fprintf(stderr, "%d wrong\n", wrong);
            std::_Exit(wrong == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "0 wrong");
    EXPECT_EQ(read_file("input.pen"), "the program's own input");
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
    // Nothing is left beside the targets.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3u);  // folder, input.pen, link.png
}

}  // namespace

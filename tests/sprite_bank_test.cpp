// Sprite bank files: the format, appending, and files that must not fool the loader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/files/sprite_bank.h"
#include "support/display_fixture.h"

namespace {

std::string le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

const std::string SIGNATURE("Vardelonix ANI FILE VER 2.0\0", 28);

// What a loaded slot should hold: its size and the first pixel; pixel k is first + k.
struct Sprite {
    int32_t width, height;
    uint8_t first;
};

std::string pixels_of(const Sprite& s) {
    std::string p;
    for (int32_t k = 0; k < s.width * s.height; ++k) p += char(s.first + k);
    return p;
}

std::string record(const Sprite& s) {
    return le32(s.width) + le32(s.height) + pixels_of(s);
}

std::string bank_file(const std::vector<Sprite>& sprites) {
    std::string f = SIGNATURE + le32(static_cast<int32_t>(sprites.size()));
    for (const Sprite& s : sprites) f += record(s);
    return f;
}

std::vector<Sprite> run_of(int n, int32_t w, int32_t h) {
    std::vector<Sprite> v;
    for (int i = 0; i < n; ++i) v.push_back({w, h, uint8_t(i)});
    return v;
}

class SpriteBankTest : public ::testing::Test {
protected:
    void SetUp() override { free_sprite_bank(); }
    void TearDown() override { free_sprite_bank(); }

    int load(const std::string& bytes) {
        EXPECT_TRUE(write_file("bank.ani", bytes));
        return load_sprite_bank("bank.ani");
    }

    // The bank holds exactly `sprites`, and every slot after them is empty.
    static void expect_bank(const std::vector<Sprite>& sprites) {
        ASSERT_EQ(sprite_bank.count, static_cast<int32_t>(sprites.size()));
        for (size_t i = 0; i < sprites.size(); ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            EXPECT_EQ(sprite_bank.width[i], sprites[i].width);
            EXPECT_EQ(sprite_bank.height[i], sprites[i].height);
            ASSERT_NE(sprite_bank.pixels[i], nullptr);
            std::string want = pixels_of(sprites[i]);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(sprite_bank.pixels[i]), want.size()),
                      want);
        }
        for (int i = sprite_bank.count; i < SPRITE_BANK_MAX; ++i) {
            SCOPED_TRACE("empty slot " + std::to_string(i));
            EXPECT_EQ(sprite_bank.width[i], 0);
            EXPECT_EQ(sprite_bank.height[i], 0);
            EXPECT_EQ(sprite_bank.pixels[i], nullptr);
        }
    }

    ScratchDir dir_;
};

// The layout itself, written out byte by byte: two sprites, 2 × 1 and 1 × 3.
const uint8_t LAYOUT_FILE[] = {
    'V', 'a', 'r', 'd', 'e', 'l', 'o', 'n', 'i',  'x',  ' ',  'A', 'N', 'I',
    ' ', 'F', 'I', 'L', 'E', ' ', 'V', 'E', 'R',  ' ',  '2',  '.', '0', 0,  // signature
    2,   0,   0,   0,                                                       // N
    2,   0,   0,   0,   1,   0,   0,   0,   0x20, 0x2F,                     // 2 × 1
    1,   0,   0,   0,   3,   0,   0,   0,   0x05, 0x00, 0xFF,               // 1 × 3
};

TEST_F(SpriteBankTest, ReadsTheLayoutByteForByte) {
    const uint8_t* file = LAYOUT_FILE;
    ASSERT_EQ(load(std::string(reinterpret_cast<const char*>(file), sizeof LAYOUT_FILE)), 1);
    ASSERT_EQ(sprite_bank.count, 2);
    EXPECT_EQ(sprite_bank.width[0], 2);
    EXPECT_EQ(sprite_bank.height[0], 1);
    EXPECT_EQ(sprite_bank.pixels[0][0], 0x20);
    EXPECT_EQ(sprite_bank.pixels[0][1], 0x2F);
    EXPECT_EQ(sprite_bank.width[1], 1);
    EXPECT_EQ(sprite_bank.height[1], 3);
    EXPECT_EQ(sprite_bank.pixels[1][0], 0x05);
    EXPECT_EQ(sprite_bank.pixels[1][1], 0x00);
    EXPECT_EQ(sprite_bank.pixels[1][2], 0xFF);
}

struct LoadCase {
    const char* what;
    std::string bytes;
    int result;
    std::vector<Sprite> loaded;  // what the bank holds afterwards
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what;
}

class SpriteBankLoad : public SpriteBankTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SpriteBankLoad, GivesItsResultAndOnlyWholeSprites) {
    const LoadCase& c = GetParam();
    EXPECT_EQ(load(c.bytes), c.result);
    expect_bank(c.loaded);
}

std::string with_byte(std::string s, size_t at, char value) {
    s[at] = value;
    return s;
}

const Sprite A{3, 2, 40}, B{2, 2, 100}, C{4, 1, 7};

INSTANTIATE_TEST_SUITE_P(
    Files, SpriteBankLoad,
    ::testing::Values(
        LoadCase{"one sprite", bank_file({A}), 1, {A}},
        LoadCase{"three sprites", bank_file({A, B, C}), 1, {A, B, C}},
        LoadCase{"no sprites", bank_file({}), 1, {}},
        LoadCase{"zero width", bank_file({{0, 5, 0}, A}), 1, {{0, 5, 0}, A}},
        LoadCase{"zero height", bank_file({{7, 0, 0}}), 1, {{7, 0, 0}}},
        LoadCase{"widest allowed", bank_file({{4096, 2, 1}}), 1, {{4096, 2, 1}}},
        LoadCase{"tallest allowed", bank_file({{1, 4096, 1}}), 1, {{1, 4096, 1}}},
        LoadCase{"bytes after the last sprite", bank_file({A}) + "junk", 1, {A}},
        LoadCase{"byte 27 not zero", with_byte(bank_file({A}), 27, '!'), 0, {}},
        LoadCase{"signature misspelt", with_byte(bank_file({A}), 0, 'v'), 0, {}},
        LoadCase{"shorter than the signature", SIGNATURE.substr(0, 20), 0, {}},
        LoadCase{"empty file", "", 0, {}}, LoadCase{"ends inside N", SIGNATURE + "\1\0", 0, {}},
        LoadCase{"ends inside a width", SIGNATURE + le32(1) + "\3", 0, {}},
        LoadCase{"ends inside a height", SIGNATURE + le32(2) + record(A) + le32(3) + "\2", 0, {A}},
        LoadCase{"ends inside pixels",
                 SIGNATURE + le32(2) + record(A) + le32(3) + le32(3) + "abcd",
                 0,
                 {A}},
        LoadCase{"N above the sprites present", SIGNATURE + le32(3) + record(A), 0, {A}},
        LoadCase{"N huge", SIGNATURE + le32(0x7FFFFFFF) + record(A) + record(B), 0, {A, B}},
        LoadCase{"N negative", SIGNATURE + le32(-1) + record(A), 0, {}},
        LoadCase{
            "negative width", SIGNATURE + le32(2) + record(A) + le32(-1) + le32(1) + "x", 0, {A}},
        LoadCase{"negative height", SIGNATURE + le32(1) + le32(1) + le32(-5) + "x", 0, {}},
        LoadCase{"width above 4096",
                 SIGNATURE + le32(1) + le32(4097) + le32(1) + std::string(4097, '\1'),
                 0,
                 {}},
        LoadCase{"height above 4096",
                 SIGNATURE + le32(1) + le32(1) + le32(4097) + std::string(4097, '\1'),
                 0,
                 {}},
        LoadCase{"huge width and height",
                 SIGNATURE + le32(1) + le32(0x7FFFFFFF) + le32(0x7FFFFFFF) + "x",
                 0,
                 {}},
        LoadCase{
            "sizes whose product wraps", SIGNATURE + le32(1) + le32(65536) + le32(65536), 0, {}},
        LoadCase{"exactly 100 sprites", bank_file(run_of(100, 1, 2)), 1, run_of(100, 1, 2)},
        LoadCase{"101 sprites", bank_file(run_of(101, 2, 1)), 0, run_of(100, 2, 1)}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.what)) name += isalnum(ch) ? ch : '_';
        return name;
    });

TEST_F(SpriteBankTest, LoadAppendsAfterTheSpritesAlreadyThere) {
    ASSERT_EQ(load(bank_file({A, B})), 1);
    ASSERT_EQ(load(bank_file({C})), 1);
    expect_bank({A, B, C});
}

TEST_F(SpriteBankTest, AppendStopsAtTheLastSlot) {
    ASSERT_EQ(load(bank_file(run_of(98, 1, 1))), 1);
    EXPECT_EQ(load(bank_file({A, B, C})), 0);
    std::vector<Sprite> want = run_of(98, 1, 1);
    want.push_back(A);
    want.push_back(B);
    expect_bank(want);
    // A full bank takes nothing more, not even an empty file's sprites.
    EXPECT_EQ(load(bank_file({C})), 0);
    EXPECT_EQ(load(bank_file({})), 1);
    expect_bank(want);
}

TEST_F(SpriteBankTest, FailedLoadsKeepWhatWasLoaded) {
    ASSERT_EQ(load(bank_file({A})), 1);
    EXPECT_EQ(load_sprite_bank("missing.ani"), -1);
    EXPECT_EQ(load(with_byte(bank_file({B}), 27, 'x')), 0);
    EXPECT_EQ(load(SIGNATURE + le32(2) + record(B) + le32(-1) + le32(2)), 0);
    expect_bank({A, B});
}

TEST_F(SpriteBankTest, MissingFileLeavesTheBankEmpty) {
    EXPECT_EQ(load_sprite_bank("pen.ani"), -1);
    expect_bank({});
}

TEST_F(SpriteBankTest, FreeEmptiesTheBankForANewLoad) {
    ASSERT_EQ(load(bank_file({A, B})), 1);
    free_sprite_bank();
    expect_bank({});
    ASSERT_EQ(load(bank_file({C})), 1);
    expect_bank({C});
}

// A bank to write, holding `sprites` (pixel k of each is first + k), and what it is given.
struct HeldBank {
    SpriteBank bank{};
    std::vector<std::string> blocks;

    explicit HeldBank(const std::vector<Sprite>& sprites) {
        blocks.reserve(sprites.size());
        for (const Sprite& s : sprites) {
            const int i = bank.count++;
            bank.width[i] = s.width;
            bank.height[i] = s.height;
            blocks.push_back(pixels_of(s));
            bank.pixels[i] = reinterpret_cast<uint8_t*>(blocks.back().data());
        }
    }
};

TEST_F(SpriteBankTest, WritesTheLayoutByteForByte) {
    SpriteBank bank{};
    uint8_t first[] = {0x20, 0x2F}, second[] = {0x05, 0x00, 0xFF};
    bank.count = 2;
    bank.width[0] = 2;
    bank.height[0] = 1;
    bank.pixels[0] = first;
    bank.width[1] = 1;
    bank.height[1] = 3;
    bank.pixels[1] = second;
    EXPECT_EQ(sprite_bank_bytes(bank),
              std::vector<uint8_t>(LAYOUT_FILE, LAYOUT_FILE + sizeof LAYOUT_FILE));
}

// Written and read back: the same bank, from a file of the format's bytes.
TEST_F(SpriteBankTest, WrittenBanksLoadBackTheSame) {
    std::vector<Sprite> full;
    for (int i = 0; i < SPRITE_BANK_MAX; ++i) full.push_back({i % 7, i % 5, uint8_t(i)});
    const std::vector<Sprite> banks[] = {
        {}, {A}, {A, B, C}, {{0, 0, 0}, {0, 9, 0}, {9, 0, 0}}, {{SPRITE_SIDE_MAX, 2, 3}}, full,
    };
    for (const std::vector<Sprite>& sprites : banks) {
        SCOPED_TRACE(std::to_string(sprites.size()) + " sprites");
        free_sprite_bank();
        const HeldBank held(sprites);
        ASSERT_EQ(save_sprite_bank("out.ani", held.bank), 0);
        EXPECT_EQ(read_file("out.ani"), bank_file(sprites));
        ASSERT_EQ(load_sprite_bank("out.ani"), 1);
        expect_bank(sprites);
    }
}

// A bank whose count or sizes no file can hold is written as one that loads whole.
TEST_F(SpriteBankTest, WritingKeepsToWhatAFileHolds) {
    struct Case {
        const char* what;
        std::vector<Sprite> given;
        int32_t count;  // what the bank says it holds
        std::vector<Sprite> written;
    };
    std::vector<Sprite> full = run_of(SPRITE_BANK_MAX, 1, 1);
    const Case cases[] = {
        {"a count below 0", {A}, -1, {}},
        {"a count past the last slot", full, SPRITE_BANK_MAX + 1, full},
        {"a negative width", {A, {-1, 2, 0}, B}, 3, {A, {0, 0, 0}, B}},
        {"a negative height", {{2, -3, 0}}, 1, {{0, 0, 0}}},
        {"a side too large", {{SPRITE_SIDE_MAX + 1, 1, 0}, C}, 2, {{0, 0, 0}, C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        free_sprite_bank();
        HeldBank held(c.given);
        held.bank.count = c.count;
        const std::string file = bank_file(c.written);
        EXPECT_EQ(sprite_bank_bytes(held.bank), std::vector<uint8_t>(file.begin(), file.end()));
        ASSERT_EQ(save_sprite_bank("out.ani", held.bank), 0);
        ASSERT_EQ(load_sprite_bank("out.ani"), 1);
        expect_bank(c.written);
    }
    // Slots without a pixel block: one that has pixels is written empty, an empty one as it is.
    SpriteBank hollow{};
    hollow.count = 2;
    hollow.width[0] = hollow.height[0] = 4;
    hollow.height[1] = 9;
    const std::string empty = bank_file({{0, 0, 0}, {0, 9, 0}});
    EXPECT_EQ(sprite_bank_bytes(hollow), std::vector<uint8_t>(empty.begin(), empty.end()));
}

TEST_F(SpriteBankTest, WritingReplacesAFileAndRefusesAFolder) {
    const HeldBank held({A, B});
    ASSERT_TRUE(write_file("earlier.ani", bank_file({C})));
    ASSERT_EQ(save_sprite_bank("earlier.ani", held.bank), 0);
    EXPECT_EQ(read_file("earlier.ani"), bank_file({A, B}));

    ASSERT_EQ(mkdir("folder.ani", 0755), 0);
    errno = 0;
    EXPECT_EQ(save_sprite_bank("folder.ani", held.bank), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(save_sprite_bank("missing/out.ani", held.bank), -1);
    EXPECT_EQ(errno, ENOENT);
    // Nothing is left beside them.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"earlier.ani", "folder.ani"}));
    EXPECT_TRUE(std::filesystem::is_empty("folder.ani"));
}

// The bank the programs ship: sprite 0 is a small round pen tip in colours that show on black.
TEST_F(SpriteBankTest, ShippedPenTipIsASmallRoundStamp) {
    ASSERT_EQ(load_sprite_bank(INK_DATA_DIR "/pen.ani"), 1);
    ASSERT_GE(sprite_bank.count, 1);
    const int w = sprite_bank.width[0], h = sprite_bank.height[0];
    ASSERT_EQ(w, h);
    ASSERT_GE(w, 4);
    ASSERT_LE(w, 8);
    const uint8_t* p = sprite_bank.pixels[0];
    auto at = [&](int x, int y) { return p[y * w + x]; };
    // Transparent corners, opaque middle, and the same outline seen from every side.
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(w - 1, h - 1), 0);
    EXPECT_NE(at(w / 2, h / 2), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool opaque = at(x, y) != 0;
            EXPECT_EQ(opaque, at(w - 1 - x, y) != 0) << x << "," << y;
            EXPECT_EQ(opaque, at(x, h - 1 - y) != 0) << x << "," << y;
            EXPECT_EQ(opaque, at(y, x) != 0) << x << "," << y;
            // The pale cyan to deep blue ramp of the default palette: none of it is dark.
            if (opaque) {
                EXPECT_GE(at(x, y), 32);
                EXPECT_LE(at(x, y), 47);
            }
        }
    }
}

}  // namespace

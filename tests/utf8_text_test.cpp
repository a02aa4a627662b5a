// Text from UTF-8: reading the bytes, the Johab codes of Hangul characters, the box for the rest,
// widths, and the drawing against the Johab text it stands for.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gfx/display/back_buffer.h"
#include "gfx/display/screen.h"
#include "gfx/text/johab.h"
#include "gfx/text/text.h"
#include "support/back_buffer.h"
#include "support/display_fixture.h"
#include "support/iconv_johab.h"

namespace {

TEST(Utf8Next, ReadsOneCharacterOrOneBadPart) {
    struct Case {
        const char* name;
        std::string bytes;
        char32_t code;
        int taken;
    };
    const char32_t BAD = UTF8_INVALID;
    const Case cases[] = {
        {"ASCII", "A", 'A', 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xED\x95\x9C", 0xD55C, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"largest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"stray continuation", "\x80", BAD, 1},
        {"overlong two-byte lead C0", "\xC0\xAF", BAD, 1},
        {"overlong two-byte lead C1", "\xC1\xBF", BAD, 1},
        {"overlong three bytes", "\xE0\x80\xAF", BAD, 1},
        {"overlong four bytes", "\xF0\x80\x80\xAF", BAD, 1},
        {"surrogate", "\xED\xA0\x80", BAD, 1},
        {"beyond 10FFFFh", "\xF4\x90\x80\x80", BAD, 1},
        {"lead F5h", "\xF5\x80\x80\x80", BAD, 1},
        {"byte FFh", "\xFF", BAD, 1},
        {"cut after the lead", "\xED", BAD, 1},
        {"cut after two", "\xED\x95", BAD, 2},
        {"cut four-byte", "\xF0\x9F\x98", BAD, 3},
        {"ASCII where a continuation belongs",
         "\xED\x95"
         "A",
         BAD, 2},
    };
    for (const Case& c : cases) {
        const Utf8Char got = utf8_next(c.bytes, 0);
        EXPECT_EQ(got.code, c.code) << c.name;
        EXPECT_EQ(got.bytes, c.taken) << c.name;
    }
}

// The system's Johab code of one character; 0 when it has none.
uint16_t iconv_code(const std::string& utf8) {
    const std::string j = iconv_johab(utf8);
    if (j.size() != 2) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(j[0]) << 8 | static_cast<uint8_t>(j[1]));
}

TEST(JohabOf, JamoAsTheSystemConvertsThem) {
    EXPECT_EQ(johab_of(0x3131), 0x8841);  // ㄱ: initial, fill, fill
    EXPECT_EQ(johab_of(0x3133), 0x8444);  // ㄳ: fill, fill, final
    EXPECT_EQ(johab_of(0x314F), 0x8461);  // ㅏ: fill, medial, fill
    EXPECT_EQ(johab_of(0x314E), 0xD041);  // ㅎ
    EXPECT_EQ(johab_of(0x3163), 0x87A1);  // ㅣ
    ASSERT_EQ(iconv_code(utf8_of(0x3131)), 0x8841) << "glibc iconv has no JOHAB";
    for (char32_t c = 0x3131; c <= 0x3163; ++c) {
        EXPECT_EQ(johab_of(c), iconv_code(utf8_of(c))) << "U+" << std::hex << uint32_t(c);
    }
    for (char32_t c : {U'\uAC00', U'\uD7A3'}) EXPECT_EQ(johab_of(c), johab_syllable(c));
    for (char32_t c :
         {U'\u3130', U'\u3164', U'\u318E', U'\uD7A4', U'A', U'\U0001F600', UTF8_INVALID}) {
        EXPECT_EQ(johab_of(c), 0) << std::hex << uint32_t(c);
    }
}

TEST(Utf8TextWidth, EightPerAsciiSixteenPerHangulAndABoxPerTheRest) {
    struct Case {
        const char* text;
        int32_t width;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 24},
        {"한글", 32},
        {"점수: 10", 16 + 16 + 8 + 8 + 16},
        {"ㄱㅏ", 32},
        {"caf\xC3\xA9", 24 + UTF8_BOX_WIDTH},
        {"\xF0\x9F\x98\x80", UTF8_BOX_WIDTH},  // one character, one box
        {"\xC0\xAF", 2 * UTF8_BOX_WIDTH},      // overlong '/': two bad parts
        {"\xED\xA0\x80", 3 * UTF8_BOX_WIDTH},  // a surrogate
        {"\xE3\x84", UTF8_BOX_WIDTH},          // cut short
        {"a\xED\x95"
         "b",
         8 + UTF8_BOX_WIDTH + 8},                  // cut short, then ASCII
        {"\xF4\x90\x80\x80", 4 * UTF8_BOX_WIDTH},  // beyond 10FFFFh
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_text_width(c.text), c.width) << c.text;
    EXPECT_EQ(utf8_text_width(nullptr), 0);
}

// Drawn with the fonts of the build's data folder.
class Utf8TextTest : public DisplayTest {};

// What draw_text draws for the Johab bytes `johab_text`, from a cleared back buffer.
Buffer drawn_johab(int32_t x, int32_t y, int flags, int colour, const std::string& johab_text) {
    fill_pattern(screen.back, 3);
    draw_text(x, y, flags, colour, "%s", johab_text.c_str());
    return back_copy();
}

Buffer drawn_utf8(int32_t x, int32_t y, int flags, int colour, const char* utf8) {
    fill_pattern(screen.back, 3);
    draw_utf8_text(x, y, flags, colour, utf8);
    return back_copy();
}

TEST_F(Utf8TextTest, DrawsAsTheJohabTextItStandsFor) {
    constexpr auto SCORE = johab("점수 123: 한글 OK");
    const std::string jamo = "\x88\x41\x84\x61\x84\x44";  // ㄱ ㅏ ㄳ
    for (int flags : {0x00, TEXT_GRADIENT, TEXT_UNDERLINE, TEXT_BOLD | TEXT_SHADOW, TEXT_OUTLINE,
                      TEXT_DARKEN}) {
        for (auto [x, y] : {std::pair{20, 30}, std::pair{-5, -3}, std::pair{600, 470}}) {
            EXPECT_EQ(drawn_utf8(x, y, flags, 9, "점수 123: 한글 OK"),
                      drawn_johab(x, y, flags, 9, SCORE.data()))
                << flags << " at " << x << "," << y;
            EXPECT_EQ(drawn_utf8(x, y, flags, 9, "ㄱㅏㄳ"), drawn_johab(x, y, flags, 9, jamo))
                << flags;
        }
    }
    // Something was drawn: the comparison is not of two empty pictures.
    fill_pattern(screen.back, 3);
    const Buffer before = back_copy();
    EXPECT_NE(drawn_utf8(20, 30, 0, 9, "점수"), before);
}

TEST_F(Utf8TextTest, AnythingElseIsABoxInItsPlace) {
    clear_back(0);
    draw_utf8_text(100, 50, 0, 7,
                   "a\xC3\xA9"
                   "b");
    // 'a' and 'b' as draw_text has them, the box between them.
    const Buffer utf8 = back_copy();
    clear_back(0);
    draw_text(100, 50, 0, 7, "a");
    draw_text(100 + 8 + UTF8_BOX_WIDTH, 50, 0, 7, "b");
    Buffer expected = back_copy();
    for (int c = 1; c <= 6; ++c) at(expected, 108 + c, 52) = at(expected, 108 + c, 63) = 7;
    for (int r = 3; r <= 12; ++r) at(expected, 109, 50 + r) = at(expected, 114, 50 + r) = 7;
    EXPECT_EQ(utf8, expected);
}

TEST_F(Utf8TextTest, NullDrawsNothing) {
    fill_pattern(screen.back, 1);
    const Buffer before = back_copy();
    draw_utf8_text(10, 10, 0, 5, nullptr);
    draw_utf8_text(10, 10, 0, 5, "");
    EXPECT_EQ(back_copy(), before);
}

// Random bytes anywhere on and off the screen: drawn inside the back buffer (the sanitizers
// watch), and as wide as the width says (the last column drawn lies inside it).
TEST_F(Utf8TextTest, HostileBytesStayInsideTheirWidth) {
    std::mt19937 random(27);
    for (int n = 0; n < 300; ++n) {
        std::string bytes(random() % 40, '\0');
        for (char& b : bytes) b = static_cast<char>(1 + random() % 255);
        if (n % 3 == 0) {
            for (char& b : bytes) b = static_cast<char>(0x80 | (random() % 0x80));
        }
        const int32_t width = utf8_text_width(bytes.c_str());
        EXPECT_LE(width, 16 * static_cast<int32_t>(bytes.size()));
        EXPECT_GE(width, 8 * static_cast<int32_t>(bytes.size()) / 4);
        clear_back(0);
        draw_utf8_text(40, 40, TEXT_OUTLINE, 9, bytes.c_str());
        for (int32_t y = 0; y < screen.height; ++y) {
            for (int32_t x = 0; x < screen.width; ++x) {
                if (screen.back[screen.rows[y] + x] != 0) {
                    // An outline reaches one pixel beyond the cells on each side.
                    ASSERT_GE(x, 39);
                    ASSERT_LE(x, 40 + width);
                }
            }
        }
        draw_utf8_text(static_cast<int32_t>(random() % 1400) - 700,
                       static_cast<int32_t>(random() % 1000) - 500, TEXT_DARKEN, 0, bytes.c_str());
    }
}

}  // namespace

#include "gfx/text/johab.h"

#include <gtest/gtest.h>

#include <string>

#include "support/iconv_johab.h"

namespace {

std::string our_johab(const std::string& utf8) {
    std::string out(utf8.size(), '\0');
    const int n = johab_encode(utf8, out.data(), out.size());
    if (n < 0) return "<refused>";
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

TEST(Johab, AllSyllablesMatchIconv) {
    ASSERT_EQ(iconv_johab(utf8_of(0xAC00)), "\x88\x61") << "glibc iconv has no JOHAB";
    std::string all;
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) all += utf8_of(c);
    const std::string expected = iconv_johab(all);
    const std::string ours = our_johab(all);
    ASSERT_EQ(expected.size(), 2u * 11172);
    ASSERT_EQ(ours.size(), expected.size());
    for (int i = 0; i < 11172; ++i) {
        ASSERT_EQ(hex(ours.substr(2 * i, 2)), hex(expected.substr(2 * i, 2)))
            << "syllable U+" << std::hex << (0xAC00 + i);
    }
}

TEST(Johab, AsciiStaysAsItIs) {
    for (int c = 1; c < 128; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(our_johab(one), one) << "byte " << c;
        // iconv's JOHAB reads 5Ch as the won sign and has no backslash; every other ASCII byte
        // is the same in both.
        if (c != '\\') {
            EXPECT_EQ(iconv_johab(one), one) << "byte " << c;
        }
    }
}

TEST(Johab, MixedTextMatchesIconv) {
    for (const char* text : {"카운트:%d", "5초 동안 포지션으로 이동하세요.", "SPEED :*%d 한"}) {
        EXPECT_EQ(hex(our_johab(text)), hex(iconv_johab(text))) << text;
    }
}

TEST(Johab, RefusesWhatItCannotStore) {
    struct Case {
        const char* name;
        std::string utf8;
        size_t room;
    };
    const Case cases[] = {
        {"Latin-1 letter", "caf\xC3\xA9", 16},
        {"compatibility jamo", "\xE3\x84\xB1", 16},    // U+3131
        {"beyond the syllables", "\xED\x9E\xA4", 16},  // U+D7A4
        {"four-byte character", "\xF0\x9F\x98\x80", 16},
        {"cut sequence", "\xED\x9E", 16},
        {"bad continuation", "\xEA\x41\x80", 16},
        {"lone continuation", "\x80", 16},
        {"no room for a syllable", "a\xEA\xB0\x80", 2},
        {"no room for ASCII", "abc", 2},
    };
    for (const Case& c : cases) {
        char out[16] = {};
        EXPECT_EQ(johab_encode(c.utf8, out, c.room), -1) << c.name;
    }
}

// The literal form is evaluated by the compiler.
constexpr auto HAN = johab("한");
static_assert(HAN.size() == 4 && HAN[0] == '\xD0' && HAN[1] == '\x65' && HAN[2] == 0);
constexpr auto COUNT = johab("카운트:%d");
static_assert(COUNT[6] == ':' && COUNT[7] == '%' && COUNT[8] == 'd' && COUNT[9] == 0);

TEST(Johab, LiteralIsZeroTerminatedAndPadded) {
    constexpr auto quit = johab("프로그램 끝내기");
    EXPECT_EQ(std::string(quit.data()), iconv_johab("프로그램 끝내기"));
    EXPECT_EQ(quit.size(), sizeof("프로그램 끝내기"));
    for (size_t i = std::string(quit.data()).size(); i < quit.size(); ++i) EXPECT_EQ(quit[i], 0);
}

}  // namespace

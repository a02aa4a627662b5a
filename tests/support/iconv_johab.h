// The system's own Johab conversion (glibc iconv), to hold the library's against.
#pragma once

#include <iconv.h>

#include <string>

// The three UTF-8 bytes of a character of U+0800-U+FFFF.
inline std::string utf8_of(char32_t c) {
    std::string s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

// glibc iconv's JOHAB of UTF-8 text; empty when it refuses the text.
inline std::string iconv_johab(const std::string& utf8) {
    iconv_t cd = iconv_open("JOHAB", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string in = utf8;
    std::string out(in.size() * 2 + 8, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size(), dst_left = out.size();
    const size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return "";
    out.resize(out.size() - dst_left);
    return out;
}

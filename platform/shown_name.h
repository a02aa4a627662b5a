// Names and values as messages show them, so that none can split or forge a message line (a
// newline, a carriage return or a terminal's escape sequence in a file name).
//
// shown_name: a file name, unchanged when it is all printable, else quoted.
#pragma once

#include <string>
#include <string_view>

// `text` in single quotes, each control byte, quote and backslash escaped: a value as typed.
inline std::string quoted(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown = "'";
    for (unsigned char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\'' || c == '\\') {
            shown += '\\';
            shown += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        } else {
            shown += char(c);
        }
    }
    return shown + "'";
}

inline std::string shown_name(std::string_view name) {
    bool plain = !name.empty();
    for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7F;
    return plain ? std::string(name) : quoted(name);
}

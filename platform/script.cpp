// Parsing the headless host's input script.
#include "platform/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

constexpr uint64_t MS = 1000000;
constexpr uint64_t MAX_TIME_MS = 1000ull * 3600 * 24 * 365;  // a year of virtual time
constexpr size_t MAX_EVENTS = 10000000;
// No event needs more; a longer line is refused before its events take any memory.
constexpr size_t MAX_LINE_BYTES = 4096;

bool parse_number(const std::string& word, uint64_t limit, uint64_t& value) {
    if (word.empty() || word.size() > 18) return false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    value = std::strtoull(word.c_str(), nullptr, 10);
    return value <= limit;
}

bool parse_button(const std::string& word, int& bit) {
    if (word == "left")
        bit = 0;
    else if (word == "right")
        bit = 1;
    else if (word == "middle")
        bit = 2;
    else
        return false;
    return true;
}

// The rest of a line after `count` words and the single space that follows them.
std::string rest_after_words(const std::string& line, int count) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    return line.substr(pos + 1);
}

// A byte that would cut a message short or break its line, such as NUL, CR or ESC.
bool control_byte(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// `word` in quotes for a message, its control bytes written as \xNN.
std::string quoted(const std::string& word) {
    std::string out(1, '\'');
    for (const char c : word) {
        if (control_byte(static_cast<unsigned char>(c))) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '\'';
}

// The character of `text` that begins at `at`, as the user wrote it: a whole UTF-8 sequence,
// or, for a control byte or a byte that begins none, its value.
std::string character_at(const std::string& text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                          : lead >= 0xE0                ? 3
                          : lead >= 0xC2                ? 2
                                                        : 0;
    bool whole = length > 0 && !control_byte(lead) && at + length <= text.size();
    for (size_t i = 1; whole && i < length; ++i) {
        whole = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
    }
    if (whole) {
        // Appended rather than "'" + ... + "'", which GCC 12 mistakes for an overlapping copy.
        std::string quoted(1, '\'');
        quoted.append(text, at, length).push_back('\'');
        return quoted;
    }
    char byte[16];
    std::snprintf(byte, sizeof byte, "byte 0x%02X", lead);
    return byte;
}

// The words of a line one at a time, split at blanks as the C locale's isspace has them (the
// player's module then links no stream nor locale).
class Words {
public:
    explicit Words(const std::string& line) : line_(line) {}

    // The next word in `word`; false, with `word` left as it was, when the line has no more.
    bool next(std::string& word) {
        const size_t begin = line_.find_first_not_of(BLANKS, at_);
        if (begin == std::string::npos) {
            at_ = line_.size();
            return false;
        }
        at_ = std::min(line_.find_first_of(BLANKS, begin), line_.size());
        word.assign(line_, begin, at_ - begin);
        return true;
    }

private:
    static constexpr const char* BLANKS = " \t\n\v\f\r";
    const std::string& line_;
    size_t at_ = 0;
};

class Parser {
public:
    // Parses the next line, without its line end. False with "line N: what is wrong" in `error`.
    bool line(std::string line, std::string& error) {
        ++number_;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number_) + ": " + what;
            return false;
        };
        if (line.size() > MAX_LINE_BYTES) {
            return fail("longer than " + std::to_string(MAX_LINE_BYTES) + " characters");
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment runs from "#" to the end of the line, wherever it starts, and takes the
        // blanks before it along (type's text ends where its comment begins).
        if (size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
            line.erase(line.find_last_not_of(" \t") + 1);
        }
        Words words(line);
        std::string when, what;
        if (!words.next(when)) return true;
        if (!words.next(what)) return fail("an event is missing after the time");
        uint64_t ms = 0;
        bool relative = when[0] == '+';
        if (!parse_number(relative ? when.substr(1) : when, MAX_TIME_MS, ms)) {
            return fail(quoted(when) + " is not a time in milliseconds");
        }
        if (relative) ms += previous_ms_;
        if (ms < previous_ms_) return fail("times must not go backwards");
        if (ms > MAX_TIME_MS) return fail("time too large");
        previous_ms_ = ms;
        ScriptEvent e;
        e.time_ns = ms * MS;
        std::string a, b, extra;
        if (what == "move") {
            uint64_t x = 0, y = 0;
            if (!words.next(a) || !words.next(b) || !parse_number(a, 100000, x) ||
                !parse_number(b, 100000, y)) {
                return fail("move takes two pixel coordinates");
            }
            e.kind = ScriptEvent::Kind::move;
            e.x = int(x);
            e.y = int(y);
            out_.push_back(e);
        } else if (what == "press" || what == "release" || what == "click") {
            if (!words.next(a) || !parse_button(a, e.button)) {
                return fail(what + " takes left, right or middle");
            }
            e.kind = ScriptEvent::Kind::button;
            e.down = what != "release";
            out_.push_back(e);
            if (what == "click") {
                e.down = false;
                e.time_ns += 100 * MS;
                out_.push_back(e);
            }
        } else if (what == "key" || what == "keydown" || what == "keyup") {
            if (!words.next(a) || !key_by_name(a, e.key)) return fail("no key named " + quoted(a));
            e.kind = ScriptEvent::Kind::key;
            e.down = what != "keyup";
            out_.push_back(e);
            if (what == "key") {
                e.down = false;
                out_.push_back(e);
            }
        } else if (what == "type") {
            std::string typed = rest_after_words(line, 2);
            if (typed.empty()) return fail("type needs some text");
            for (size_t i = 0; i < typed.size(); ++i) {
                if (!key_by_name(std::string(1, typed[i]), e.key)) {
                    return fail("cannot type " + character_at(typed, i));
                }
                e.kind = ScriptEvent::Kind::key;
                e.down = true;
                out_.push_back(e);
                e.down = false;
                out_.push_back(e);
            }
        } else if (what == "capture") {
            if (!words.next(e.file)) return fail("capture needs a file name");
            if (e.file.find_first_of(std::string("/\0", 2)) != std::string::npos || e.file == "." ||
                e.file == "..") {
                return fail("capture takes a plain file name; INK_CAPTURE_DIR says where");
            }
            e.kind = ScriptEvent::Kind::capture;
            out_.push_back(e);
        } else if (what == "close") {
            e.kind = ScriptEvent::Kind::close;
            out_.push_back(e);
        } else {
            return fail("unknown event " + quoted(what));
        }
        if (what != "type" && words.next(extra)) return fail("unexpected " + quoted(extra));
        if (out_.size() > MAX_EVENTS) return fail("too many events");
        return true;
    }

    // The events of the lines so far, in time order.
    std::vector<ScriptEvent> finish() {
        // A click's release can come after later lines' events: keep the events in time order.
        std::stable_sort(out_.begin(), out_.end(), [](const ScriptEvent& l, const ScriptEvent& r) {
            return l.time_ns < r.time_ns;
        });
        return std::move(out_);
    }

private:
    std::vector<ScriptEvent> out_;
    uint64_t previous_ms_ = 0;
    int number_ = 0;
};

}  // namespace

bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    Parser parser;
    // Line by line, as getline splits them: a line end after the last line adds no empty one.
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (!parser.line(text.substr(at, end - at), error)) return false;
        at = end + 1;
    }
    events = parser.finish();
    error.clear();
    return true;
}

ScriptRead read_script(const std::string& path, std::vector<ScriptEvent>& events,
                       std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return ScriptRead::unreadable;
    }
    // Line by line as it comes, so that a line that never ends is refused once it is too long,
    // and a file holds no more memory than its events.
    Parser parser;
    std::string line;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return ScriptRead::unreadable;
        }
        if (got == 0) break;
        for (const char* p = chunk; p < chunk + got;) {
            const char* end =
                static_cast<const char*>(std::memchr(p, '\n', size_t(chunk + got - p)));
            const char* stop = end ? end : chunk + got;
            // One byte past the limit is enough to refuse the line.
            line.append(p, std::min(size_t(stop - p), MAX_LINE_BYTES + 1 - line.size()));
            p = end ? end + 1 : stop;
            if (end || line.size() > MAX_LINE_BYTES) {
                if (!parser.line(std::move(line), error)) {
                    ::close(fd);
                    return ScriptRead::bad;
                }
                line.clear();
            }
        }
    }
    ::close(fd);
    // The last line need not end with a line end.
    if (!line.empty() && !parser.line(std::move(line), error)) return ScriptRead::bad;
    events = parser.finish();
    error.clear();
    return ScriptRead::ok;
}

}  // namespace pc

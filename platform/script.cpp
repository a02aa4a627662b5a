// Parsing the headless host's input script.
#include "platform/script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace pc {
namespace {

constexpr uint64_t MS = 1000000;
constexpr uint64_t MAX_TIME_MS = 1000ull * 3600 * 24 * 365;  // a year of virtual time
constexpr size_t MAX_EVENTS = 10000000;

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

}  // namespace

bool parse_script(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    std::vector<ScriptEvent> out;
    std::istringstream lines(text);
    std::string line;
    uint64_t previous_ms = 0;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string when, what;
        if (!(words >> when) || when[0] == '#') continue;
        if (!(words >> what)) return fail("an event is missing after the time");
        uint64_t ms = 0;
        bool relative = when[0] == '+';
        if (!parse_number(relative ? when.substr(1) : when, MAX_TIME_MS, ms)) {
            return fail("'" + when + "' is not a time in milliseconds");
        }
        if (relative) ms += previous_ms;
        if (ms < previous_ms) return fail("times must not go backwards");
        if (ms > MAX_TIME_MS) return fail("time too large");
        previous_ms = ms;
        ScriptEvent e;
        e.time_ns = ms * MS;
        std::string a, b, extra;
        if (what == "move") {
            uint64_t x = 0, y = 0;
            if (!(words >> a >> b) || !parse_number(a, 100000, x) || !parse_number(b, 100000, y)) {
                return fail("move takes two pixel coordinates");
            }
            e.kind = ScriptEvent::Kind::move;
            e.x = int(x);
            e.y = int(y);
            out.push_back(e);
        } else if (what == "press" || what == "release" || what == "click") {
            if (!(words >> a) || !parse_button(a, e.button)) {
                return fail(what + " takes left, right or middle");
            }
            e.kind = ScriptEvent::Kind::button;
            e.down = what != "release";
            out.push_back(e);
            if (what == "click") {
                e.down = false;
                e.time_ns += 100 * MS;
                out.push_back(e);
            }
        } else if (what == "key" || what == "keydown" || what == "keyup") {
            if (!(words >> a) || !key_by_name(a, e.key)) return fail("no key named '" + a + "'");
            e.kind = ScriptEvent::Kind::key;
            e.down = what != "keyup";
            out.push_back(e);
            if (what == "key") {
                e.down = false;
                out.push_back(e);
            }
        } else if (what == "type") {
            std::string typed = rest_after_words(line, 2);
            if (typed.empty()) return fail("type needs some text");
            for (char c : typed) {
                if (!key_by_name(std::string(1, c), e.key)) {
                    return fail(std::string("cannot type '") + c + "'");
                }
                e.kind = ScriptEvent::Kind::key;
                e.down = true;
                out.push_back(e);
                e.down = false;
                out.push_back(e);
            }
        } else if (what == "capture") {
            if (!(words >> e.file)) return fail("capture needs a file name");
            if (e.file.find_first_of(std::string("/\0", 2)) != std::string::npos || e.file == "." ||
                e.file == "..") {
                return fail("capture takes a plain file name; INK_CAPTURE_DIR says where");
            }
            e.kind = ScriptEvent::Kind::capture;
            out.push_back(e);
        } else if (what == "close") {
            e.kind = ScriptEvent::Kind::close;
            out.push_back(e);
        } else {
            return fail("unknown event '" + what + "'");
        }
        if (what != "type" && (words >> extra)) return fail("unexpected '" + extra + "'");
        if (out.size() > MAX_EVENTS) return fail("too many events");
    }
    // A click's release can come after later lines' events: keep the events in time order.
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& l, const ScriptEvent& r) {
        return l.time_ns < r.time_ns;
    });
    events = std::move(out);
    error.clear();
    return true;
}

}  // namespace pc

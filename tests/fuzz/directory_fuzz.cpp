// Directory listings of host directories holding any names. The listing never writes past the
// caller's slots, every name in it is a zero-terminated 8.3 name in upper case, no name comes
// twice, and (for a pattern in the working directory) each one stands for an entry that is
// there and that the attribute mask admits; "*.*" with every kind of entry admitted lists them
// all.
//
// Input: the attribute mask, the number of slots, then lines: the pattern, and one host entry
// per line (a line ending in '/' is a directory).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "gfx/files/directory.h"

namespace {

constexpr int ATTR_HIDDEN = 0x02;
constexpr int ATTR_DIRECTORY = 0x10;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A name as DOS writes it: 1 to 8 name characters (a leading dot of a hidden file among them),
// optionally a dot and 1 to 3 extension characters, all from DOS's set, letters in upper case.
bool dos_name(const std::string& s) {
    if (s == "." || s == "..") return true;
    auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
    };
    size_t start = !s.empty() && s[0] == '.' ? 1 : 0;
    size_t dot = s.find('.', start);
    std::string name = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (name.empty() || start + name.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    return std::all_of(name.begin(), name.end(), allowed) &&
           std::all_of(ext.begin(), ext.end(), allowed);
}

struct Entry {
    std::string host;
    bool directory;
};

// The patterns tried stay in the working directory: the listing of other places would depend
// on what happens to be there.
bool stays_here(std::string pattern) {
    if (pattern.size() >= 2 && pattern[1] == ':') pattern.erase(0, 2);
    return !pattern.empty() && pattern[0] != '/' && pattern[0] != '\\' &&
           pattern.find("..") == std::string::npos && pattern.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int attributes = data[0];
    int capacity = data[1];
    std::vector<std::string> lines;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = std::min(text.find('\n', pos), text.size());
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string pattern = lines[0];
    if (!stays_here(pattern)) return -1;

    FuzzScratch scratch;
    std::vector<Entry> entries;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name = lines[i];
        bool directory = !name.empty() && name.back() == '/';
        if (directory) name.pop_back();
        if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos)
            continue;
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.host == name; }))
            continue;
        if (directory)
            mkdir(name.c_str(), 0700);
        else
            write_bytes(name, data, size % 7);
        entries.push_back({name, directory});
    }

    auto slots = std::make_unique<char[][13]>(size_t(std::max(capacity, 1)));
    std::memset(slots.get(), 0x7E, 13 * size_t(std::max(capacity, 1)));
    int32_t count = -1;
    list_directory(pattern.c_str(), attributes, capacity > 0 ? slots.get() : nullptr, capacity,
                   &count);

    FUZZ_CHECK(count >= 0 && count <= capacity);
    std::set<std::string> listed;
    for (int k = 0; k < std::max(capacity, 1); ++k) {
        if (k >= count) {
            FUZZ_CHECK(std::all_of(slots[k], slots[k] + 13, [](char c) { return c == 0x7E; }));
            continue;
        }
        FUZZ_CHECK(std::memchr(slots[k], '\0', 13) != nullptr);
        std::string name = slots[k];
        FUZZ_CHECK(dos_name(name));
        FUZZ_CHECK(listed.insert(name).second);
    }

    // Below here the pattern names the working directory itself.
    if (pattern.find_first_of("/\\") != std::string::npos) return 0;
    std::set<std::string> present;  // the DOS names of the entries, of the admitted kinds
    for (const Entry& e : entries) {
        bool hidden = e.host[0] == '.';
        if (!dos_name(upper(e.host))) continue;
        if ((e.directory && !(attributes & ATTR_DIRECTORY)) ||
            (hidden && !(attributes & ATTR_HIDDEN)))
            continue;
        present.insert(upper(e.host));
    }
    for (const std::string& name : listed) {
        if (name == "." || name == "..") continue;
        bool admitted = present.count(name) > 0;
        // Entries whose names differ only in case share one DOS name, and the listing shows the
        // first of them (in byte order), which may be of a kind the mask leaves out.
        bool shared = std::count_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return upper(e.host) == name; }) > 1;
        FUZZ_CHECK(admitted || shared);
    }
    bool everything =
        (pattern == "*.*" || pattern == "*") &&
        (attributes & (ATTR_HIDDEN | ATTR_DIRECTORY)) == (ATTR_HIDDEN | ATTR_DIRECTORY);
    if (everything && size_t(capacity) > present.size() + 2) {
        for (const std::string& name : present)
            if (pattern == "*.*" || name.find('.', name[0] == '.' ? 1 : 0) == std::string::npos)
                FUZZ_CHECK(listed.count(name) == 1);
    }
    return 0;
}

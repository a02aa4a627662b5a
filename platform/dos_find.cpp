// DOS directory search over the host's file system: INT 21h 1Ah and 2Fh (the disk transfer
// area), 4Eh find first and 4Fh find next with the search record of platform/dos_search.h.
//
// Calling convention on this 64-bit host: 1Ah takes the search record's host address in
// Regs::ptr (or, with ptr null, the linear address of one in conventional memory in EDX); 2Fh
// returns it in ptr. 4Eh takes the zero-terminated pattern in ptr (or at linear EDX) and the
// attribute mask in CX; 4Eh and 4Fh fill the record set by 1Ah and report failure with the
// carry flag and a DOS error code in AX.
//
// Names: a host entry is seen under a DOS name only when its name is a valid 8.3 name (1 to 8
// name characters, optionally a dot and 1 to 3 extension characters, DOS's character set); the
// DOS name is the host name in upper case. Host names starting with a dot are hidden files, and
// their dot counts as the first of the 8 name characters. Host names with no DOS name are not
// listed, so no name is ever cut to fit. A DOS name stands for the first host name, in byte order,
// that equals it ignoring case (the upper-case spelling, when there is one): of host names that
// differ only in case, that one is listed and the others are not, and directories in a pattern are
// found by the same rule.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/devices.h"
#include "platform/dos_search.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_HIDDEN = 0x02;
constexpr uint8_t ATTR_SYSTEM = 0x04;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

constexpr uint16_t ERROR_FILE_NOT_FOUND = 0x02;
constexpr uint16_t ERROR_PATH_NOT_FOUND = 0x03;
constexpr uint16_t ERROR_NO_MORE_FILES = 0x12;

constexpr uint32_t DEFAULT_DTA_LINEAR = 0x0F00 * 16 + 0x80;  // PSP:0080h, PSP at 0F00h
constexpr size_t PATTERN_MAX = 255;

void fail(Regs& r, uint16_t error) {
    r.cflag = 1;
    set_lo16(r.eax, error);
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// Characters DOS allows in a name besides letters and digits.
bool dos_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// The DOS name of a host entry name, or "" when it has none.
std::string dos_name_of(const std::string& host) {
    if (host == "." || host == "..") return host;
    size_t start = !host.empty() && host[0] == '.' ? 1 : 0;  // a hidden file's dot
    size_t dot = host.find('.', start);
    size_t name_len = dot == std::string::npos ? host.size() : dot;
    size_t ext_len = dot == std::string::npos ? 0 : host.size() - dot - 1;
    if (name_len <= start || name_len > 8 || ext_len > 3) return "";
    if (dot != std::string::npos && ext_len == 0) return "";  // a trailing dot
    std::string dos;
    for (size_t i = 0; i < host.size(); ++i) {
        bool separator = i == dot || (i == 0 && start == 1);
        if (!separator && !dos_char(host[i])) return "";
        dos += upper(host[i]);
    }
    return dos;
}

// A name or pattern in the 11-character form of a directory entry: name blank-padded to 8,
// extension to 3, a leading dot (a hidden file) part of the name. '*' fills the rest of its
// field with '?'; characters past a field's end, or after a '*' in it, are dropped, as DOS
// drops them.
void eleven_char_form(const std::string& s, char out[11]) {
    std::memset(out, ' ', 11);
    if (s == "." || s == "..") {
        std::memcpy(out, s.data(), s.size());
        return;
    }
    size_t i = 0, pos = 0;
    if (!s.empty() && s[0] == '.') out[pos++] = s[i++];  // a hidden file's dot
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (s[i] == '*') {
            while (pos < 8) out[pos++] = '?';
        } else if (pos < 8) {
            out[pos++] = upper(s[i]);
        }
    }
    if (i < s.size()) ++i;  // the dot
    pos = 8;
    for (; i < s.size() && s[i] != '.'; ++i) {
        if (s[i] == '*') {
            while (pos < 11) out[pos++] = '?';
        } else if (pos < 11) {
            out[pos++] = upper(s[i]);
        }
    }
}

bool matches(const char pattern[11], const char name[11]) {
    for (int i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

// Entry names of a host directory in byte order; false when it cannot be read.
bool host_names(const fs::path& dir, std::vector<std::string>& names) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return true;
}

// The host directory that the directory part of a pattern names: each component spelled as
// on the host, or else the first host name equal to it ignoring case.
bool resolve_directory(const std::string& dos_dir, fs::path& out) {
    out = dos_dir.empty() ? fs::path(".") : fs::path();
    size_t i = 0;
    if (!dos_dir.empty() && dos_dir[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i < dos_dir.size()) {
        size_t end = dos_dir.find('/', i);
        if (end == std::string::npos) end = dos_dir.size();
        std::string part = dos_dir.substr(i, end - i);
        i = end + 1;
        if (part.empty()) continue;
        fs::path base = out.empty() ? fs::path(".") : out;
        std::error_code ec;
        if (part == "." || part == ".." || fs::is_directory(base / part, ec)) {
            out = base / part;
            continue;
        }
        std::vector<std::string> names;
        if (!host_names(base, names)) return false;
        bool found = false;
        for (const std::string& n : names) {
            if (same_ignoring_case(n, part) && fs::is_directory(base / n, ec)) {
                out = base / n;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    std::error_code ec;
    return fs::is_directory(out, ec);
}

// Modification time as DOS packs it, in local time, kept within DOS's years 1980 to 2107.
void dos_time_date(std::time_t t, uint16_t& time, uint16_t& date) {
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980
        return;
    }
    if (tm.tm_year > 207) {
        time = (23 << 11) | (59 << 5) | 29;
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// The entry for a host name, when the search's attribute mask admits it.
bool found_entry(const fs::path& dir, const std::string& host, const std::string& dos, uint8_t mask,
                 FoundEntry& e) {
    struct stat st {};
    if (::stat((dir / host).c_str(), &st) != 0) return false;
    bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) return false;  // devices, sockets, pipes
    uint8_t attr = directory ? ATTR_DIRECTORY : ATTR_ARCHIVE;
    if (host[0] == '.' && dos != "." && dos != "..") attr |= ATTR_HIDDEN;
    if (!directory && !(st.st_mode & S_IWUSR)) attr |= ATTR_READ_ONLY;
    // Read-only and archive entries are always found; hidden, system and directory entries
    // only when the mask asks for them.
    uint8_t special = attr & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
    if ((special & mask) != special) return false;
    e.attribute = attr;
    dos_time_date(st.st_mtime, e.time, e.date);
    e.size =
        directory ? 0 : (uint64_t(st.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(st.st_size));
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, dos.data(), dos.size());
    return true;
}

uint8_t* current_dta(Machine& m) {
    return m.dos.dta ? m.dos.dta : m.memory + DEFAULT_DTA_LINEAR;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static_assert(sizeof FoundEntry::name == DOS_FOUND_NAME_BYTES);

void fill_record(uint8_t* rec, const FoundEntry& e) {
    rec[DOS_FOUND_ATTRIBUTE] = e.attribute;
    put16(rec + DOS_FOUND_TIME, e.time);
    put16(rec + DOS_FOUND_DATE, e.date);
    put32(rec + DOS_FOUND_SIZE, e.size);
    std::memcpy(rec + DOS_FOUND_NAME, e.name, DOS_FOUND_NAME_BYTES);
}

void forget_search(Machine& m, uint32_t number) {
    auto& s = m.dos.searches;
    s.erase(std::remove_if(s.begin(), s.end(),
                           [&](const DirectorySearch& d) { return d.number == number; }),
            s.end());
}

// The pattern of a find first: from ptr, or from conventional memory at EDX; at most
// PATTERN_MAX characters.
bool read_pattern(Machine& m, const Regs& r, std::string& pattern) {
    const char* p = static_cast<const char*>(r.ptr);
    size_t limit = PATTERN_MAX + 1;
    if (!p) {
        if (r.edx >= MEMORY_BYTES) return false;
        p = reinterpret_cast<const char*>(m.memory + r.edx);
        limit = std::min<size_t>(limit, MEMORY_BYTES - r.edx);
    }
    size_t n = 0;
    while (n < limit && p[n] != '\0') ++n;
    if (n == limit) return false;
    pattern.assign(p, n);
    return true;
}

void dos_set_dta(Machine& m, Regs& r) {
    r.cflag = 0;
    if (r.ptr) {
        m.dos.dta = static_cast<uint8_t*>(r.ptr);
    } else if (r.edx <= MEMORY_BYTES - DOS_SEARCH_RECORD_BYTES) {
        m.dos.dta = m.memory + r.edx;
    }
}

void dos_get_dta(Machine& m, Regs& r) {
    r.cflag = 0;
    uint8_t* dta = current_dta(m);
    r.ptr = dta;
    bool conventional = dta >= m.memory && dta < m.memory + MEMORY_BYTES;
    r.ebx = conventional ? uint32_t(dta - m.memory) : 0;
    r.es = 0;
}

void dos_find_first(Machine& m, Regs& r) {
    r.cflag = 0;
    std::string pattern;
    if (!read_pattern(m, r, pattern)) return fail(r, ERROR_PATH_NOT_FOUND);
    // The one drive is C:, and its root the host's root.
    if (pattern.size() >= 2 && pattern[1] == ':') {
        if (upper(pattern[0]) != 'C') return fail(r, ERROR_PATH_NOT_FOUND);
        pattern.erase(0, 2);
    }
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    size_t slash = pattern.rfind('/');
    std::string dir_part = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (dir_part.size() > 1 && dir_part.back() == '/') dir_part.pop_back();

    fs::path dir;
    if (!resolve_directory(dir_part, dir)) return fail(r, ERROR_PATH_NOT_FOUND);
    std::vector<std::string> names;
    if (!host_names(dir, names)) return fail(r, ERROR_PATH_NOT_FOUND);
    // The directory's own entries come first, as they do on disk; the root has none.
    std::error_code ec;
    if (fs::weakly_canonical(fs::absolute(dir, ec), ec) != fs::path("/")) {
        names.insert(names.begin(), {".", ".."});
    }

    char want[11];
    eleven_char_form(last, want);
    auto mask = uint8_t(lo16(r.ecx));
    DirectorySearch search;
    std::unordered_set<std::string> taken;  // DOS names already given to a host name
    for (const std::string& host : names) {
        std::string dos = dos_name_of(host);
        if (dos.empty() || !taken.insert(dos).second) continue;
        char have[11];
        eleven_char_form(dos, have);
        FoundEntry e;
        if (matches(want, have) && found_entry(dir, host, dos, mask, e)) {
            search.entries.push_back(e);
        }
    }

    uint8_t* rec = current_dta(m);
    std::memset(rec, 0, DOS_SEARCH_RECORD_BYTES);
    rec[DOS_SEARCH_DRIVE] = 3;  // C:
    std::memcpy(rec + DOS_SEARCH_TEMPLATE, want, 11);
    rec[DOS_SEARCH_ATTRIBUTES] = mask;
    if (search.entries.empty()) return fail(r, ERROR_FILE_NOT_FOUND);
    fill_record(rec, search.entries[0]);
    if (search.entries.size() == 1) return;  // nothing for find next to keep
    search.number = m.dos.next_search++;
    if (m.dos.next_search == 0) m.dos.next_search = 1;  // 0 marks a record with no search
    search.next = 1;
    put32(rec + DOS_SEARCH_NUMBER, search.number);
    if (m.dos.searches.size() >= Dos::MAX_SEARCHES) m.dos.searches.pop_front();
    m.dos.searches.push_back(std::move(search));
}

void dos_find_next(Machine& m, Regs& r) {
    r.cflag = 0;
    uint8_t* rec = current_dta(m);
    uint32_t number = get32(rec + DOS_SEARCH_NUMBER);
    for (DirectorySearch& s : m.dos.searches) {
        if (s.number != number || number == 0) continue;
        fill_record(rec, s.entries[s.next++]);
        if (s.next == s.entries.size()) {
            put32(rec + DOS_SEARCH_NUMBER, 0);
            forget_search(m, number);
        }
        return;
    }
    fail(r, ERROR_NO_MORE_FILES);
}

}  // namespace

bool dos_directory_service(Machine& m, Regs& r) {
    switch (hi8(r.eax)) {
        case 0x1A:
            dos_set_dta(m, r);
            return true;
        case 0x2F:
            dos_get_dta(m, r);
            return true;
        case 0x4E:
            dos_find_first(m, r);
            return true;
        case 0x4F:
            dos_find_next(m, r);
            return true;
        default:
            return false;
    }
}

}  // namespace pc

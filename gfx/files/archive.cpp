// The resource archive: build, list, extract, delete and append members.
#include "gfx/files/archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "gfx/error.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

const char RES_SIGNATURE[30] = "FILE RES PROGRAM VER 1.0 FILE";

ResEntry res_entries[RES_LIST_MAX];
int32_t res_count = 0;

namespace {

// Says why an operation failed and gives its code.
int fail(int code, const std::string& message) {
    gfx_set_error(message);
    return code;
}

std::string shown(const char* name) {
    return name ? shown_name(name) : "(no name)";
}

constexpr char PLAIN_NAME[] =
    " is not a plain member name (1 to 12 characters, none of '/', '\\' and ':', not . or ..)";

// Member data is copied through this block, not byte by byte.
uint8_t copy_buffer[64 * 1024];

uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void encode_entry(const ResEntry& e, uint8_t* out) {
    std::memcpy(out, e.name, 12);
    put32(out + 12, static_cast<uint32_t>(e.size));
}

void decode_entry(const uint8_t* in, ResEntry& e) {
    std::memcpy(e.name, in, 12);
    e.size = static_cast<int32_t>(get32(in + 12));
}

// Zero-pads `name` into a 12-byte name field; false when it is longer than 12 characters.
bool name_field(const char* name, char* field) {
    if (name == nullptr) return false;
    size_t n = strnlen(name, RES_NAME_MAX + 1);
    if (n > RES_NAME_MAX) return false;
    std::memset(field, 0, 12);
    std::memcpy(field, name, n);
    return true;
}

// A name that can only mean a file in the working directory.
bool plain_name(const char* name) {
    if (name == nullptr) return false;
    size_t n = strnlen(name, RES_NAME_MAX + 1);
    if (n == 0 || n > RES_NAME_MAX) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

// The 12-byte field as a zero-terminated name.
void field_to_name(const char* field, char* name) {
    std::memcpy(name, field, 12);
    name[12] = '\0';
}

// Opens an existing regular file; directories and devices are not members or archives. Null,
// with the reason in gfx_error ("cannot open `what`NAME: ..."), when it cannot.
std::FILE* open_regular(const char* name, const char* mode, const char* what) {
    if (name == nullptr) {
        gfx_set_error(std::string("cannot open ") + what + "without a name");
        return nullptr;
    }
    std::error_code ec;
    std::FILE* f = nullptr;
    if (std::filesystem::is_regular_file(name, ec)) f = std::fopen(name, mode);
    if (f == nullptr) {
        struct stat st {};
        const int error = errno;
        const std::string why = ::stat(name, &st) != 0 ? std::strerror(errno)
                                : S_ISDIR(st.st_mode)  ? "it is a directory"
                                : !S_ISREG(st.st_mode) ? "it is not a regular file"
                                                       : std::strerror(error);
        gfx_set_error(std::string("cannot open ") + what + shown_name(name) + ": " + why);
    }
    return f;
}

// Length of an open file; the position is left at the start. -1 when it cannot be told.
int64_t file_length(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return length;
}

// Opens a file that is to become a member and measures it.
int open_member(const char* name, std::FILE*& f, int32_t& size) {
    f = open_regular(name, "rb", "");
    if (f == nullptr) return RES_CANNOT_OPEN;
    int64_t length = file_length(f);
    if (length < 0 || length > INT32_MAX) {
        std::fclose(f);
        f = nullptr;
        return length < 0 ? fail(RES_CANNOT_OPEN, "cannot tell the size of " + shown(name))
                          : fail(RES_TOO_BIG, shown(name) +
                                                  " is 2 GB or more, too big to be a "
                                                  "member of an archive");
    }
    size = static_cast<int32_t>(length);
    return RES_OK;
}

// Copies exactly n bytes from `in` to `out`, the files named `from` and `to`.
int copy_bytes(std::FILE* in, std::FILE* out, int64_t n, const char* from, const char* to) {
    while (n > 0) {
        size_t chunk =
            n < int64_t{sizeof copy_buffer} ? static_cast<size_t>(n) : sizeof copy_buffer;
        if (std::fread(copy_buffer, 1, chunk, in) != chunk)
            return fail(RES_READ_ERROR, "cannot read " + shown(from) + " to its end");
        if (std::fwrite(copy_buffer, 1, chunk, out) != chunk)
            return fail(RES_CANNOT_WRITE,
                        "cannot write " + shown(to) + ": " + std::strerror(errno));
        n -= static_cast<int64_t>(chunk);
    }
    return RES_OK;
}

bool write_header(std::FILE* f, int32_t count) {
    uint8_t header[RES_HEADER_SIZE];
    std::memcpy(header, RES_SIGNATURE, 30);
    put32(header + 30, static_cast<uint32_t>(count));
    return std::fwrite(header, 1, sizeof header, f) == sizeof header;
}

// A file written whole under a temporary name beside it and put in place only once complete,
// so that a failure leaves whatever had the name as it was.
struct FileOut {
    ReplaceFile file;
    std::FILE* f = nullptr;

    ~FileOut() { abandon(); }
    void abandon() {
        if (f != nullptr) std::fclose(f);
        f = nullptr;
        file.fd = -1;  // closed with its stream
        replace_abandon(file);
    }
};

int open_out(const char* name, FileOut& out) {
    if (int why = replace_begin(out.file, name); why != 0)
        return fail(RES_CANNOT_WRITE, "cannot write " + shown(name) + ": " + replace_failure(why));
    out.f = ::fdopen(out.file.fd, "wb");
    if (out.f == nullptr) {
        const int why = errno;
        replace_abandon(out.file);
        return fail(RES_CANNOT_WRITE, "cannot write " + shown(name) + ": " + replace_failure(why));
    }
    return RES_OK;
}

// Puts the file in place when `result` is RES_OK and nothing fails on the way; otherwise it
// goes. The result, or RES_CANNOT_WRITE.
int close_out(FileOut& out, int result) {
    if (result == RES_OK) {
        const bool flushed = std::fclose(out.f) == 0;
        const int closing_error = errno;
        out.f = nullptr;
        out.file.fd = -1;  // reopened by name to be synced
        const int why = flushed ? replace_commit(out.file) : closing_error;
        if (why != 0) {
            result = fail(RES_CANNOT_WRITE, "cannot write " + shown_name(out.file.target) + ": " +
                                                replace_failure(why));
        }
    }
    out.abandon();
    return result;
}

// An archive open for reading, walked member by member. Every entry is checked against the
// file's length before it is believed.
struct ArchiveIn {
    const char* name = nullptr;
    std::FILE* f = nullptr;
    int64_t length = 0;  // bytes in the file
    int64_t next = 0;    // offset of the next entry
    int32_t count = 0;   // members the header claims

    ~ArchiveIn() {
        if (f != nullptr) std::fclose(f);
    }
};

// Opens an archive and reads its count into res_count.
int open_archive(const char* name, ArchiveIn& a, const char* mode = "rb") {
    a.name = name;
    a.f = open_regular(name, mode, "archive ");
    if (a.f == nullptr) return RES_CANNOT_OPEN;
    a.length = file_length(a.f);
    if (a.length < 0) return fail(RES_CANNOT_OPEN, "cannot tell the size of " + shown(name));
    uint8_t header[RES_HEADER_SIZE];
    if (a.length < RES_HEADER_SIZE || std::fread(header, 1, sizeof header, a.f) != sizeof header)
        return fail(RES_BAD_ARCHIVE, shown(name) +
                                         " is not an archive: it is shorter than an "
                                         "archive's 34-byte header");
    a.count = static_cast<int32_t>(get32(header + 30));
    res_count = a.count;
    a.next = RES_HEADER_SIZE;
    if (a.count < 0)
        return fail(RES_BAD_ARCHIVE, shown(name) + " is not an archive: its member count is " +
                                         std::to_string(a.count));
    return RES_OK;
}

// Reads the next entry and leaves the file at the member's data.
int read_entry(ArchiveIn& a, ResEntry& e) {
    uint8_t raw[RES_ENTRY_SIZE];
    if (a.length - a.next < RES_ENTRY_SIZE || std::fseek(a.f, a.next, SEEK_SET) != 0 ||
        std::fread(raw, 1, sizeof raw, a.f) != sizeof raw)
        return fail(RES_BAD_ARCHIVE, shown(a.name) +
                                         " is a broken archive: it ends inside the "
                                         "entry of a member it counts");
    decode_entry(raw, e);
    int64_t data = a.next + RES_ENTRY_SIZE;
    if (e.size < 0 || e.size > a.length - data) {
        return fail(RES_BAD_ARCHIVE, shown(a.name) + " is a broken archive: a member's size (" +
                                         std::to_string(e.size) +
                                         ") is below 0 or runs past the end of the file");
    }
    a.next = data + e.size;
    return RES_OK;
}

int not_found(const char* archive, const char* member) {
    return fail(RES_NOT_FOUND, shown(archive) + " has no member " + shown(member));
}

}  // namespace

int res_file_size(const char* name) {
    std::FILE* f = nullptr;
    int32_t size = 0;
    int result = open_member(name, f, size);
    if (result != RES_OK) return result;
    std::fclose(f);
    return size;
}

void res_list_clear() {
    std::memset(res_entries, 0, sizeof res_entries);
    res_count = 0;
}

int res_list_add(const char* name) {
    if (!plain_name(name)) return fail(RES_BAD_NAME, shown(name) + PLAIN_NAME);
    if (res_count < 0 || res_count >= RES_LIST_MAX) {
        return fail(RES_FULL, "cannot add " + shown(name) + ": the build list holds " +
                                  std::to_string(RES_LIST_MAX) + " files");
    }
    int size = res_file_size(name);
    if (size < 0) return size;
    ResEntry& e = res_entries[res_count];
    name_field(name, e.name);
    e.size = size;
    ++res_count;
    return RES_OK;
}

int res_build(const char* archive) {
    int32_t n = res_count < 0 ? 0 : (res_count > RES_LIST_MAX ? RES_LIST_MAX : res_count);
    std::FILE* members[RES_LIST_MAX] = {};
    int32_t sizes[RES_LIST_MAX] = {};
    auto close_all = [&] {
        for (int32_t i = 0; i < n; ++i)
            if (members[i] != nullptr) std::fclose(members[i]);
    };

    int result = RES_OK;
    for (int32_t i = 0; i < n && result == RES_OK; ++i) {
        char name[13];
        field_to_name(res_entries[i].name, name);
        if (!plain_name(name))
            result = fail(RES_BAD_NAME, shown(name) + PLAIN_NAME);
        else if (same_file(name, archive))
            result = fail(RES_BAD_NAME, "cannot build " + shown(archive) + " of itself");
        else
            result = open_member(name, members[i], sizes[i]);
    }
    FileOut written;
    if (result == RES_OK) result = open_out(archive, written);
    if (result != RES_OK) {
        close_all();
        return result;
    }

    std::FILE* out = written.f;
    auto cannot_write = [&] {
        return fail(RES_CANNOT_WRITE,
                    "cannot write " + shown(archive) + ": " + std::strerror(errno));
    };
    if (!write_header(out, n)) result = cannot_write();
    for (int32_t i = 0; i < n && result == RES_OK; ++i) {
        res_entries[i].size = sizes[i];
        uint8_t raw[RES_ENTRY_SIZE];
        encode_entry(res_entries[i], raw);
        char name[13];
        field_to_name(res_entries[i].name, name);
        if (std::fwrite(raw, 1, sizeof raw, out) != sizeof raw)
            result = cannot_write();
        else
            result = copy_bytes(members[i], out, sizes[i], name, archive);
    }
    close_all();
    return close_out(written, result);
}

int res_extract(const char* archive, const char* member) {
    char field[12];
    if (!plain_name(member) || !name_field(member, field))
        return fail(RES_BAD_NAME, shown(member) + PLAIN_NAME);
    ArchiveIn a;
    int result = open_archive(archive, a);
    if (result != RES_OK) return result;

    for (int32_t i = 0; i < a.count; ++i) {
        ResEntry e;
        result = read_entry(a, e);
        if (result != RES_OK) return result;
        if (std::memcmp(e.name, field, 12) != 0) continue;

        // The file is named by the entry's own 12 bytes, never by the caller's string.
        char name[13];
        field_to_name(e.name, name);
        if (same_file(name, archive))
            return fail(RES_BAD_NAME, "cannot extract " + shown(name) + " over its own archive");
        FileOut out;
        result = open_out(name, out);
        if (result == RES_OK) result = copy_bytes(a.f, out.f, e.size, archive, name);
        return close_out(out, result);
    }
    return not_found(archive, member);
}

int res_delete(const char* archive, const char* member) {
    char field[12];
    if (!name_field(member, field))
        return fail(RES_BAD_NAME, shown(member) + " is longer than a member name's 12 characters");
    ArchiveIn a;
    int result = open_archive(archive, a);
    if (result != RES_OK) return result;

    // Walk the archive once before writing anything: a broken archive or a name it does not
    // hold leaves everything as it was.
    int32_t matches = 0;
    for (int32_t i = 0; i < a.count; ++i) {
        ResEntry e;
        result = read_entry(a, e);
        if (result != RES_OK) return result;
        if (std::memcmp(e.name, field, 12) == 0) ++matches;
    }
    if (matches == 0) return not_found(archive, member);

    // The new archive is written beside the old one and renamed over it in one step: it is
    // either wholly old or wholly new.
    FileOut written;
    result = open_out(archive, written);
    if (result != RES_OK) return result;
    std::FILE* out = written.f;
    auto cannot_write = [&] {
        return fail(RES_CANNOT_WRITE,
                    "cannot write " + shown(archive) + ": " + std::strerror(errno));
    };
    int32_t kept = 0;
    if (!write_header(out, 0)) result = cannot_write();
    a.next = RES_HEADER_SIZE;
    for (int32_t i = 0; i < a.count && result == RES_OK; ++i) {
        ResEntry e;
        result = read_entry(a, e);
        if (result != RES_OK || std::memcmp(e.name, field, 12) == 0) continue;
        uint8_t raw[RES_ENTRY_SIZE];
        encode_entry(e, raw);
        if (std::fwrite(raw, 1, sizeof raw, out) != sizeof raw)
            result = cannot_write();
        else
            result = copy_bytes(a.f, out, e.size, archive, archive);
        ++kept;
    }
    // The count written is the members actually kept.
    if (result == RES_OK) {
        uint8_t count[4];
        put32(count, static_cast<uint32_t>(kept));
        if (std::fseek(out, 30, SEEK_SET) != 0 || std::fwrite(count, 1, 4, out) != 4)
            result = cannot_write();
    }
    std::fclose(a.f);
    a.f = nullptr;
    return close_out(written, result);
}

int res_append(const char* archive, const char* name) {
    ResEntry e;
    if (!plain_name(name) || !name_field(name, e.name))
        return fail(RES_BAD_NAME, shown(name) + PLAIN_NAME);
    if (same_file(name, archive))  // it would be read while it grows
        return fail(RES_BAD_NAME, "cannot append " + shown(archive) + " to itself");
    std::FILE* in = nullptr;
    int result = open_member(name, in, e.size);
    if (result != RES_OK) return result;

    ArchiveIn a;
    result = open_archive(archive, a, "r+b");
    for (int32_t i = 0; i < a.count && result == RES_OK; ++i) {
        ResEntry old;
        result = read_entry(a, old);
    }
    if (result == RES_OK && a.count == INT32_MAX)
        result = fail(RES_BAD_ARCHIVE, shown(archive) + " counts as many members as a count can");
    if (result != RES_OK) {
        std::fclose(in);
        return result;
    }

    // The new member goes right after the last one, and only then is it counted, so a failure
    // part way leaves bytes that no entry reaches.
    uint8_t raw[RES_ENTRY_SIZE];
    encode_entry(e, raw);
    auto cannot_write = [&] {
        return fail(RES_CANNOT_WRITE,
                    "cannot write " + shown(archive) + ": " + std::strerror(errno));
    };
    if (std::fseek(a.f, a.next, SEEK_SET) != 0 ||
        std::fwrite(raw, 1, sizeof raw, a.f) != sizeof raw)
        result = cannot_write();
    else
        result = copy_bytes(in, a.f, e.size, name, archive);
    std::fclose(in);
    if (result == RES_OK) {
        uint8_t count[4];
        put32(count, static_cast<uint32_t>(a.count + 1));
        if (std::fflush(a.f) != 0 || std::fseek(a.f, 30, SEEK_SET) != 0 ||
            std::fwrite(count, 1, 4, a.f) != 4 || std::fflush(a.f) != 0)
            result = cannot_write();
    }
    if (std::fclose(a.f) != 0 && result == RES_OK) result = cannot_write();
    a.f = nullptr;
    if (result == RES_OK) res_count = a.count + 1;
    return result;
}

int res_list(const char* archive, char (*names)[13], int capacity, int32_t* count) {
    int32_t filled = 0;
    if (names == nullptr || capacity < 0) capacity = 0;
    ArchiveIn a;
    int result = open_archive(archive, a);
    for (int32_t i = 0; i < a.count && result == RES_OK; ++i) {
        ResEntry e;
        result = read_entry(a, e);
        if (result != RES_OK) break;
        if (filled == capacity) {
            result = fail(RES_FULL, shown(archive) + " has more members than the " +
                                        std::to_string(capacity) + " slots given");
            break;
        }
        field_to_name(e.name, names[filled++]);
    }
    if (count != nullptr) *count = filled;
    return result;
}

// Pen recording file: the 53-byte header, then 9 bytes per sample, all little-endian.
#include "gfx/files/pen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

PenHeader pen_header{};
PenRecord pen_records[PEN_RECORD_MAX]{};
int32_t pen_count = 0;

namespace {

constexpr int HEADER_BYTES = 53;

// Stores the header's count, little-endian like the samples' coordinates.
void put_count(uint32_t n) {
    const LittleInt32 v(static_cast<int32_t>(n));
    std::memcpy(pen_header.count, v.bytes, sizeof pen_header.count);
}

// The header's fields in file order.
struct HeaderField {
    uint8_t* bytes;
    size_t size;
};
const HeaderField HEADER_FIELDS[] = {
    {pen_header.title, sizeof pen_header.title},
    {pen_header.sprite_label, sizeof pen_header.sprite_label},
    {pen_header.name, sizeof pen_header.name},
    {pen_header.data_label, sizeof pen_header.data_label},
    {pen_header.count, sizeof pen_header.count},
};

uint8_t* put_header(uint8_t* p) {
    for (const HeaderField& f : HEADER_FIELDS) {
        std::memcpy(p, f.bytes, f.size);
        p += f.size;
    }
    return p;
}

const uint8_t* get_header(const uint8_t* p) {
    for (const HeaderField& f : HEADER_FIELDS) {
        std::memcpy(f.bytes, p, f.size);
        p += f.size;
    }
    return p;
}

// The header's bytes and the samples' bytes, which are already laid out as in the file; a read
// takes one byte more, to know whether any follow the last sample that fits.
struct FileParts {
    uint8_t header[HEADER_BYTES];
    uint8_t beyond = 0;
    iovec parts[3];
    explicit FileParts(size_t samples) {
        parts[0] = {header, sizeof header};
        parts[1] = {pen_records, samples * PEN_RECORD_BYTES};
        parts[2] = {&beyond, 1};
    }
};

// Moves all the parts' bytes through `io` (readv or writev), resuming after partial transfers.
// The number of bytes moved: fewer than asked at the end of a file or on an error, whose errno
// goes into `error` (0 when there was none).
template <typename Io>
size_t transfer_all(int fd, iovec* parts, int count, Io io, int& error) {
    size_t moved = 0;
    error = 0;
    while (count > 0) {
        ssize_t done = io(fd, parts, count);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) error = errno;
        if (done <= 0) break;
        moved += static_cast<size_t>(done);
        // Drop the parts done, and shorten the one done in part.
        size_t left = static_cast<size_t>(done);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return moved;
}

// The mode a newly created file gets under the current umask.
mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void pen_header_init() {
    std::memcpy(pen_header.title, "PEN SIMULATION DATA", sizeof pen_header.title);
    std::memcpy(pen_header.sprite_label, "SPRITE FILE", sizeof pen_header.sprite_label);
    std::memcpy(pen_header.data_label, "DATA:", sizeof pen_header.data_label);
}

uint32_t pen_header_count() {
    LittleInt32 v;
    std::memcpy(v.bytes, pen_header.count, sizeof v.bytes);
    return static_cast<uint32_t>(int32_t{v});
}

namespace {

// Writes the recording into a new file beside `name` under a unique temporary name (in the
// target's own directory, so that putting it in place stays within one file system), with
// `earlier`'s permission bits and, where the system allows, its owner, or as a new file when
// `earlier` is null; flushed to disk. False, with nothing left behind, when any of it fails.
bool write_beside(const char* name, const struct stat* earlier, std::string& temp) {
    int32_t n = pen_count < 0 ? 0 : pen_count > PEN_RECORD_MAX ? PEN_RECORD_MAX : pen_count;
    put_count(static_cast<uint32_t>(n));
    FileParts file(static_cast<size_t>(n));
    put_header(file.header);
    const size_t size = HEADER_BYTES + size_t{PEN_RECORD_BYTES} * static_cast<size_t>(n);

    temp = std::string(name) + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mode = new_file_mode();
    if (earlier) {
        // The replacement is the same file to its users: its permission bits, and its owner
        // where the system lets the saver give it (root may).
        if (::fchown(fd, earlier->st_uid, earlier->st_gid) != 0) {
            // Not allowed to this user: the replacement is the saver's own, as a new file is.
        }
        mode = earlier->st_mode & 0777;
    }
    int error = 0;
    bool ok = ::fchmod(fd, mode) == 0 && transfer_all(fd, file.parts, 2, ::writev, error) == size &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

int save_pen_file(const char* name) {
    // The save goes where writing the file itself would go, and nowhere else: an earlier file
    // must be a regular file that this user may write. Opening it asks the system itself (mode
    // bits, root, access lists, read-only mounts); it neither truncates nor blocks.
    struct stat earlier {};
    bool replacing = false;
    if (int probe = ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); probe >= 0) {
        const bool regular = ::fstat(probe, &earlier) == 0 && S_ISREG(earlier.st_mode);
        ::close(probe);
        if (!regular) return -1;
        replacing = true;
    } else if (errno != ENOENT) {
        return -1;
    }
    std::string temp;
    if (!write_beside(name, replacing ? &earlier : nullptr, temp)) return -1;
    // The rename replaces the target in one step.
    if (std::rename(temp.c_str(), name) == 0) return 0;
    ::unlink(temp.c_str());
    return -1;
}

namespace {

// Renames `from` to `to` only where nothing has the name `to`, checked and done in one step;
// -1 with ENOSYS where the C library has no such rename (the web build's).
int rename_no_replace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

int save_new_pen_file(const char* name) {
    struct stat taken {};
    if (::lstat(name, &taken) == 0) {  // a link that leads nowhere holds its name as well
        errno = EEXIST;
        return -1;
    }
    std::string temp;
    if (!write_beside(name, nullptr, temp)) return -1;
    // Put in place only where nothing has the name, checked and done in one step. A file
    // system that cannot rename so may still link the file under the name, which is as safe.
    int placed = rename_no_replace(temp.c_str(), name);
    if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
        placed = ::link(temp.c_str(), name);
        if (placed != 0 && errno != EEXIST && ::lstat(name, &taken) != 0 && errno == ENOENT) {
            // No links either (the browser's file system, where nothing else runs between the
            // look and the rename): the name is free, so a plain rename takes it.
            placed = std::rename(temp.c_str(), name);
            if (placed == 0) return 0;
        }
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return placed == 0 ? 0 : -1;
    }
    if (placed == 0) return 0;
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return -1;
}

int load_pen_file(const char* name, PenCheck* check) {
    if (check) *check = PenCheck{};
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        pen_header = PenHeader{};
        return -1;
    }
    // One read: the header into its place, the samples straight into pen_records.
    FileParts file(PEN_RECORD_MAX);
    int error = 0;
    size_t got = transfer_all(fd, file.parts, 3, ::readv, error);
    ::close(fd);
    if (got < HEADER_BYTES) {
        pen_header = PenHeader{};
        errno = error;  // 0: the whole file was read, and it is too short
        return -1;
    }
    get_header(file.header);
    const PenCheck found = pen_check_header(file.header, got);
    put_count(found.samples);
    if (check) *check = found;
    return 0;
}

// Pen recording file: the 53-byte header, then 9 bytes per sample, all little-endian.
#include "gfx/files/pen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/error.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

PenHeader pen_header{};
PenRecord pen_records[PEN_RECORD_MAX]{};
int32_t pen_count = 0;

namespace {

constexpr int HEADER_BYTES = PEN_HEADER_BYTES;

// Stores `n` as a header's count, little-endian like the samples' coordinates.
void put_count(PenHeader& h, uint32_t n) {
    const LittleInt32 v(static_cast<int32_t>(n));
    std::memcpy(h.count, v.bytes, sizeof h.count);
}

void put_labels(PenHeader& h) {
    std::memcpy(h.title, PEN_TITLE, sizeof h.title);
    std::memcpy(h.sprite_label, PEN_SPRITE_LABEL, sizeof h.sprite_label);
    std::memcpy(h.data_label, PEN_DATA_LABEL, sizeof h.data_label);
}

// A header's fields in file order.
struct HeaderField {
    uint8_t* bytes;
    size_t size;
};
struct HeaderFields {
    HeaderField field[5];
    explicit HeaderFields(PenHeader& h)
        : field{{h.title, sizeof h.title},
                {h.sprite_label, sizeof h.sprite_label},
                {h.name, sizeof h.name},
                {h.data_label, sizeof h.data_label},
                {h.count, sizeof h.count}} {}
};

uint8_t* put_header(PenHeader& h, uint8_t* p) {
    for (const HeaderField& f : HeaderFields(h).field) {
        std::memcpy(p, f.bytes, f.size);
        p += f.size;
    }
    return p;
}

const uint8_t* get_header(PenHeader& h, const uint8_t* p) {
    for (const HeaderField& f : HeaderFields(h).field) {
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

}  // namespace

void pen_header_init() {
    put_labels(pen_header);
}

namespace {

// The name field takes the first 12 bytes of `name`, cut before a UTF-8 character that would
// not fit whole, so that the field never ends inside a character.
void put_name(PenHeader& h, const char* name) {
    const size_t length = std::strlen(name);
    size_t cut = std::min(length, sizeof h.name - 1);
    while (cut > 0 && cut < length && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
    std::memcpy(h.name, name, cut);
}

}  // namespace

namespace {

// The count in its four bytes.
uint32_t count_of(const uint8_t* bytes) {
    LittleInt32 v;
    std::memcpy(v.bytes, bytes, sizeof v.bytes);
    return static_cast<uint32_t>(int32_t{v});
}

}  // namespace

uint32_t pen_header_count() {
    return count_of(pen_header.count);
}

uint32_t pen_count_in(const uint8_t* header) {
    return count_of(header + PEN_COUNT_AT);
}

void pen_recording_set(const char* name, const PenRecord* samples, size_t n) {
    pen_header = PenHeader{};
    put_labels(pen_header);
    put_name(pen_header, name);
    if (n > size_t{PEN_RECORD_MAX}) n = PEN_RECORD_MAX;
    if (n > 0) std::memcpy(pen_records, samples, n * sizeof(PenRecord));
    pen_count = static_cast<int32_t>(n);
}

namespace {

// Writes the recording under `name`, as `placing` says; in place only where `in_place`
// allows. 0, or -1 with errno.
int save_as(const char* name, InPlace in_place, Placing placing) {
    int32_t n = pen_count < 0 ? 0 : pen_count > PEN_RECORD_MAX ? PEN_RECORD_MAX : pen_count;
    put_count(pen_header, static_cast<uint32_t>(n));
    FileParts file(static_cast<size_t>(n));
    put_header(pen_header, file.header);
    const size_t size = HEADER_BYTES + size_t{PEN_RECORD_BYTES} * static_cast<size_t>(n);

    ReplaceFile out;
    int why = replace_begin(out, name, in_place);
    if (why == 0 && out.temp.empty()) why = replace_reserve(out, off_t(size));
    if (why == 0 && transfer_all(out.fd, file.parts, 2, ::writev, why) != size && why == 0) {
        why = EIO;
    }
    if (why == 0) {
        why = replace_commit(out, placing);
    } else {
        replace_abandon(out);
    }
    errno = why;
    return why == 0 ? 0 : -1;
}

// Gives `result`; a failure (-1) is said in gfx_error, errno kept.
int saved(const char* name, int result) {
    if (result != 0) {
        const int why = errno;
        gfx_set_error("cannot write " + shown_name(name) + ": " + replace_failure(why));
        errno = why;
    }
    return result;
}

// Gives `result` of reading recording `name` (-1: cannot, errno the reason or 0 for bytes read
// whole and too short); a failure is said in gfx_error, errno kept.
int read_as(const std::string& shown, int result) {
    if (result != 0) {
        const int why = errno;
        gfx_set_error(why != 0 ? "cannot read " + shown + ": " + replace_failure(why)
                               : shown + " " + pen_check_message(PenCheck{}));
        errno = why;
    }
    return result;
}

}  // namespace

int save_pen_file(const char* name) {
    if (save_as(name, InPlace::allowed, Placing::over) == 0) return 0;
    // A sticky folder (as /tmp) lets a file be made beside another user's but not put over it:
    // a file this user may write is then written in place.
    if (errno != EPERM && errno != EACCES) return saved(name, -1);
    return saved(name, save_as(name, InPlace::only, Placing::over));
}

int save_new_pen_file(const char* name) {
    struct stat taken {};
    if (::lstat(name, &taken) == 0) {  // a link that leads nowhere holds its name as well
        errno = EEXIST;
        return saved(name, -1);
    }
    return saved(name, save_as(name, InPlace::never, Placing::if_free));
}

std::vector<uint8_t> pen_file_bytes(const char* name, uint32_t count, const PenRecord* samples,
                                    size_t n) {
    PenHeader h{};
    put_labels(h);
    put_name(h, name);
    put_count(h, count);
    std::vector<uint8_t> bytes(HEADER_BYTES + n * PEN_RECORD_BYTES);
    put_header(h, bytes.data());
    // The samples are laid out in memory as in the file.
    if (n > 0) std::memcpy(bytes.data() + HEADER_BYTES, samples, n * PEN_RECORD_BYTES);
    return bytes;
}

namespace {

// A file read forward from an open descriptor, after `prefix` bytes already read from it: in
// large reads, a skip seeking where the file can.
class FdSource final : public ByteSource {
public:
    FdSource(int fd, const uint8_t* prefix, size_t n) : fd(fd), buffer(prefix, prefix + n) {}
    size_t read(uint8_t* to, size_t n) override {
        size_t got = 0;
        while (got < n) {
            if (at == buffer.size() && !refill()) break;
            const size_t step = std::min(n - got, buffer.size() - at);
            std::memcpy(to + got, buffer.data() + at, step);
            at += step;
            got += step;
        }
        return got;
    }
    bool skip(uint64_t n) override {
        const uint64_t held = buffer.size() - at;
        if (n <= held) {
            at += size_t(n);
            return true;
        }
        n -= held;
        at = buffer.size();
        // Seeking past the end succeeds: the next read then finds the end.
        if (n <= uint64_t(INT64_MAX) && ::lseek(fd, off_t(n), SEEK_CUR) >= 0) return true;
        return ByteSource::skip(n);
    }

private:
    bool refill() {
        buffer.resize(size_t{1} << 16);
        at = 0;
        for (;;) {
            const ssize_t done = ::read(fd, buffer.data(), buffer.size());
            if (done < 0 && errno == EINTR) continue;
            if (done < 0) error = errno;
            buffer.resize(done > 0 ? size_t(done) : 0);
            return done > 0;
        }
    }
    int fd;
    std::vector<uint8_t> buffer;
    size_t at = 0;
};

// Loads the recording a file of kind `kind` carries, its first `got` bytes at `prefix` and the
// rest to be read from `fd`, which it closes.
int load_carried(int fd, const uint8_t* prefix, size_t got, Carrier kind, PenCheck* check) {
    FdSource source(fd, prefix, got);
    const CarriedRecording found = find_carried_recording(source, kind);
    ::close(fd);
    const PenCheck c = pen_carried_check(kind, found);
    if (check) *check = c;
    if (!pen_check_playable(c)) {
        pen_header = PenHeader{};
        errno = found.error;
        return -1;
    }
    const uint8_t* bytes = found.bytes.data();
    get_header(pen_header, bytes);
    std::memcpy(pen_records, bytes + HEADER_BYTES, size_t{c.samples} * PEN_RECORD_BYTES);
    return 0;
}

int read_fd(int fd, PenCheck* check) {
    if (check) *check = PenCheck{};
    if (fd < 0) {
        pen_header = PenHeader{};
        return -1;
    }
    // The header into its place first, to tell a recording from a file that carries one; then
    // the samples straight into pen_records.
    FileParts file(PEN_RECORD_MAX);
    int error = 0;
    size_t got = transfer_all(fd, file.parts, 1, ::readv, error);
    const Carrier kind = error == 0 ? carrier_of(file.header, got) : Carrier::none;
    if (kind != Carrier::none) return load_carried(fd, file.header, got, kind, check);
    if (got == HEADER_BYTES) got += transfer_all(fd, file.parts + 1, 2, ::readv, error);
    ::close(fd);
    if (got < HEADER_BYTES) {
        pen_header = PenHeader{};
        errno = error;  // 0: the whole file was read, and it is too short
        return -1;
    }
    get_header(pen_header, file.header);
    const PenCheck found = pen_check_header(file.header, got);
    put_count(pen_header, found.samples);
    if (check) *check = found;
    return 0;
}

}  // namespace

std::vector<uint8_t> pen_recording_bytes() {
    const uint32_t n = std::min(pen_header_count(), uint32_t(PEN_RECORD_MAX));
    std::vector<uint8_t> bytes(HEADER_BYTES + size_t{n} * PEN_RECORD_BYTES);
    put_header(pen_header, bytes.data());
    if (n > 0) std::memcpy(bytes.data() + HEADER_BYTES, pen_records, size_t{n} * PEN_RECORD_BYTES);
    return bytes;
}

int load_pen_fd(int fd, PenCheck* check) {
    return read_as("the recording", read_fd(fd, check));
}

int load_pen_file(const char* name, PenCheck* check) {
    return read_as(shown_name(name), read_fd(::open(name, O_RDONLY | O_CLOEXEC), check));
}

int load_regular_pen_file(const char* name, PenCheck* check) {
    // Opening without waiting: a pipe nobody writes would otherwise hold the open for ever.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        if (check) *check = PenCheck{};
        pen_header = PenHeader{};
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return read_as(shown_name(name), -1);
    }
    return read_as(shown_name(name), read_fd(fd, check));
}

// Pen recording file: the 53-byte header, then 9 bytes per sample, all little-endian.
#include "gfx/files/pen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

PenHeader pen_header{};
PenRecord pen_records[PEN_RECORD_MAX]{};
int32_t pen_count = 0;

namespace {

constexpr int HEADER_BYTES = 53;
constexpr size_t FILE_BYTES_MAX = HEADER_BYTES + size_t{PEN_RECORD_BYTES} * PEN_RECORD_MAX;

// A whole file's bytes, so that a save is one write and a load one read.
uint8_t file_bytes[FILE_BYTES_MAX];

// A 32-bit value in little-endian byte order, or back (the same swap both ways). Together
// with memcpy, each field becomes one plain load or store on a little-endian machine.
constexpr uint32_t little_endian(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) {
        return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    }
    return v;
}

void put_u32(uint8_t* p, uint32_t v) {
    v = little_endian(v);
    std::memcpy(p, &v, 4);
}

uint32_t get_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return little_endian(v);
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

// Writes all of `bytes`, resuming after partial writes.
bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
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
    return get_u32(pen_header.count);
}

int save_pen_file(const char* name) {
    int32_t n = pen_count < 0 ? 0 : pen_count > PEN_RECORD_MAX ? PEN_RECORD_MAX : pen_count;
    put_u32(pen_header.count, static_cast<uint32_t>(n));

    uint8_t* p = put_header(file_bytes);
    for (int32_t i = 0; i < n; ++i, p += PEN_RECORD_BYTES) {
        put_u32(p, static_cast<uint32_t>(pen_records[i].x));
        put_u32(p + 4, static_cast<uint32_t>(pen_records[i].y));
        p[8] = pen_records[i].flag;
    }
    size_t size = static_cast<size_t>(p - file_bytes);

    // A unique name in the target's own directory, so that the rename stays within one file
    // system and replaces the target in one step.
    std::string temp = std::string(name) + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return -1;
    bool ok =
        ::fchmod(fd, new_file_mode()) == 0 && write_all(fd, file_bytes, size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), name) == 0) return 0;
    ::unlink(temp.c_str());
    return -1;
}

int load_pen_file(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        pen_header = PenHeader{};
        return -1;
    }
    // Unbuffered: the one large read goes straight into file_bytes.
    std::setvbuf(f, nullptr, _IONBF, 0);
    size_t got = std::fread(file_bytes, 1, sizeof file_bytes, f);
    std::fclose(f);
    if (got < HEADER_BYTES) {
        pen_header = PenHeader{};
        return -1;
    }

    const uint8_t* p = get_header(file_bytes);
    uint32_t promised = get_u32(pen_header.count);
    size_t present = (got - HEADER_BYTES) / PEN_RECORD_BYTES;
    size_t n = promised < present ? promised : present;
    for (size_t i = 0; i < n; ++i, p += PEN_RECORD_BYTES) {
        pen_records[i].x = static_cast<int32_t>(get_u32(p));
        pen_records[i].y = static_cast<int32_t>(get_u32(p + 4));
        pen_records[i].flag = p[8];
    }
    put_u32(pen_header.count, static_cast<uint32_t>(n));
    return 0;
}

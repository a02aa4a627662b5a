// Sprite bank file: 28-byte signature, sprite count, then per sprite width, height and pixels;
// read and written here.
#include "gfx/files/sprite_bank.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <string>

#include "gfx/error.h"
#include "platform/replace_file.h"
#include "platform/shown_name.h"

SpriteBank sprite_bank{};

namespace {

// The 27 signature characters and the zero byte after them.
constexpr char SIGNATURE[28] = "Vardelonix ANI FILE VER 2.0";

// Reads from an open file; any read the file cannot satisfy in full marks the reader failed,
// and every later read then fails too. `left` is what the file still holds when its size is
// known, so a hostile size is refused before anything is allocated for it.
struct BoundedReader {
    std::FILE* file;
    long left;
    bool failed;

    bool has(long bytes) const { return !failed && (left < 0 || bytes <= left); }

    bool read(void* dst, long bytes) {
        if (!has(bytes)) {
            failed = true;
            return false;
        }
        if (bytes > 0 &&
            std::fread(dst, 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes)) {
            failed = true;
            return false;
        }
        if (left >= 0) left -= bytes;
        return true;
    }

    bool read_i32(int32_t& value) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        value = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                     uint32_t{b[3]} << 24);
        return true;
    }
};

// Bytes in the file from the current position on, or -1 when the file cannot tell.
long bytes_left(std::FILE* f) {
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return -1;
    return end >= here ? end - here : -1;
}

constexpr char ENDS_EARLY[] = "the file ends before it";

// Reads one sprite record into the next slot of `bank`; the slot is filled only when the whole
// record was read. False, with what is wrong with the record in `why`, when not.
bool load_sprite(BoundedReader& in, SpriteBank& bank, std::string& why) {
    int32_t w = 0, h = 0;
    if (!in.read_i32(w) || !in.read_i32(h)) {
        why = ENDS_EARLY;
        return false;
    }
    if (w < 0 || h < 0 || w > SPRITE_SIDE_MAX || h > SPRITE_SIDE_MAX) {
        why = "its size is " + std::to_string(w) + " × " + std::to_string(h) +
              "; each side must be 0 to " + std::to_string(SPRITE_SIDE_MAX);
        return false;
    }
    long size = static_cast<long>(w) * h;
    if (!in.has(size)) {
        why = ENDS_EARLY;
        return false;
    }
    // new[] of zero bytes still gives a block of its own, so an empty sprite has one too.
    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!block) {
        why = "no memory for its pixels";
        return false;
    }
    if (!in.read(block, size)) {
        delete[] block;
        why = ENDS_EARLY;
        return false;
    }
    int i = bank.count;
    bank.width[i] = w;
    bank.height[i] = h;
    bank.pixels[i] = block;
    bank.count = i + 1;
    return true;
}

// load_sprite_bank into `bank`; what went wrong into `why`, as gfx_error says it.
int load_into(const char* name, SpriteBank& bank, std::string& why) {
    std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) {
        const int error = errno;
        why = name ? "cannot open " + shown_name(name) + ": " + std::strerror(error)
                   : "cannot open a sprite bank without a name";
        return -1;
    }
    BoundedReader in{f, bytes_left(f), false};

    char signature[sizeof SIGNATURE];
    if (!in.read(signature, sizeof signature) ||
        std::memcmp(signature, SIGNATURE, sizeof SIGNATURE) != 0) {
        std::fclose(f);
        why = shown_name(name) + " is not a sprite bank: it does not start with the signature \"" +
              SIGNATURE + "\"";
        return 0;
    }
    int32_t n = 0;
    bool whole = in.read_i32(n) && n >= 0;
    if (!whole) {
        why = shown_name(name) + " is a broken sprite bank: " +
              (in.failed ? "it ends before its count" : "its count is below 0");
    }
    for (int32_t k = 0; whole && k < n; ++k) {
        std::string broken =
            "it holds more than the bank's " + std::to_string(SPRITE_BANK_MAX) + " slots";
        whole = bank.count < SPRITE_BANK_MAX && load_sprite(in, bank, broken);
        if (!whole) {
            why = shown_name(name) + " is a broken sprite bank: loading stopped at its sprite " +
                  std::to_string(k) + " of " + std::to_string(n) + ": " + broken;
        }
    }
    std::fclose(f);
    return whole ? 1 : 0;
}

void free_bank(SpriteBank& bank) {
    for (int i = 0; i < bank.count && i < SPRITE_BANK_MAX; ++i) delete[] bank.pixels[i];
    bank = SpriteBank{};
}

}  // namespace

int load_sprite_bank(const char* name) {
    std::string why;
    const int result = load_into(name, sprite_bank, why);
    if (result != 1) gfx_set_error(why);
    return result;
}

bool sprite_bank_file_whole(const char* name) {
    SpriteBank trial{};
    std::string why;
    const bool whole = load_into(name, trial, why) == 1 && trial.count > 0;
    free_bank(trial);
    return whole;
}

void free_sprite_bank() {
    free_bank(sprite_bank);
}

namespace {

void put_i32(std::vector<uint8_t>& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> sprite_bank_bytes(const SpriteBank& bank) {
    const int32_t n = bank.count < 0                 ? 0
                      : bank.count > SPRITE_BANK_MAX ? SPRITE_BANK_MAX
                                                     : bank.count;
    std::vector<uint8_t> out(SIGNATURE, SIGNATURE + sizeof SIGNATURE);
    put_i32(out, n);
    for (int32_t i = 0; i < n; ++i) {
        int32_t w = bank.width[i], h = bank.height[i];
        if (w < 0 || h < 0 || w > SPRITE_SIDE_MAX || h > SPRITE_SIDE_MAX ||
            (!bank.pixels[i] && w * h > 0)) {
            w = h = 0;
        }
        put_i32(out, w);
        put_i32(out, h);
        out.insert(out.end(), bank.pixels[i], bank.pixels[i] + static_cast<size_t>(w) * h);
    }
    return out;
}

int save_sprite_bank(const char* name, const SpriteBank& bank) {
    const std::vector<uint8_t> bytes = sprite_bank_bytes(bank);
    const int why = replace_with_bytes(name, bytes.data(), bytes.size());
    if (why != 0) gfx_set_error("cannot write " + shown_name(name) + ": " + replace_failure(why));
    errno = why;
    return why == 0 ? 0 : -1;
}

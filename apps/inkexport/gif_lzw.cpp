// giflib's encoder, step for step where the bytes depend on it: the code width grows after the
// first code written once the next code reaches it, and a full dictionary (4095 codes) is
// cleared at once after the code that would have filled it.
#include "apps/inkexport/gif_lzw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int CODE_LIMIT = 4095;

constexpr int GENERATION_SHIFT = 21;
constexpr uint32_t GENERATIONS = 1u << (32 - GENERATION_SHIFT);  // 0 is never in use

void clear_table(GifLzw& z) {
    if (++z.generation == GENERATIONS) {
        std::fill(z.keys.begin(), z.keys.end(), 0u);
        z.generation = 1;
    }
    z.run_max = 1;
    z.run_code[1] = z.run_pixel;
}

size_t slot_of(uint32_t key) {
    return (key * 0x9E3779B1u) >> (32 - 13);
}
static_assert(GifLzw::SLOTS == 1 << 13);

void put(GifLzw& z, int code) {
    z.shift |= uint32_t(code) << z.shift_bits;
    z.shift_bits += z.running_bits;
    while (z.shift_bits >= 8) {
        z.bytes.push_back(uint8_t(z.shift));
        z.shift >>= 8;
        z.shift_bits -= 8;
    }
    if (z.running_code >= z.max_code1) z.max_code1 = 1 << ++z.running_bits;
}

void restart_codes(GifLzw& z) {
    z.running_code = z.eof_code + 1;
    z.running_bits = z.code_size + 1;
    z.max_code1 = 1 << z.running_bits;
}

// The key of the string `prefix` followed by `pixel`, as its slot holds it.
uint32_t key_of(const GifLzw& z, int prefix, uint8_t pixel) {
    return (uint32_t(prefix) << 8 | pixel) + 1 + (z.generation << GENERATION_SHIFT);
}

// The slot of `key`, or the empty one where it would go. Slots of earlier generations hold
// smaller values than any of this one.
size_t find(const GifLzw& z, uint32_t key) {
    const uint32_t in_use = z.generation << GENERATION_SHIFT;
    size_t s = slot_of(key & ((1u << GENERATION_SHIFT) - 1));
    while (z.keys[s] >= in_use && z.keys[s] != key) s = (s + 1) & (GifLzw::SLOTS - 1);
    return s;
}

// A string that has no slot: one of run pixels alone, which only the run tables find.
constexpr size_t NO_SLOT = SIZE_MAX;

// The string of code `current` followed by `pixel` is not in the dictionary (its slot is `s`):
// writes `current` and enters the string, or clears the dictionary when it is full. Returns
// the code that goes on: the pixel's own.
int add_string(GifLzw& z, int current, uint8_t pixel, size_t s) {
    put(z, current);
    if (z.running_code >= CODE_LIMIT) {
        put(z, z.clear_code);
        restart_codes(z);
        clear_table(z);
        return pixel;
    }
    const int code = z.running_code++;
    if (s != NO_SLOT) {
        z.keys[s] = key_of(z, current, pixel);
        z.codes[s] = uint16_t(code);
    }
    const int run = pixel == z.run_pixel ? z.run_length[size_t(current)] : 0;
    z.run_length[size_t(code)] = uint16_t(run > 0 ? run + 1 : 0);
    if (run > 0) {
        z.run_max = run + 1;  // the longest, since its prefix was
        z.run_code[size_t(run + 1)] = uint16_t(code);
    }
    return pixel;
}

// How many of the `count` pixels from `p` on are `value`.
size_t run_of(const uint8_t* p, size_t count, uint8_t value) {
    size_t n = 0;
    const uint64_t all = 0x0101010101010101ull * value;
    for (; n + 8 <= count; n += 8) {
        uint64_t v;
        std::memcpy(&v, p + n, 8);
        if (v != all) break;
    }
    while (n < count && p[n] == value) ++n;
    return n;
}

// Follows `more` (at least 1) run pixels from the string `current` of them, which the lookups
// a pixel would have found: to the longest string of them there is, and then enters one more,
// in the run tables alone: a string of run pixels followed by another is always looked for
// there, so a slot for it would never be read (and finding an empty one misses the cache).
// Returns how many pixels it took.
size_t follow_run(GifLzw& z, int& current, size_t more) {
    const int run = z.run_length[size_t(current)];
    if (size_t(run) + more <= size_t(z.run_max)) {
        current = z.run_code[size_t(run) + more];
        return more;
    }
    const size_t taken = size_t(z.run_max - run) + 1;
    current = z.run_code[size_t(z.run_max)];
    current = add_string(z, current, z.run_pixel, NO_SLOT);
    return taken;
}

}  // namespace

void gif_lzw_begin(GifLzw& z, int code_size, uint8_t run_pixel) {
    z.bytes.clear();
    z.code_size = code_size;
    z.clear_code = 1 << code_size;
    z.eof_code = z.clear_code + 1;
    restart_codes(z);
    z.current = -1;
    z.shift = 0;
    z.shift_bits = 0;
    z.run_pixel = run_pixel;
    for (int c = 0; c < z.clear_code + 2; ++c) z.run_length[size_t(c)] = c == run_pixel;
    clear_table(z);
    put(z, z.clear_code);
}

void gif_lzw_add(GifLzw& z, const uint8_t* pixels, size_t count) {
    size_t i = 0;
    if (count == 0) return;
    int current = z.current;
    if (current < 0) current = pixels[i++];
    while (i < count) {
        const uint8_t pixel = pixels[i];
        if (pixel == z.run_pixel && z.run_length[size_t(current)] > 0) {
            i += follow_run(z, current, run_of(pixels + i, count - i, pixel));
            continue;
        }
        const uint32_t key = key_of(z, current, pixel);
        const size_t s = find(z, key);
        ++i;
        if (z.keys[s] == key) {
            current = z.codes[s];
            continue;
        }
        current = add_string(z, current, pixel, s);
    }
    z.current = current;
}

void gif_lzw_add_run(GifLzw& z, uint8_t value, size_t count) {
    while (count > 0) {
        if (z.current >= 0 && value == z.run_pixel && z.run_length[size_t(z.current)] > 0) {
            int current = z.current;
            count -= follow_run(z, current, count);
            z.current = current;
        } else {
            gif_lzw_add(z, &value, 1);
            --count;
        }
    }
}

void gif_lzw_end(GifLzw& z) {
    if (z.current >= 0) put(z, z.current);
    put(z, z.eof_code);
    while (z.shift_bits > 0) {
        z.bytes.push_back(uint8_t(z.shift));
        z.shift >>= 8;
        z.shift_bits -= 8;
    }
    z.shift_bits = 0;
    z.shift = 0;
}

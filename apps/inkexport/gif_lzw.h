// The LZW compression of a GIF frame's pixels, code for code as giflib's encoder makes it (the
// GIFs stay the same bytes), with a dictionary that costs a few nanoseconds a pixel: most of a
// frame is one long run of the transparent index, and giflib's hash lookups were most of the
// export's time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifLzw {
    std::vector<uint8_t> bytes;  // the compressed stream so far, not yet cut into sub-blocks

    // The writer's own.
    int code_size = 2;  // the minimum code size: pixels are below 1 << code_size
    int clear_code = 4, eof_code = 5, running_code = 6, running_bits = 3, max_code1 = 8;
    int current = -1;  // the code of the string read so far; -1 before the first pixel
    uint32_t shift = 0;
    int shift_bits = 0;
    // Open addressing: key (prefix << 8 | pixel) + 1, below 1 << 21, plus the dictionary's
    // generation << 21, and its code. A slot of an earlier generation is empty, so that a new
    // dictionary (every frame begins one) costs no pass over the slots.
    static constexpr int SLOTS = 8192;
    std::vector<uint32_t> keys = std::vector<uint32_t>(SLOTS);
    uint32_t generation = 0;  // 1 to 2047 once begun; the slots are zeroed when it wraps
    std::vector<uint16_t> codes = std::vector<uint16_t>(SLOTS);
    // The strings of run_pixel alone: run_code[k] is the code of k of them, for k up to run_max
    // (all shorter ones are there too, as every string's prefixes are), and run_length[code]
    // is k for such a code, 0 for any other.
    uint8_t run_pixel = 0;
    int run_max = 1;
    std::vector<uint16_t> run_code = std::vector<uint16_t>(4097);
    std::vector<uint16_t> run_length = std::vector<uint16_t>(4096);
};

// Starts the data of a frame whose pixels are all below 1 << code_size (2 to 8). Runs of
// `run_pixel` (the frame's transparent index) are compressed without a lookup a pixel.
void gif_lzw_begin(GifLzw& lzw, int code_size, uint8_t run_pixel);
// Compresses the next `count` pixels.
void gif_lzw_add(GifLzw& lzw, const uint8_t* pixels, size_t count);
// Compresses `count` pixels of the same `value`, as gif_lzw_add would them.
void gif_lzw_add_run(GifLzw& lzw, uint8_t value, size_t count);
// Ends the data: lzw.bytes holds the whole stream, to be written in sub-blocks of 255 bytes.
void gif_lzw_end(GifLzw& lzw);

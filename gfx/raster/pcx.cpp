// PCX loading: run-length decoding straight into the image block or the backdrop.
#include "gfx/raster/pcx.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"

PcxImage pcx_image;

namespace {

constexpr int HEADER_SIZE = 128;
constexpr int PALETTE_SIZE = 768;
constexpr int BACKDROP_WIDTH = 320;
constexpr int BACKDROP_HEIGHT = 200;
constexpr uint8_t PAST_END = 0xFF;  // what every byte after the end of the file reads as

// The coded data is read through this block, 64 KB at a time.
uint8_t chunk[64 * 1024];

// Coded bytes from a file, in large blocks.
struct CodeStream {
    std::FILE* f;
    size_t pos = 0;
    size_t end = 0;
    bool ended = false;

    // Keeps the unread bytes and reads more behind them, until at least two bytes are there
    // (a whole run code) or the file has ended. Returns the bytes available.
    size_t refill() {
        size_t left = end - pos;
        std::memmove(chunk, chunk + pos, left);
        pos = 0;
        end = left;
        while (end < 2 && !ended) {
            size_t got = std::fread(chunk + end, 1, sizeof chunk - end, f);
            if (got == 0) ended = true;
            end += got;
        }
        return end;
    }
};

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Decodes `rows` lines of `stored` coded pixels each; the first `cols` pixels of line r go to
// row_start(r). A run never carries over into the next line: what does not fit is dropped.
// When the file ends, the rest of the image is colour 255, as the 255 bytes past the end would
// decode to.
template <class RowStart>
void decode(CodeStream& in, int32_t rows, int32_t cols, int32_t stored, RowStart row_start) {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* out = row_start(r);
        int32_t col = 0;
        while (col < stored) {
            if (in.end - in.pos < 2 && in.refill() < 2) {
                // At most one byte is left; a run marker there would take its colour from past
                // the end, which is 255 like everything after it.
                if (in.end == 1 && (chunk[0] & 0xC0) != 0xC0) {
                    if (col < cols) out[col] = chunk[0];
                    if (++col >= stored) ++r, col = 0;
                }
                in.pos = in.end;
                for (; r < rows; ++r, col = 0)
                    if (col < cols) std::memset(row_start(r) + col, PAST_END, cols - col);
                return;
            }
            const uint8_t* p = chunk + in.pos;
            const uint8_t* stop = chunk + in.end - 1;  // a code may start before this
            while (p < stop && col < stored) {
                uint8_t b = *p++;
                if ((b & 0xC0) == 0xC0) {
                    int32_t n = b & 0x3F;
                    uint8_t v = *p++;
                    if (col < cols) std::memset(out + col, v, n < cols - col ? n : cols - col);
                    col += n;
                } else {
                    if (col < cols) out[col] = b;
                    ++col;
                }
            }
            in.pos = static_cast<size_t>(p - chunk);
        }
    }
}

// Opens an image file for reading; a directory is no file, although the system may open it.
std::FILE* open_image(const char* name) {
    std::error_code ec;
    if (name == nullptr || std::filesystem::is_directory(name, ec)) return nullptr;
    return std::fopen(name, "rb");
}

// Reads the last 768 bytes of the file; false when the file is shorter than that.
bool read_palette(std::FILE* f, uint8_t* palette) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long length = std::ftell(f);
    return length >= PALETTE_SIZE && std::fseek(f, length - PALETTE_SIZE, SEEK_SET) == 0 &&
           std::fread(palette, 1, PALETTE_SIZE, f) == PALETTE_SIZE;
}

}  // namespace

int load_pcx_image(const char* name, int with_palette) {
    std::FILE* f = open_image(name);
    if (f == nullptr) return PCX_CANNOT_OPEN;

    uint8_t header[HEADER_SIZE];
    size_t got = std::fread(header, 1, sizeof header, f);
    std::memset(header + got, PAST_END, sizeof header - got);
    int32_t width = int32_t{static_cast<int16_t>(get16(header + 8))} -
                    static_cast<int16_t>(get16(header + 4)) + 1;
    int32_t height = int32_t{static_cast<int16_t>(get16(header + 10))} -
                     static_cast<int16_t>(get16(header + 6)) + 1;
    if (width < 1 || height < 1 || width > PCX_MAX_SIDE || height > PCX_MAX_SIDE) {
        std::fclose(f);
        return PCX_BAD_WINDOW;
    }
    uint8_t* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height];
    if (pixels == nullptr) {
        std::fclose(f);
        return PCX_NO_MEMORY;
    }

    // Lines stored longer than the image (odd widths padded to even) are honoured; a shorter
    // or zero bytes-per-line leaves every line exactly `width` long.
    int32_t bytes_per_line = get16(header + 66);
    int32_t stored = bytes_per_line > width ? bytes_per_line : width;
    CodeStream in{f};
    decode(in, height, width, stored,
           [&](int32_t r) { return pixels + static_cast<size_t>(r) * width; });

    delete[] pcx_image.pixels;
    pcx_image.pixels = pixels;
    pcx_image.width = width;
    pcx_image.height = height;

    uint8_t palette[PALETTE_SIZE];
    if (with_palette == 1 && read_palette(f, palette)) {
        set_palette_8bit(palette);
        std::memcpy(current_palette, palette, PALETTE_SIZE);
    }
    std::fclose(f);
    return PCX_LOADED;
}

int load_pcx_backdrop(const char* name, int with_palette) {
    std::FILE* f = open_image(name);
    if (f == nullptr) return PCX_CANNOT_OPEN;
    if (screen.backdrop == nullptr || screen.rows == nullptr || screen.width < BACKDROP_WIDTH ||
        screen.height < BACKDROP_HEIGHT) {
        std::fclose(f);
        return PCX_NO_DISPLAY;
    }

    // The header is skipped unread: the image is 320 × 200 whatever it says.
    CodeStream in{f};
    if (std::fseek(f, HEADER_SIZE, SEEK_SET) != 0) in.ended = true;
    decode(in, BACKDROP_HEIGHT, BACKDROP_WIDTH, BACKDROP_WIDTH,
           [](int32_t r) { return screen.backdrop + screen.rows[r]; });

    uint8_t palette[PALETTE_SIZE];
    if (with_palette == 1 && read_palette(f, palette)) set_palette_8bit(palette);
    std::fclose(f);
    return PCX_LOADED;
}

void show_image_centred() {
    int32_t dx = screen.width - pcx_image.width;
    int32_t dy = screen.height - pcx_image.height;
    pcx_image.off_x = (dx < 0 ? -dx : dx) >> 1;
    pcx_image.off_y = (dy < 0 ? -dy : dy) >> 1;
    draw_image();
}

void draw_image() {
    if (pcx_image.pixels == nullptr || screen.back == nullptr || screen.rows == nullptr) return;
    // Offsets are the caller's to set; a part above or left of the screen is cut off too.
    int64_t x = pcx_image.off_x, y = pcx_image.off_y;
    int64_t skip_x = x < 0 ? -x : 0, skip_y = y < 0 ? -y : 0;
    x += skip_x;
    y += skip_y;
    int64_t rows = pcx_image.height - skip_y, cols = pcx_image.width - skip_x;
    if (rows > screen.height - y) rows = screen.height - y;
    if (cols > screen.width - x) cols = screen.width - x;
    if (rows <= 0 || cols <= 0) return;
    for (int64_t i = 0; i < rows; ++i)
        std::memcpy(screen.back + screen.rows[y + i] + x,
                    pcx_image.pixels + (skip_y + i) * pcx_image.width + skip_x,
                    static_cast<size_t>(cols));
}

void pcx_release() {
    delete[] pcx_image.pixels;
    pcx_image = PcxImage{};
}

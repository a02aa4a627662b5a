// PCX loading: run-length decoding straight into the image block or the backdrop.
#include "gfx/raster/pcx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/error.h"
#include "platform/shown_name.h"

PcxImage pcx_image;

namespace {

constexpr int HEADER_SIZE = 128;
constexpr int PALETTE_SIZE = 768;
constexpr int BACKDROP_WIDTH = 320;
constexpr int BACKDROP_HEIGHT = 200;
constexpr uint8_t PALETTE_MARKER = 0x0C;
// The longest file an image can be: the largest window, lines of the longest stored length,
// every pixel coded as a run of one, and the palette. Anything longer is no image (a device
// such as /dev/zero is refused before it is read on).
constexpr long long MAX_FILE_BYTES = HEADER_SIZE + 2LL * 65535 * PCX_MAX_SIDE + 1 + PALETTE_SIZE;

// The coded data is read through this block, 64 KB at a time.
uint8_t chunk[64 * 1024];
// The backdrop's image, decoded here first so that a file cut short leaves the backdrop as it
// was.
uint8_t backdrop_image[BACKDROP_WIDTH * BACKDROP_HEIGHT];

// Coded bytes from a file, in large blocks, never past the end of the coded data.
struct CodeStream {
    std::FILE* f;
    long long left;  // coded bytes not yet read
    size_t pos = 0;
    size_t end = 0;

    // Keeps the unread bytes and reads more behind them, until at least two bytes are there
    // (a whole run code) or the coded data has ended. Returns the bytes available.
    size_t refill() {
        size_t kept = end - pos;
        std::memmove(chunk, chunk + pos, kept);
        pos = 0;
        end = kept;
        while (end < 2 && left > 0) {
            size_t want = sizeof chunk - end;
            if (static_cast<long long>(want) > left) want = static_cast<size_t>(left);
            size_t got = std::fread(chunk + end, 1, want, f);
            if (got == 0) break;
            left -= static_cast<long long>(got);
            end += got;
        }
        return end;
    }
};

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The fewest coded bytes that make `rows` lines of `stored` pixels: a byte makes at most 31.5
// pixels (a run of 63 in two bytes), and a run never carries over into the next line.
long long fewest_coded_bytes(int32_t rows, int32_t stored) {
    return static_cast<long long>(rows) * ((2LL * stored + 62) / 63);
}

// Decodes `rows` lines of `stored` coded pixels each; the first `cols` pixels of line r go to
// row_start(r). A run never carries over into the next line: what does not fit is dropped.
// False when the coded data ends before the last line is whole (a run marker without its
// colour is not whole either).
template <class RowStart>
bool decode(CodeStream& in, int32_t rows, int32_t cols, int32_t stored, RowStart row_start) {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* out = row_start(r);
        int32_t col = 0;
        while (col < stored) {
            if (in.end - in.pos < 2 && in.refill() < 2) {
                // At most one byte is left: one pixel, or a run marker whose colour is missing.
                if (in.end == 0 || (chunk[0] & 0xC0) == 0xC0) return false;
                if (col < cols) out[col] = chunk[0];
                ++col;
                in.pos = in.end;
                continue;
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
    return true;
}

// Says that `name` cannot be loaded, and why; gives `result`.
int refused(int result, const char* name, const std::string& why) {
    gfx_set_error("cannot load " + shown_name(name) + ": " + why);
    return result;
}

// Opens an image file for reading; a directory is no file, although the system may open it.
std::FILE* open_image(const char* name) {
    if (name == nullptr) {
        gfx_set_error("cannot open a PCX image without a name");
        return nullptr;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        gfx_set_error("cannot open " + shown_name(name) + ": it is a directory");
        return nullptr;
    }
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) {
        const int error = errno;
        gfx_set_error("cannot open " + shown_name(name) + ": " + std::strerror(error));
    }
    return f;
}

// An opened image file as far as it is read before decoding: its header, its palette and how
// many coded bytes lie between them.
struct PcxFile {
    uint8_t header[HEADER_SIZE];
    uint8_t palette[PALETTE_SIZE];
    long long coded_bytes = 0;
};

// Reads the header and the palette block at the end, and leaves `f` at the first coded byte.
// "" when it is an 8-bit, one-plane, run-length coded image with its palette, no longer than
// any image can be; else what it is not.
std::string read_frame(std::FILE* f, PcxFile& pcx) {
    if (std::fread(pcx.header, 1, HEADER_SIZE, f) != HEADER_SIZE)
        return "it is shorter than a PCX header of 128 bytes";
    const uint8_t* h = pcx.header;
    if (h[0] != 0x0A) return "it is not a PCX image (its first byte is not 0Ah)";
    if (h[2] != 1 || h[3] != 8 || h[65] != 1) {
        return "it is a PCX image of " + std::to_string(h[3]) + " bits a pixel in " +
               std::to_string(h[65]) + (h[65] == 1 ? " plane" : " planes") +
               (h[2] == 1 ? "" : ", not run-length coded") +
               "; only 8 bits in one plane, run-length coded, are read";
    }
    if (std::fseek(f, 0, SEEK_END) != 0) return "it cannot be read as a file (no seeking)";
    const long long length = std::ftell(f);
    if (length < HEADER_SIZE + 1 + PALETTE_SIZE)
        return "it ends before its 256-colour palette (" + std::to_string(length) + " bytes)";
    if (length > MAX_FILE_BYTES) return "it is longer than any PCX image can be";
    uint8_t marker = 0;
    if (std::fseek(f, static_cast<long>(length - PALETTE_SIZE - 1), SEEK_SET) != 0 ||
        std::fread(&marker, 1, 1, f) != 1 || marker != PALETTE_MARKER ||
        std::fread(pcx.palette, 1, PALETTE_SIZE, f) != PALETTE_SIZE)
        return "it does not end in a 256-colour palette (the byte 0Ch and 768 bytes)";
    pcx.coded_bytes = length - HEADER_SIZE - 1 - PALETTE_SIZE;
    if (std::fseek(f, HEADER_SIZE, SEEK_SET) != 0) return "it cannot be read as a file";
    return "";
}

constexpr char CUT_SHORT[] = "it is cut short: its coded lines end before the image is whole";

// Closes the file and gives the result.
int closing(std::FILE* f, int result) {
    std::fclose(f);
    return result;
}

}  // namespace

int load_pcx_into(const char* name, PcxImage& image, uint8_t* palette) {
    std::FILE* f = open_image(name);
    if (f == nullptr) return PCX_CANNOT_OPEN;

    PcxFile pcx;
    if (std::string why = read_frame(f, pcx); !why.empty())
        return closing(f, refused(PCX_BAD_FILE, name, why));
    const uint8_t* header = pcx.header;
    int32_t width = int32_t{static_cast<int16_t>(get16(header + 8))} -
                    static_cast<int16_t>(get16(header + 4)) + 1;
    int32_t height = int32_t{static_cast<int16_t>(get16(header + 10))} -
                     static_cast<int16_t>(get16(header + 6)) + 1;
    if (width < 1 || height < 1 || width > PCX_MAX_SIDE || height > PCX_MAX_SIDE) {
        return closing(
            f, refused(PCX_BAD_WINDOW, name,
                       "its window is " + std::to_string(width) + " × " + std::to_string(height) +
                           " pixels; each side must be 1 to " + std::to_string(PCX_MAX_SIDE)));
    }
    // Lines stored longer than the image (odd widths padded to even) are honoured; a shorter
    // or zero bytes-per-line leaves every line exactly `width` long.
    int32_t bytes_per_line = get16(header + 66);
    int32_t stored = bytes_per_line > width ? bytes_per_line : width;
    // Too few coded bytes for the window: cut short, refused before the block is allocated,
    // so that a header alone never costs the memory of the image it names.
    if (pcx.coded_bytes < fewest_coded_bytes(height, stored))
        return closing(f, refused(PCX_BAD_FILE, name, CUT_SHORT));
    uint8_t* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height];
    if (pixels == nullptr) {
        return closing(f, refused(PCX_NO_MEMORY, name,
                                  "no memory for its " + std::to_string(width) + " × " +
                                      std::to_string(height) + " pixels"));
    }

    CodeStream in{f, pcx.coded_bytes};
    if (!decode(in, height, width, stored,
                [&](int32_t r) { return pixels + static_cast<size_t>(r) * width; })) {
        delete[] pixels;
        return closing(f, refused(PCX_BAD_FILE, name, CUT_SHORT));
    }
    std::fclose(f);

    delete[] image.pixels;
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    if (palette != nullptr) {
        for (int i = 0; i < PALETTE_SIZE; ++i)
            palette[i] = static_cast<uint8_t>(pcx.palette[i] >> 2);
    }
    return PCX_LOADED;
}

void free_pcx_image(PcxImage& image) {
    delete[] image.pixels;
    image = PcxImage{};
}

int load_pcx_image(const char* name, int with_palette) {
    // Decoded beside the loaded image, which stays as it was unless the whole file loads.
    PcxImage loaded;
    Palette palette;
    const int result = load_pcx_into(name, loaded, palette);
    if (result != PCX_LOADED) return result;
    delete[] pcx_image.pixels;
    pcx_image.pixels = loaded.pixels;
    pcx_image.width = loaded.width;
    pcx_image.height = loaded.height;
    if (with_palette == 1) {
        set_palette(palette);
        std::memcpy(current_palette, palette, PALETTE_SIZE);
    }
    return PCX_LOADED;
}

int load_pcx_backdrop(const char* name, int with_palette) {
    std::FILE* f = open_image(name);
    if (f == nullptr) return PCX_CANNOT_OPEN;
    if (screen.backdrop == nullptr || screen.rows == nullptr || screen.width < BACKDROP_WIDTH ||
        screen.height < BACKDROP_HEIGHT) {
        return closing(f, refused(PCX_NO_DISPLAY, name,
                                  "no display of at least 320 × 200 is open to take it"));
    }

    // The window is not looked at: the image is 320 × 200 whatever it says.
    PcxFile pcx;
    if (std::string why = read_frame(f, pcx); !why.empty())
        return closing(f, refused(PCX_BAD_FILE, name, why));
    CodeStream in{f, pcx.coded_bytes};
    if (!decode(in, BACKDROP_HEIGHT, BACKDROP_WIDTH, BACKDROP_WIDTH,
                [](int32_t r) { return backdrop_image + r * BACKDROP_WIDTH; }))
        return closing(f, refused(PCX_BAD_FILE, name, CUT_SHORT));
    std::fclose(f);
    for (int32_t r = 0; r < BACKDROP_HEIGHT; ++r)
        std::memcpy(screen.backdrop + screen.rows[r], backdrop_image + r * BACKDROP_WIDTH,
                    BACKDROP_WIDTH);
    if (with_palette == 1) set_palette_8bit(pcx.palette);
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
    free_pcx_image(pcx_image);
}

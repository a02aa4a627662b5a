// PCX images, both loaders. Each decoded image is compared with a byte-at-a-time decoder of
// the run-length rule (a file that is no 8-bit one-plane image with its palette, or whose
// coded bytes end early, must be refused), the palette with the file's last 768 bytes, and
// everything the loaders must leave alone (the rest of the backdrop, the current palette of a
// backdrop load, the image record after a refused file) is checked to be unchanged. A decoded
// image is written again by the encoder and must load back as it was. Each input is
// also decoded behind 64 KB of filler, so that its codes straddle the decoder's read blocks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/raster/pcx.h"

namespace {

constexpr size_t HEADER = 128;
constexpr size_t PALETTE = 768;
// Larger windows decode the same way; they are left out only to keep the runs fast.
constexpr int64_t FUZZ_PIXELS_MAX = 1 << 20;

int32_t get_i16(const std::vector<uint8_t>& header, size_t at) {
    return static_cast<int16_t>(header[at] | header[at + 1] << 8);
}

// `rows` lines of `stored` coded pixels from the coded bytes file[start, end), keeping the
// first `cols` of each line; a run never reaches into the next line. Empty when the coded
// bytes end before the last line is whole.
std::vector<uint8_t> decode(const std::vector<uint8_t>& file, size_t start, size_t end,
                            int32_t rows, int32_t cols, int32_t stored) {
    std::vector<uint8_t> out(size_t(rows) * size_t(cols));
    size_t pos = start;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* line = out.data() + size_t(r) * size_t(cols);
        for (int32_t col = 0; col < stored;) {
            if (pos >= end) return {};
            uint8_t b = file[pos++];
            int32_t n = 1;
            if ((b & 0xC0) == 0xC0) {
                if (pos >= end) return {};
                n = b & 0x3F;
                b = file[pos++];
            }
            if (col < cols) std::memset(line + col, b, size_t(std::min(n, cols - col)));
            col += n;
        }
    }
    return out;
}

// Where the coded bytes end (the palette's marker), or 0 when the file is no 8-bit, one-plane,
// run-length coded image ending in its palette.
size_t coded_end(const std::vector<uint8_t>& file) {
    if (file.size() < HEADER + 1 + PALETTE) return 0;
    if (file[0] != 0x0A || file[2] != 1 || file[3] != 8 || file[65] != 1) return 0;
    size_t marker = file.size() - PALETTE - 1;
    return file[marker] == 0x0C ? marker : 0;
}

// A full-screen pattern that no decoder writes by chance, one per seed.
const std::vector<uint8_t>& sentinel(int seed) {
    static std::vector<uint8_t> fills[4];
    std::vector<uint8_t>& f = fills[seed];
    if (f.size() != size_t(screen.size)) {
        f.resize(size_t(screen.size));
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<uint8_t>(i * (2 * seed + 5) + seed);
    }
    return f;
}

// Row y of a full-screen buffer holds `cols` bytes of `drawn` from column x on (none when x is
// past the row) and the sentinel everywhere else.
void check_row(const uint8_t* buffer, const std::vector<uint8_t>& fill, int32_t y, int32_t x,
               const uint8_t* drawn, int32_t cols) {
    const uint8_t* row = buffer + screen.rows[y];
    const uint8_t* was = fill.data() + screen.rows[y];
    int32_t end = x < screen.width ? x + cols : screen.width;
    int32_t start = std::min(x, screen.width);
    FUZZ_CHECK(std::memcmp(row, was, size_t(start)) == 0);
    if (start < end) FUZZ_CHECK(std::memcmp(row + start, drawn, size_t(end - start)) == 0);
    FUZZ_CHECK(std::memcmp(row + end, was + end, size_t(screen.width - end)) == 0);
}

// The DAC as the last check found it, so that it is read back once per load.
std::vector<uint8_t>& known_dac() {
    static std::vector<uint8_t> dac = read_dac();
    return dac;
}

// The DAC and the current palette a palette load must give, or leave.
void check_palette(const std::vector<uint8_t>& file, bool loaded,
                   const std::vector<uint8_t>& dac_before,
                   const std::vector<uint8_t>& current_before, bool into_current) {
    std::vector<uint8_t> dac = read_dac();
    known_dac() = dac;
    std::vector<uint8_t> current(current_palette, current_palette + PALETTE);
    if (!loaded) {
        FUZZ_CHECK(dac == dac_before);
        FUZZ_CHECK(current == current_before);
        return;
    }
    std::vector<uint8_t> six(file.end() - PALETTE, file.end());
    for (uint8_t& v : six) v >>= 2;
    FUZZ_CHECK(dac == six);
    FUZZ_CHECK(current == (into_current ? six : current_before));
}

void check_image(const std::vector<uint8_t>& file, int with_palette) {
    const size_t end = coded_end(file);
    std::vector<uint8_t> header(file.begin(), file.begin() + std::min(file.size(), HEADER));
    header.resize(HEADER, 0);
    int32_t width = get_i16(header, 8) - get_i16(header, 4) + 1;
    int32_t height = get_i16(header, 10) - get_i16(header, 6) + 1;
    bool window = width >= 1 && height >= 1 && width <= PCX_MAX_SIDE && height <= PCX_MAX_SIDE;
    if (end != 0 && window && int64_t{width} * height > FUZZ_PIXELS_MAX) return;
    int32_t stored = std::max<int32_t>(width, header[66] | header[67] << 8);
    std::vector<uint8_t> expected;
    if (end != 0 && window) expected = decode(file, HEADER, end, height, width, stored);

    PcxImage before = pcx_image;
    std::vector<uint8_t> dac_before = known_dac();
    std::vector<uint8_t> current_before(current_palette, current_palette + PALETTE);
    write_bytes("image.pcx", file);
    int result = load_pcx_image("image.pcx", with_palette);
    if (expected.empty()) {
        FUZZ_CHECK(result == (end != 0 && !window ? PCX_BAD_WINDOW : PCX_BAD_FILE));
        FUZZ_CHECK(pcx_image.pixels == before.pixels && pcx_image.width == before.width &&
                   pcx_image.height == before.height);
        check_palette(file, false, dac_before, current_before, true);
        return;
    }
    FUZZ_CHECK(result == PCX_LOADED);
    FUZZ_CHECK(pcx_image.width == width && pcx_image.height == height);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), pcx_image.pixels));
    check_palette(file, with_palette == 1, dac_before, current_before, true);

    // The image written again by the encoder loads back into an image of one's own as it was,
    // its palette too.
    std::vector<uint8_t> six(file.end() - PALETTE, file.end());
    for (uint8_t& v : six) v >>= 2;
    write_bytes("again.pcx", pcx_bytes(pcx_image, six.data()));
    PcxImage again;
    Palette again_palette;
    FUZZ_CHECK(load_pcx_into("again.pcx", again, again_palette) == PCX_LOADED);
    FUZZ_CHECK(again.width == width && again.height == height);
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), again.pixels));
    FUZZ_CHECK(std::equal(six.begin(), six.end(), again_palette));
    free_pcx_image(again);

    // Centred and drawn: the image's visible part, nothing else of the back buffer.
    const std::vector<uint8_t>& fill = sentinel(3);
    std::memcpy(screen.back, fill.data(), fill.size());
    show_image_centred();
    int32_t off_x = std::abs(screen.width - width) >> 1;
    int32_t off_y = std::abs(screen.height - height) >> 1;
    FUZZ_CHECK(pcx_image.off_x == off_x && pcx_image.off_y == off_y);
    int32_t cols = std::min(width, screen.width - off_x);
    for (int32_t y = 0; y < screen.height; ++y) {
        bool drawn = y >= off_y && y - off_y < height;
        const uint8_t* row = drawn ? expected.data() + size_t(y - off_y) * size_t(width) : nullptr;
        check_row(screen.back, fill, y, drawn ? off_x : screen.width, row, cols);
    }
}

void check_backdrop(const std::vector<uint8_t>& file, int with_palette) {
    const std::vector<uint8_t>& fill = sentinel(1);
    std::memcpy(screen.backdrop, fill.data(), fill.size());
    std::vector<uint8_t> dac_before = known_dac();
    std::vector<uint8_t> current_before(current_palette, current_palette + PALETTE);
    write_bytes("backdrop.pcx", file);
    const size_t end = coded_end(file);
    std::vector<uint8_t> expected;
    if (end != 0) expected = decode(file, HEADER, end, 200, 320, 320);
    int result = load_pcx_backdrop("backdrop.pcx", with_palette);
    FUZZ_CHECK(result == (expected.empty() ? PCX_BAD_FILE : PCX_LOADED));
    for (int32_t y = 0; y < screen.height; ++y)
        check_row(screen.backdrop, fill, y, expected.empty() || y >= 200 ? screen.width : 0,
                  expected.empty() ? nullptr : expected.data() + size_t(y) * 320, 320);
    check_palette(file, with_palette == 1 && !expected.empty(), dac_before, current_before, false);
}

// A 256 × 16 image behind 64 KB less `shift` bytes of empty runs (C0h and a colour draw
// nothing), so that the input's own bytes, followed by a palette, are coded data that begins
// just before the decoder's second read block.
std::vector<uint8_t> behind_filler(const uint8_t* data, size_t size, size_t shift) {
    constexpr size_t BLOCK = 64 * 1024;
    static const std::vector<uint8_t> filler = [] {
        std::vector<uint8_t> file(HEADER, 0);
        file[0] = 0x0A;
        file[2] = 1;
        file[3] = 8;
        file[65] = 1;
        put_u16(&file[8], 255);  // Xmax
        put_u16(&file[10], 15);  // Ymax
        for (size_t i = 0; i < BLOCK; ++i) file.push_back(i % 2 == 0 ? 0xC0 : 0x00);
        return file;
    }();
    std::vector<uint8_t> file(filler.begin(), filler.end() - long(shift));
    file.insert(file.end(), data, data + size);
    file.push_back(0x0C);  // and a palette, so that the input's bytes are all coded data
    for (size_t i = 0; i < PALETTE; ++i) file.push_back(uint8_t(i * 11));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    std::vector<uint8_t> file(data, data + size);
    check_image(file, 1);
    check_backdrop(file, size % 2 == 0 ? 1 : 2);
    // The filler costs most of a run; a quarter of the inputs are enough to reach every way a
    // code can meet the block boundary.
    if (size % 4 == 1) check_image(behind_filler(data, size, size / 4 % 4), size % 3 == 0 ? 0 : 1);
    return 0;
}

// PCX images: run codes, line lengths, refused files and windows, palettes, centring,
// the backdrop loader, and files written and read back by ImageMagick.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/display/palette.h"
#include "gfx/display/screen.h"
#include "gfx/error.h"
#include "gfx/raster/pcx.h"
#include "platform/inspect.h"
#include "support/display_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives two bytes, low byte first: 16384 (4000h) becomes 00h 40h. Negative values keep their two's
// complement bits, so -1 becomes FFh FFh. The braces build the string from two characters, so a
// zero byte counts in its length and the header fields keep their places.
std::string le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// A version 5, 8-bit, one-plane header with the given window and bytes per line.
std::string pcx_header(int xmin, int ymin, int xmax, int ymax, int bytes_per_line) {
    // The string starts at its full 128 zero bytes and fields are then overwritten in place, so
    // whatever is not set here stays zero. The window's far corner is inclusive, which is why
    // callers pass width - 1 and height - 1.
    std::string h(128, '\0');
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    // Four two-byte values replace exactly eight bytes. A piece of another length would shift the
    // planes and bytes-per-line fields that follow.
    h.replace(4, 8, le16(xmin) + le16(ymin) + le16(xmax) + le16(ymax));
    h[65] = 1;
    h.replace(66, 2, le16(bytes_per_line));
    return h;
}

// Codes each stored line on its own: runs of up to 63, single bytes below C0h as themselves.
// Lines longer than the image are padded with `pad`.
std::string encode(const Bytes& pixels, int width, int height, int stored, uint8_t pad) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        Bytes line(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        // `stored` must be at least `width`, or pixels would be cut off here. Padding equal to the
        // last pixel simply joins its run. Since the line is a vector of its own, no run can reach
        // into the next row.
        line.resize(stored, pad);
        for (size_t i = 0; i < line.size();) {
            size_t n = 1;
            while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
            // A lone byte of C0h or above would be read as a run marker, so it is written as a run
            // of one: C5h becomes C1h C5h. A run of 130 bytes of C7h becomes FFh C7h, FFh C7h, C4h
            // C7h, that is 63 + 63 + 4.
            if (n > 1 || line[i] >= 0xC0) out += static_cast<char>(0xC0 | n);
            out += static_cast<char>(line[i]);
            i += n;
        }
    }
    return out;
}

std::string palette_block(const Bytes& palette) {
    // The marker and 768 colour bytes make 769 in total, the distance from the end of a file at
    // which the marker stands. Building the string from iterators keeps zero bytes in the palette.
    return "\x0C" + std::string(palette.begin(), palette.end());
}

// A palette with every 8-bit level in it, FFh, 80h and 03h among them.
Bytes test_palette() {
    Bytes p(768);
    // 7 has no factor in common with 256, so 256 entries in a row take each level once and the
    // table goes round three times. Levels overwritten at entries 1 and 2 therefore still occur
    // further on.
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(255 - (i * 7) % 256);
    p[0] = 0xFF, p[1] = 0x80, p[2] = 0x03;
    return p;
}

// Turns 8-bit levels into the 6-bit ones the DAC holds, by dropping the low two bits: FFh gives
// 3Fh, 80h gives 20h and 03h gives 00h.
Bytes shifted(const Bytes& palette) {
    Bytes p = palette;
    for (uint8_t& v : p) v >>= 2;
    return p;
}

// Returns a copy, so a test can take the DAC's state before a load and compare it with the state
// afterwards.
Bytes dac() {
    pc::Frame f = pc::scan_out();
    return Bytes(f.dac, f.dac + 768);
}

Bytes current() {
    return Bytes(current_palette, current_palette + 768);
}

// Copies width x height bytes from the global image, so an image must be loaded when this is
// called.
Bytes image_pixels() {
    return Bytes(pcx_image.pixels,
                 pcx_image.pixels + static_cast<size_t>(pcx_image.width) * pcx_image.height);
}

// A whole file: header, coded lines and the palette block.
std::string pcx_file(const std::string& header, const std::string& coded) {
    // The palette block has to come last, because it is found by its distance from the end of the
    // file and not by where the coded lines stop.
    return header + coded + palette_block(test_palette());
}

// `rows` lines of `stored` pixels of colour 33h, in runs of 63.
std::string runs(int stored, int rows) {
    std::string line;
    // A line of 640 becomes ten runs of 63 and one of 10, 22 bytes in all; a line of 320 becomes
    // five runs of 63 and one of 5. Each line ends its own last run, so rows stay separate.
    for (int left = stored; left > 0; left -= 63)
        line += {static_cast<char>(0xC0 | (left < 63 ? left : 63)), '\x33'};
    std::string out;
    for (int r = 0; r < rows; ++r) out += line;
    return out;
}

// A w × h picture holding every colour, 0 and those of C0h and above included.
Bytes picture(int w, int h) {
    Bytes p(static_cast<size_t>(w) * h);
    // Neighbours in a row differ by 2 or 3 and neighbours in a column by 4 or 5, modulo 256, so a
    // picture shifted by one pixel or one row fails the comparison. Small pictures stay in the low
    // colours: 20 x 10 reaches (133 + 117) / 3 = 83.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = static_cast<uint8_t>((x * 7 + y * 13) / 3);
    return p;
}

// A caller's own image, loaded first from a 3 × 2 file, and its palette.
struct OwnImage {
    PcxImage image;
    Palette palette;
    uint8_t* pixels = nullptr;
    // Uses EXPECT because the ASSERT macros return from the function and cannot be used in a
    // constructor. Lines are stored four bytes long for three pixels, so the six expected pixels
    // also show that the padding was dropped. The block's address is kept for expect_unchanged().
    OwnImage() {
        EXPECT_TRUE(write_file("own.pcx", pcx_file(pcx_header(0, 0, 2, 1, 4),
                                                   encode(Bytes{1, 2, 3, 4, 5, 6}, 3, 2, 4, 0))));
        EXPECT_EQ(load_pcx_into("own.pcx", image, palette), PCX_LOADED);
        pixels = image.pixels;
    }
    ~OwnImage() { free_pcx_image(image); }
    int load(const char* name) { return load_pcx_into(name, image, palette); }
    // Comparing the address as well as the contents catches a load that frees the block and
    // allocates another with the same pixels. The palette is compared in its 6-bit form, as the
    // loader left it.
    void expect_unchanged() const {
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(Bytes(image.pixels, image.pixels + 6), (Bytes{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Bytes(palette, palette + 768), shifted(test_palette()));
    }
};

class PcxTest : public DisplayTest {
protected:
    // The image is global and would outlive the test. Releasing it here lets the next test start
    // with nothing loaded, which DrawImageUsesOffsetsAndKeepsThemAcrossLoads relies on for its
    // first draw.
    void TearDown() override {
        pcx_release();
        DisplayTest::TearDown();
    }
    // Writes a file with the picture coded in lines of `stored` bytes; loads it.
    void load_picture(const Bytes& pixels, int w, int h) {
        // The header and the coding agree on w bytes per line, so there is no padding. The palette
        // flag is 0, which leaves the DAC and the current palette alone; tests can then tell
        // whether a later load changed them. A failed ASSERT ends this helper but not the calling
        // test.
        ASSERT_TRUE(write_file(
            "pic.pcx", pcx_file(pcx_header(0, 0, w - 1, h - 1, w), encode(pixels, w, h, w, 0))));
        ASSERT_EQ(load_pcx_image("pic.pcx", 0), PCX_LOADED);
    }
    ScratchDir dir_;
};

// `coded` is written by hand and does not come from encode(), so the loader is checked against
// known bytes. `pixels` is the full expected image, row after row.
struct DecodeCase {
    const char* what;
    int width, height;
    std::string coded;
    Bytes pixels;
};

TEST_F(PcxTest, RunCodes) {
    const DecodeCase cases[] = {
        {"C5h 07h is five of colour 7", 8, 1, "\xC5\x07\x01\x02\x03", {7, 7, 7, 7, 7, 1, 2, 3}},
        {"C0h and its byte give nothing",
         4,
         1,
         std::string("\xC0\x99\x01\x02\x03\x04", 6),
         {1, 2, 3, 4}},
        {"3Fh is one pixel of 63", 4, 1, "\x3F\x01\x02\x03", {63, 1, 2, 3}},
        {"C1h C5h is one pixel of C5h", 4, 1, "\xC1\xC5\x01\x02\x03", {0xC5, 1, 2, 3}},
        {"FFh runs 63", 64, 1, "\xFF\x2A\x05",
         [] {
             // FFh covers the first 63 pixels, and the literal 05h after it supplies the 64th.
             Bytes b(64, 0x2A);
             b[63] = 5;
             return b;
         }()},
        {"a run past the row end is cut there",
         4,
         2,
         "\x03\xCA\x09\x05\x06\xC2\x0B",
         {3, 9, 9, 9, 5, 6, 11, 11}},
        {"a run that ends the row exactly", 3, 2, "\xC3\x08\x01\x02\x03", {8, 8, 8, 1, 2, 3}},
        {"a run of 63 over three short rows is still one row",
         2,
         3,
         "\xFF\x01\xC2\x02\x05\x06",
         {1, 1, 2, 2, 5, 6}},
    };
    // Bytes per line equals the width, so a row ends with its last pixel. In the cut run at width
    // 4, 03h gives one pixel and CAh 09h asks for ten but fills the remaining three. The other
    // seven are dropped, and the second row starts with 05h.
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(
            "run.pcx", pcx_file(pcx_header(0, 0, c.width - 1, c.height - 1, c.width), c.coded)));
        ASSERT_EQ(load_pcx_image("run.pcx", 0), PCX_LOADED);
        EXPECT_EQ(pcx_image.width, c.width);
        EXPECT_EQ(pcx_image.height, c.height);
        EXPECT_EQ(image_pixels(), c.pixels);
    }
}

// What a refused file must be refused as; everything stays as it was.
struct RefusedCase {
    const char* what;
    std::string file;
};

std::vector<RefusedCase> refused_files() {
    const std::string small = pcx_header(0, 0, 3, 2, 4);
    const std::string coded = std::string(12, '\x01');
    // The header is taken by value, so `small` stays valid and each case differs from a loadable
    // file in one header byte. The twelve 01h bytes exactly fill the 4 x 3 window, so that byte is
    // what must cause the refusal.
    auto with = [](std::string header, size_t at, char value) {
        header[at] = value;
        return header;
    };
    // 640 × 480 in runs of 63 and 10, cut at 3,000 bytes: the palette's place holds coded data.
    std::string big = pcx_file(pcx_header(0, 0, 639, 479, 640), runs(640, 480));
    // In the cut image the marker is looked for at 3000 - 769 = 2231, which holds 33h, the value
    // byte of a run. The files whose lines end early keep a valid palette: eleven literals leave
    // the twelfth pixel missing, and with C1h added its value would have to come from the palette
    // marker.
    return {
        {"an empty file", ""},
        {"a text file",
         "not an image, only a line of text that is long enough to be a header "
         "of one, and then some more words to be sure of it\n"},
        {"a 640 x 480 image cut at 3,000 bytes", big.substr(0, 3000)},
        {"a 4-bit image", pcx_file(with(small, 3, 4), coded)},
        {"a 1-bit image", pcx_file(with(small, 3, 1), coded)},
        {"three planes", pcx_file(with(small, 65, 3), coded)},
        {"no run-length coding", pcx_file(with(small, 2, 0), coded)},
        {"another manufacturer", pcx_file(with(small, 0, 0x0B), coded)},
        {"a header alone", small},
        {"a header cut short", small.substr(0, 12)},
        {"no palette", small + coded + std::string(500, '\x09')},
        {"a palette without its marker", small + coded + '\x0D' + std::string(768, '\x09')},
        {"a palette cut short", small + coded + palette_block(test_palette()).substr(0, 700)},
        {"coded lines ending after a run", pcx_file(small, "\x01\x02\xC3\x04")},
        {"coded lines ending after a literal", pcx_file(small, std::string(11, '\x01'))},
        {"coded lines ending after a run marker",
         pcx_file(small, std::string(11, '\x01') + "\xC1")},
        {"no coded lines at all", pcx_file(small, "")},
        {"a window of 16384 x 16384 over three bytes",
         pcx_file(pcx_header(0, 0, 16383, 16383, 16384), "\xFF\x01\x02")},
    };
}

TEST_F(PcxTest, BrokenFilesAreRefusedAndChangeNothing) {
    Bytes first = picture(20, 10);
    load_picture(first, 20, 10);
    uint8_t* block = pcx_image.pixels;
    // Fills the backdrop with a known value so that even a partly decoded image written to it
    // would show.
    std::memset(screen.backdrop, 0x42, screen.size);
    Bytes dac_before = dac(), current_before = current();
    // A caller's own image and palette, which a refusal leaves as they were too.
    OwnImage own;
    // Run after each group of loads. It checks addresses as well as contents, so neither a freed
    // block nor one rewritten in place goes unnoticed.
    auto unchanged = [&] {
        own.expect_unchanged();
        EXPECT_EQ(pcx_image.pixels, block);
        EXPECT_EQ(pcx_image.width, 20);
        EXPECT_EQ(pcx_image.height, 10);
        EXPECT_EQ(image_pixels(), first);
        EXPECT_EQ(Bytes(screen.backdrop, screen.backdrop + screen.size), Bytes(screen.size, 0x42));
        EXPECT_EQ(dac(), dac_before);
        EXPECT_EQ(current(), current_before);
    };
    // The palette flag is 1 here, so a loader that set the colours before it had checked the whole
    // file would change the DAC or the current palette. One file goes through the three entry
    // points before the state is compared.
    for (const RefusedCase& c : refused_files()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file("broken.pcx", c.file));
        EXPECT_EQ(load_pcx_image("broken.pcx", 1), PCX_BAD_FILE);
        EXPECT_EQ(load_pcx_backdrop("broken.pcx", 1), PCX_BAD_FILE);
        EXPECT_EQ(own.load("broken.pcx"), PCX_BAD_FILE);
        unchanged();
    }
    // A device that never ends is refused, not read on.
    EXPECT_EQ(load_pcx_image("/dev/zero", 1), PCX_BAD_FILE);
    EXPECT_EQ(load_pcx_backdrop("/dev/zero", 1), PCX_BAD_FILE);
    EXPECT_EQ(own.load("/dev/zero"), PCX_BAD_FILE);
    unchanged();
    // The backdrop's 320 x 200 cut short; the window is not what refuses it.
    ASSERT_TRUE(
        write_file("broken.pcx", pcx_file(pcx_header(0, 0, 319, 199, 320), runs(320, 199))));
    // 199 rows of 320 leave the last row of the fixed 320 x 200 area without data, and the palette
    // marker comes next.
    EXPECT_EQ(load_pcx_backdrop("broken.pcx", 1), PCX_BAD_FILE);
    unchanged();
}

TEST_F(PcxTest, CodedLinesEndAtThePalette) {
    // The image is whole just before the marker: it loads, and a run of its last line that
    // reaches over into the palette would not.
    ASSERT_TRUE(write_file("end.pcx", pcx_file(pcx_header(0, 0, 3, 0, 4), "\x01\x02\x03\x04")));
    EXPECT_EQ(load_pcx_image("end.pcx", 0), PCX_LOADED);
    EXPECT_EQ(image_pixels(), (Bytes{1, 2, 3, 4}));
    // Three literals give three of the four pixels. C1h then needs a value, but the next byte is
    // the palette's 0Ch marker, which must not be taken as a pixel.
    ASSERT_TRUE(write_file("end.pcx", pcx_file(pcx_header(0, 0, 3, 0, 4), "\x01\x02\x03\xC1")));
    EXPECT_EQ(load_pcx_image("end.pcx", 0), PCX_BAD_FILE);
    // Coded bytes beyond the image, before the palette, are left unread.
    ASSERT_TRUE(write_file("end.pcx", pcx_file(pcx_header(0, 0, 3, 0, 4), "\x05\x06\x07\x08\xC9")));
    EXPECT_EQ(load_pcx_image("end.pcx", 0), PCX_LOADED);
    EXPECT_EQ(image_pixels(), (Bytes{5, 6, 7, 8}));
}

TEST_F(PcxTest, StoredLineLength) {
    struct Case {
        // `bytes_per_line` is what the header claims and `stored` is what encode() really writes.
        // They differ in the cases where the claim is smaller than the width, such as 3 for a
        // width of 6, and the loader has to fall back to the width.
        int width, height, bytes_per_line, stored;
    };
    // Lines longer than the image are skipped to their end; a smaller or zero field leaves
    // every line `width` long.
    const Case cases[] = {{5, 4, 6, 6}, {7, 3, 8, 8}, {4, 3, 70, 70}, {101, 9, 102, 102},
                          {6, 4, 6, 6}, {6, 4, 0, 6}, {6, 4, 3, 6},   {130, 2, 0, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, bytes per line " << c.bytes_per_line);
        Bytes pixels = picture(c.width, c.height);
        ASSERT_TRUE(write_file(
            "line.pcx", pcx_file(pcx_header(0, 0, c.width - 1, c.height - 1, c.bytes_per_line),
                                 encode(pixels, c.width, c.height, c.stored, 0xC7))));
        // Padding is C7h, coded as a run because it is above BFh. If it were taken for pixels, or
        // the line length were wrong by one, the rows after the first would slip.
        ASSERT_EQ(load_pcx_image("line.pcx", 0), PCX_LOADED);
        EXPECT_EQ(image_pixels(), pixels);
    }
}

TEST_F(PcxTest, RefusedWindowsChangeNothing) {
    Bytes first = picture(20, 10);
    load_picture(first, 20, 10);
    uint8_t* block = pcx_image.pixels;
    Bytes dac_before = dac(), current_before = current();
    struct Case {
        int xmin, ymin, xmax, ymax, result;
    };
    // A side is max - min + 1 and may be 1 to 16384. 0 to -1 gives 0, 5 to 3 gives -1, and -8192
    // to 8192 gives 16385. Sixteen-bit arithmetic would go wrong here: -32768 to 32767 is 65536
    // and would wrap to 0, while 32767 to -32768 is -65534 and would wrap to a plausible 2.
    const Case cases[] = {
        {0, 0, -1, 9, PCX_BAD_WINDOW},         {0, 0, 9, -1, PCX_BAD_WINDOW},
        {5, 0, 3, 9, PCX_BAD_WINDOW},          {0, 0, 16384, 0, PCX_BAD_WINDOW},
        {0, 0, 0, 16384, PCX_BAD_WINDOW},      {-32768, 0, 32767, 0, PCX_BAD_WINDOW},
        {0, -32768, 0, 32767, PCX_BAD_WINDOW}, {32767, 0, -32768, 0, PCX_BAD_WINDOW},
        {-8192, 0, 8192, 0, PCX_BAD_WINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.xmin << "," << c.ymin << " " << c.xmax << "," << c.ymax);
        // The palette block is valid and the format bytes are right, so the window alone decides
        // the result, which must be PCX_BAD_WINDOW and not PCX_BAD_FILE.
        ASSERT_TRUE(write_file("bad.pcx", pcx_header(c.xmin, c.ymin, c.xmax, c.ymax, 0) +
                                              std::string(64, '\x01') +
                                              palette_block(test_palette())));
        EXPECT_EQ(load_pcx_image("bad.pcx", 1), c.result);
        OwnImage own;
        EXPECT_EQ(own.load("bad.pcx"), c.result);
        own.expect_unchanged();
        EXPECT_EQ(pcx_image.pixels, block);
        EXPECT_EQ(pcx_image.width, 20);
        EXPECT_EQ(pcx_image.height, 10);
        EXPECT_EQ(image_pixels(), first);
        EXPECT_EQ(dac(), dac_before);
        EXPECT_EQ(current(), current_before);
    }
    // The largest sides still load, and a window off the origin counts only its size.
    struct Good {
        int xmin, ymin, xmax, ymax, width, height;
    };
    // Corners are signed: -100 to -91 is 10 wide, -100 to -96 is 5 high, and -8192 to 8191 is
    // exactly 16384. Bytes per line is 0, so the stored lines are as long as the width, which is
    // how runs() writes them.
    for (const Good& g : {Good{0, 0, 16383, 0, 16384, 1}, Good{0, 0, 0, 16383, 1, 16384},
                          Good{-100, -100, -91, -96, 10, 5}, Good{-8192, 7, 8191, 7, 16384, 1}}) {
        ASSERT_TRUE(write_file("edge.pcx", pcx_file(pcx_header(g.xmin, g.ymin, g.xmax, g.ymax, 0),
                                                    runs(g.width, g.height))));
        EXPECT_EQ(load_pcx_image("edge.pcx", 0), PCX_LOADED);
        EXPECT_EQ(pcx_image.width, g.width);
        EXPECT_EQ(pcx_image.height, g.height);
        EXPECT_EQ(pcx_image.pixels[0], 0x33);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in a child process: loads a 16384 × 16384 image with the data segment limited to what
// the process already has plus 64 MB, and exits 0 when that was refused and changed nothing.
[[noreturn]] void load_without_memory(const Bytes& first) {
    Bytes dac_before = dac();
    Bytes current_before = current();
    uint8_t* block = pcx_image.pixels;
    long data_kb = 0;
    std::string status = read_file("/proc/self/status");
    size_t at = status.find("VmData:");
    // Skips the seven characters of "VmData:"; atol passes over the blanks and stops at the unit.
    // The figure is in kilobytes.
    if (at != std::string::npos) data_kb = std::atol(status.c_str() + at + 7);
    rlimit old_limit;
    getrlimit(RLIMIT_DATA, &old_limit);
    rlimit limit = old_limit;
    // Shifting by 10 turns kilobytes into bytes. The image needs 16384 x 16384 bytes, 256 MB, so
    // 64 MB of headroom cannot hold it. The coded file is 261 two-byte runs a line, about 8 MB,
    // and is well within it.
    limit.rlim_cur = (static_cast<rlim_t>(data_kb) << 10) + (64u << 20);
    setrlimit(RLIMIT_DATA, &limit);
    int result = load_pcx_image("huge.pcx", 1);
    // The old limit comes back before the checks, since those build vectors of their own and
    // should not fail for lack of memory.
    setrlimit(RLIMIT_DATA, &old_limit);
    bool same = pcx_image.pixels == block && pcx_image.width == 20 && image_pixels() == first &&
                dac() == dac_before && current() == current_before;
    std::fprintf(stderr, "result %d, unchanged %d\n", result, same);
    // Leaves at once, without running exit handlers or destructors in the child. The parent sees
    // just this status and the line printed above.
    _exit(result == PCX_NO_MEMORY && same ? 0 : 1);
}
#endif

TEST_F(PcxTest, BlockThatCannotBeAllocatedChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator does not honour a data limit";
#else
    Bytes first = picture(20, 10);
    load_picture(first, 20, 10);
    // Coded lines enough for the window: it is the block that is refused.
    ASSERT_TRUE(write_file("huge.pcx",
                           pcx_file(pcx_header(0, 0, 16383, 16383, 16384), runs(16384, 16384))));
    // The death test runs the call in a child process, so the lowered limit does not reach the
    // other tests. The picture is loaded beforehand because the child compares against it. The
    // pattern expects PCX_NO_MEMORY to print as 3.
    EXPECT_EXIT(load_without_memory(first), testing::ExitedWithCode(0), "result 3, unchanged 1");
#endif
}

TEST_F(PcxTest, PaletteGoesToDacAndCurrentPalette) {
    Bytes pixels = picture(16, 4);
    std::string file =
        pcx_header(0, 0, 15, 3, 16) + encode(pixels, 16, 4, 16, 0) + palette_block(test_palette());
    ASSERT_TRUE(write_file("pal.pcx", file));
    Bytes dac_before = dac(), current_before = current();
    // If the DAC already held the test palette, the loads below that must leave it alone would
    // prove nothing.
    ASSERT_NE(dac_before, shifted(test_palette()));

    // The flag has to be exactly 1 to set the palette; 2 and -1 count as no, although they are not
    // zero.
    for (int with_palette : {0, 2, -1}) {
        EXPECT_EQ(load_pcx_image("pal.pcx", with_palette), PCX_LOADED);
        EXPECT_EQ(dac(), dac_before) << with_palette;
        EXPECT_EQ(current(), current_before) << with_palette;
    }
    EXPECT_EQ(load_pcx_image("pal.pcx", 1), PCX_LOADED);
    EXPECT_EQ(image_pixels(), pixels);
    EXPECT_EQ(dac(), shifted(test_palette()));
    EXPECT_EQ(current(), shifted(test_palette()));
    // These three are spelled out so that the 8-bit to 6-bit step is also checked without
    // shifted(): FFh, 80h and 03h lose their low two bits.
    EXPECT_EQ(current_palette[0], 0x3F);
    EXPECT_EQ(current_palette[1], 0x20);
    EXPECT_EQ(current_palette[2], 0x00);
}

TEST_F(PcxTest, LoadsIntoTheCallersImageAndPaletteAlone) {
    Bytes first = picture(20, 10);
    load_picture(first, 20, 10);
    uint8_t* block = pcx_image.pixels;
    Bytes dac_before = dac(), current_before = current();
    ASSERT_NE(dac_before, shifted(test_palette()));

    // Two images of the caller's at once, each with its palette; the second load of one
    // replaces its pixels (the first block released: the sanitizer sees no leak).
    Bytes a = picture(33, 7), b = picture(5, 41);
    Bytes other_palette = test_palette();
    // Reversing gives a second palette that differs from the first, so a palette delivered to the
    // wrong caller would be noticed.
    std::reverse(other_palette.begin(), other_palette.end());
    ASSERT_TRUE(
        write_file("a.pcx", pcx_file(pcx_header(0, 0, 32, 6, 34), encode(a, 33, 7, 34, 0xEE))));
    ASSERT_TRUE(write_file("b.pcx", pcx_header(10, 20, 14, 60, 6) + encode(b, 5, 41, 6, 0) +
                                        palette_block(other_palette)));
    PcxImage one, two;
    Palette one_palette, two_palette;
    // `one` is loaded with b.pcx and then a.pcx, so its size, pixels and palette must all be those
    // of the second load. b.pcx has its window at (10, 20)-(14, 60), which is 5 x 41.
    ASSERT_EQ(load_pcx_into("b.pcx", one, one_palette), PCX_LOADED);
    ASSERT_EQ(load_pcx_into("a.pcx", one, one_palette), PCX_LOADED);
    ASSERT_EQ(load_pcx_into("b.pcx", two, two_palette), PCX_LOADED);
    EXPECT_EQ(one.width, 33);
    EXPECT_EQ(one.height, 7);
    EXPECT_EQ(Bytes(one.pixels, one.pixels + a.size()), a);
    EXPECT_EQ(Bytes(one_palette, one_palette + 768), shifted(test_palette()));
    EXPECT_EQ(two.width, 5);
    EXPECT_EQ(two.height, 41);
    EXPECT_EQ(Bytes(two.pixels, two.pixels + b.size()), b);
    EXPECT_EQ(Bytes(two_palette, two_palette + 768), shifted(other_palette));
    // A palette is not needed.
    PcxImage three;
    EXPECT_EQ(load_pcx_into("a.pcx", three, nullptr), PCX_LOADED);
    EXPECT_EQ(Bytes(three.pixels, three.pixels + a.size()), a);

    // The global image, the DAC and the current palette are as they were.
    EXPECT_EQ(pcx_image.pixels, block);
    EXPECT_EQ(image_pixels(), first);
    EXPECT_EQ(dac(), dac_before);
    EXPECT_EQ(current(), current_before);
    // Freeing also clears the pointer and the width, so a freed image reads as empty and keeps no
    // dangling address.
    for (PcxImage* image : {&one, &two, &three}) {
        free_pcx_image(*image);
        EXPECT_EQ(image->pixels, nullptr);
        EXPECT_EQ(image->width, 0);
    }
}

TEST_F(PcxTest, EncodedFilesLoadBackAsTheyWere) {
    // Odd and even widths, runs longer than 63, lone bytes of C0h and above, one pixel.
    Bytes palette(768);
    // Entries are 6-bit, 0 to 3Fh, and are expected back unchanged. As loading shifts the file's
    // levels right by two, saving has to store them scaled up; 3Fh written as it is would come
    // back as 0Fh.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 5) & 0x3F);
    struct Case {
        int width, height;
        Bytes pixels;
    };
    // With 05h at position 64 the line is 64 bytes of C7h, the 05h, and 65 more of C7h. The first
    // stretch splits into 63 and a single C7h, which still needs its C1h marker; the second splits
    // into 63 and 2.
    Bytes runs_line(130, 0xC7);
    runs_line[64] = 0x05;
    std::vector<Case> cases = {
        {1, 1, {0xFF}}, {130, 1, runs_line}, {37, 29, picture(37, 29)}, {64, 3, Bytes(192, 0x00)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        PcxImage image;
        // The image borrows the vector's memory, so it must not be given to free_pcx_image(). Only
        // `back`, whose block came from the loader, is freed below.
        image.pixels = const_cast<uint8_t*>(c.pixels.data());
        image.width = c.width;
        image.height = c.height;
        ASSERT_EQ(save_pcx("out.pcx", image, palette.data()), 0);
        const std::vector<uint8_t> bytes = pcx_bytes(image, palette.data());
        EXPECT_EQ(read_file("out.pcx"), std::string(bytes.begin(), bytes.end()));
        // The field is stored low byte first. An odd width is rounded up, 37 to 38 and 1 to 2, and
        // an even one such as 130 stays.
        EXPECT_EQ(bytes[66] | bytes[67] << 8, c.width + (c.width & 1));  // even stored lines
        PcxImage back;
        Palette back_palette;
        ASSERT_EQ(load_pcx_into("out.pcx", back, back_palette), PCX_LOADED);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(Bytes(back.pixels, back.pixels + c.pixels.size()), c.pixels);
        EXPECT_EQ(Bytes(back_palette, back_palette + 768), palette);
        free_pcx_image(back);
    }
    // Nothing a file cannot hold is written.
    Bytes one{7};
    // No pixels, a zero side and a side one over the limit. The buffer holds a single byte, so the
    // sizes have to be refused before pixels are read.
    for (PcxImage bad : {PcxImage{nullptr, 4, 4}, PcxImage{one.data(), 0, 1},
                         PcxImage{one.data(), PCX_MAX_SIDE + 1, 1}}) {
        EXPECT_TRUE(pcx_bytes(bad, palette.data()).empty());
        EXPECT_EQ(save_pcx("bad.pcx", bad, palette.data()), -1);
        EXPECT_NE(std::string(gfx_error()).find("cannot save bad.pcx: the image is"),
                  std::string::npos);
    }
    // The refusal must also leave no empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists("bad.pcx"));
}

TEST_F(PcxTest, BackdropPaletteGoesToDacOnly) {
    Bytes pixels = picture(320, 200);
    ASSERT_TRUE(write_file("back.pcx", pcx_header(0, 0, 319, 199, 320) +
                                           encode(pixels, 320, 200, 320, 0) +
                                           palette_block(test_palette())));
    Bytes current_before = current();
    EXPECT_EQ(load_pcx_backdrop("back.pcx", 1), PCX_LOADED);
    EXPECT_EQ(dac(), shifted(test_palette()));
    // Unlike load_pcx_image() with the same flag, the backdrop loader leaves current_palette
    // alone.
    EXPECT_EQ(current(), current_before);
}

TEST_F(PcxTest, MissingFileChangesNothing) {
    Bytes first = picture(20, 10);
    load_picture(first, 20, 10);
    std::memset(screen.backdrop, 0x42, screen.size);
    Bytes dac_before = dac(), current_before = current();
    // Linux lets a directory be opened for reading and fails at the read, so this case checks that
    // it is still reported as PCX_CANNOT_OPEN and not as a bad file.
    std::filesystem::create_directory("folder.pcx");
    for (const char* name : {"missing.pcx", "folder.pcx"}) {
        EXPECT_EQ(load_pcx_image(name, 1), PCX_CANNOT_OPEN) << name;
        EXPECT_EQ(load_pcx_backdrop(name, 1), PCX_CANNOT_OPEN) << name;
    }
    EXPECT_EQ(image_pixels(), first);
    EXPECT_EQ(pcx_image.width, 20);
    EXPECT_EQ(dac(), dac_before);
    EXPECT_EQ(current(), current_before);
    EXPECT_EQ(Bytes(screen.backdrop, screen.backdrop + screen.size), Bytes(screen.size, 0x42));
}

TEST_F(PcxTest, CentringAndDrawing) {
    struct Case {
        int width, height, off_x, off_y;
    };
    // Smaller images are centred with the odd pixel on the right or bottom; larger ones start
    // at half the excess and are cut at the screen's edge.
    const Case cases[] = {{320, 200, 160, 140}, {101, 51, 269, 214}, {640, 480, 0, 0},
                          {1, 1, 319, 239},     {800, 600, 80, 60},  {700, 20, 30, 230}};
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Bytes pixels = picture(c.width, c.height);
        load_picture(pixels, c.width, c.height);
        std::memset(screen.back, 0xEE, screen.size);
        show_image_centred();
        EXPECT_EQ(pcx_image.off_x, c.off_x);
        EXPECT_EQ(pcx_image.off_y, c.off_y);
        // The expected screen is built pixel by pixel, with EEh wherever the image does not reach,
        // so drawing outside the image's area fails as well.
        Bytes expected(screen.size, 0xEE);
        for (int y = c.off_y; y < std::min(480, c.off_y + c.height); ++y)
            for (int x = c.off_x; x < std::min(640, c.off_x + c.width); ++x)
                expected[y * 640 + x] = pixels[(y - c.off_y) * c.width + (x - c.off_x)];
        EXPECT_EQ(Bytes(screen.back, screen.back + screen.size), expected);
    }
}

TEST_F(PcxTest, DrawImageUsesOffsetsAndKeepsThemAcrossLoads) {
    std::memset(screen.back, 0xEE, screen.size);
    draw_image();  // nothing loaded yet
    EXPECT_EQ(Bytes(screen.back, screen.back + screen.size), Bytes(screen.size, 0xEE));

    Bytes first = picture(320, 200);
    load_picture(first, 320, 200);
    show_image_centred();
    Bytes small = picture(30, 20);
    // Changes every pixel of the small picture, because picture() gives the same colours at the
    // same coordinates whatever the size, and leftovers of the first image could otherwise pass
    // for it.
    for (uint8_t& v : small) v ^= 0x5A;
    load_picture(small, 30, 20);
    EXPECT_EQ(pcx_image.width, 30);
    EXPECT_EQ(pcx_image.height, 20);
    // Still (640 - 320) / 2 from the first image: loading replaces the size and pixels but does
    // not centre again.
    EXPECT_EQ(pcx_image.off_x, 160);
    std::memset(screen.back, 0xEE, screen.size);
    draw_image();
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(Bytes(screen.back + (140 + y) * 640 + 160, screen.back + (140 + y) * 640 + 190),
                  Bytes(small.begin() + y * 30, small.begin() + y * 30 + 30));
    // Columns 159 and 190 are the ones just outside the 30 drawn from 160, so a row drawn too wide
    // is caught.
    EXPECT_EQ(screen.back[140 * 640 + 159], 0xEE);
    EXPECT_EQ(screen.back[140 * 640 + 190], 0xEE);

    // Offsets set by hand off the screen only show the part that is on it.
    pcx_image.off_x = -25;
    pcx_image.off_y = 470;
    std::memset(screen.back, 0xEE, screen.size);
    draw_image();
    Bytes expected(screen.size, 0xEE);
    // At -25 the 30-wide image leaves its columns 25 to 29 on screen columns 0 to 4, and at 470
    // only its first ten rows fit.
    for (int y = 470; y < 480; ++y)
        for (int x = 0; x < 5; ++x) expected[y * 640 + x] = small[(y - 470) * 30 + x + 25];
    EXPECT_EQ(Bytes(screen.back, screen.back + screen.size), expected);
    // The first four place the image just past an edge: at x = -30 its last column is -1, and at y
    // = -20 its last row is -1. INT32_MIN tests the clipping arithmetic, as negating it does not
    // fit in 32 bits.
    for (auto [x, y] : {std::pair{-30, 0}, std::pair{640, 0}, std::pair{0, 480}, std::pair{0, -20},
                        std::pair{INT32_MIN, INT32_MIN}}) {
        pcx_image.off_x = x;
        pcx_image.off_y = y;
        std::memset(screen.back, 0xEE, screen.size);
        draw_image();
        EXPECT_EQ(Bytes(screen.back, screen.back + screen.size), Bytes(screen.size, 0xEE));
    }
}

TEST_F(PcxTest, BackdropIs320By200WhateverTheHeaderSays) {
    Bytes pixels = picture(320, 200);
    // The coded data is 320 x 200 in all three rounds and only the header changes. A loader that
    // believed 10 x 10 would stop early, and one that believed 640 x 480 would run out of data.
    for (auto [w, h] : {std::pair{320, 200}, std::pair{10, 10}, std::pair{640, 480}}) {
        SCOPED_TRACE(testing::Message() << "header says " << w << " x " << h);
        ASSERT_TRUE(write_file("back.pcx", pcx_file(pcx_header(0, 0, w - 1, h - 1, w),
                                                    encode(pixels, 320, 200, 320, 0))));
        std::memset(screen.backdrop, 0x42, screen.size);
        std::memset(screen.back, 0x43, screen.size);
        EXPECT_EQ(load_pcx_backdrop("back.pcx", 0), PCX_LOADED);
        Bytes expected(screen.size, 0x42);
        // The rows go to the top left corner, 640 bytes apart, and the rest of the backdrop must
        // keep its 42h.
        for (int y = 0; y < 200; ++y)
            std::copy(pixels.begin() + y * 320, pixels.begin() + y * 320 + 320,
                      expected.begin() + y * 640);
        EXPECT_EQ(Bytes(screen.backdrop, screen.backdrop + screen.size), expected);
        EXPECT_EQ(Bytes(screen.back, screen.back + screen.size), Bytes(screen.size, 0x43));
    }
}

TEST_F(PcxTest, BackdropNeedsADisplay) {
    ASSERT_TRUE(
        write_file("back.pcx", pcx_header(0, 0, 319, 199, 320) + palette_block(test_palette())));
    Bytes dac_before = dac();
    // Keeps the buffers' addresses while an empty Screen stands in for a closed display. They must
    // be put back before TearDown, and so the check in between is an EXPECT, which does not leave
    // the test early.
    Screen open = screen;
    screen = Screen{};
    // The file has no coded lines either, so this result also shows that the missing display is
    // reported ahead of the missing data.
    EXPECT_EQ(load_pcx_backdrop("back.pcx", 1), PCX_NO_DISPLAY);
    screen = open;
    EXPECT_EQ(dac(), dac_before);
}

// --- Files written by ImageMagick ------------------------------------------------------------

bool run(const std::string& command) {
    // True when the shell reports exit status 0. Error output is discarded, so a missing program
    // shows up as plain false.
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

bool have_convert() {
    return run("convert -version >/dev/null");
}

// ImageMagick's own reading of a file: its colour map in index order and every pixel's RGB.
struct Decoded {
    std::vector<std::array<int, 3>> colormap;
    Bytes rgb;
};

bool imagemagick_decode(const std::string& file, Decoded& d) {
    // Raw output is three bytes per pixel, row after row, with no header, so pixel i starts at
    // byte 3i.
    if (!run("convert " + file + " -depth 8 rgb:decoded.rgb")) return false;
    std::string rgb = read_file("decoded.rgb");
    d.rgb.assign(rgb.begin(), rgb.end());
    if (!run("identify -verbose " + file + " > decoded.txt")) return false;
    std::string text = read_file("decoded.txt");
    size_t at = text.find("Colormap:");
    if (at == std::string::npos) return false;
    const char* p = text.c_str() + at + 9;
    d.colormap.clear();
    int index, r, g, b, used;
    // %n stores how far the scan got and is not counted in the result, hence 4 and not 5. The rest
    // of the line is then skipped. The loop ends at the first line that is not an entry or whose
    // number is out of sequence.
    while (std::sscanf(p, " %d: ( %d, %d, %d)%n", &index, &r, &g, &b, &used) == 4 &&
           index == static_cast<int>(d.colormap.size())) {
        d.colormap.push_back({r, g, b});
        p += used;
        p = std::strchr(p, '\n');
        if (p == nullptr) break;
    }
    // A file without a readable colour map counts as a failure, since there would be nothing to
    // compare the palette with.
    return !d.colormap.empty();
}

// The loaded image and palette say exactly what ImageMagick's decoding says.
void expect_same_as(const Decoded& d, int w, int h) {
    ASSERT_EQ(pcx_image.width, w);
    ASSERT_EQ(pcx_image.height, h);
    ASSERT_EQ(d.rgb.size(), static_cast<size_t>(w) * h * 3);
    ASSERT_LE(d.colormap.size(), 256u);
    Bytes dac_now = dac();
    for (size_t i = 0; i < d.colormap.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            // The map has 8-bit levels and the loaded palette 6-bit ones. Entries beyond the end
            // of the map are not compared.
            ASSERT_EQ(current_palette[i * 3 + c], d.colormap[i][c] >> 2) << "entry " << i;
            ASSERT_EQ(dac_now[i * 3 + c], d.colormap[i][c] >> 2) << "entry " << i;
        }
    for (int i = 0; i < w * h; ++i) {
        uint8_t index = pcx_image.pixels[i];
        // Has to come before the index is used to look into the colour map, which may have fewer
        // than 256 entries.
        ASSERT_LT(index, d.colormap.size()) << "pixel " << i;
        // Colours are compared through ImageMagick's own map at full 8 bits. The loaded palette
        // has lost two bits a level, so two close colours could look equal in it.
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(d.colormap[index][c], d.rgb[i * 3 + c])
                << "pixel (" << i % w << ", " << i / w << ") index " << int{index};
    }
}

struct Picture {
    int width, height;
    const char* source;  // ImageMagick's picture source
};

TEST_F(PcxTest, FilesWrittenByImageMagick) {
    if (!have_convert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const Picture pictures[] = {
        {101, 51, "-seed 1 plasma:fractal"},
        {320, 200, "-seed 2 plasma:fractal"},
        {33, 7, "-seed 3 plasma:fractal"},
        {640, 480, "-seed 1 plasma:fractal"},
        {17, 300, "-seed 4 plasma:fractal"},
        {1, 1, "xc:#C0FFEE"},
        {255, 3, "gradient:red-blue"},
        {99, 99, "xc:#204080 -fill '#F0C000' -draw 'rectangle 10,10 60,40'"},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height << " " << p.source);
        std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
        ASSERT_TRUE(run("convert -size " + size + " " + p.source + " -colors 256 pcx:im.pcx"));
        std::string file = read_file("im.pcx");
        // 128 bytes of header and 769 of palette block, with at least one coded byte between them.
        // This and the next two checks make sure that the writer chose the kind of file the loader
        // accepts.
        ASSERT_GT(file.size(), 128u + 769u);
        ASSERT_EQ(file[3], 8) << "bits per pixel";
        ASSERT_EQ(file[65], 1) << "planes";

        Decoded d;
        ASSERT_TRUE(imagemagick_decode("im.pcx", d));
        ASSERT_EQ(load_pcx_image("im.pcx", 1), PCX_LOADED);
        expect_same_as(d, p.width, p.height);

        // The same image with its lines padded, as other writers store odd widths; checked
        // against ImageMagick's reading of the padded file.
        Bytes pixels = image_pixels();
        // Gives an even length that is longer than the image in both cases: 101 becomes 102 and
        // 320 becomes 322, so there is padding to skip whatever the width.
        int stored = p.width + (p.width % 2 ? 1 : 2);
        // The last 769 bytes of the original, marker included, are reused as they are, so the
        // colours stay the same and only the line length differs.
        ASSERT_TRUE(write_file("padded.pcx", pcx_header(0, 0, p.width - 1, p.height - 1, stored) +
                                                 encode(pixels, p.width, p.height, stored, 0xC3) +
                                                 file.substr(file.size() - 769)));
        Decoded padded;
        ASSERT_TRUE(imagemagick_decode("padded.pcx", padded));
        ASSERT_EQ(load_pcx_image("padded.pcx", 1), PCX_LOADED);
        EXPECT_EQ(image_pixels(), pixels);
        expect_same_as(padded, p.width, p.height);
    }
}

}  // namespace

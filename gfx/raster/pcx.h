// 256-colour PCX images: the image record, the loaders (into the one loaded image, an image of
// the caller's or the backdrop), drawing the loaded image, and writing a file.
//
// A file is a 128-byte header, run-length coded 8-bit lines (a byte with both top bits set
// repeats the next byte (byte & 3Fh) times, any other byte is one pixel) and, at the very end,
// the marker byte 0Ch and a 768-byte 8-bit palette. The header must say manufacturer 0Ah,
// run-length coding, 8 bits a pixel and one plane; of the rest only the image window (Xmin,
// Ymin, Xmax, Ymax at offset 4, signed 16-bit) and the stored line length (bytes per line at
// offset 66) are used. The coded lines are read up to the palette's marker and no further. The
// backdrop's loader and the drawing need an open display; nothing here presents. Every failure
// is said in gfx_error.
#pragma once

#include <cstdint>
#include <vector>

struct PcxImage {
    uint8_t* pixels = nullptr;  // width × height bytes, row-major; owned here
    int32_t width = 0;
    int32_t height = 0;
    int32_t off_x = 0;  // back-buffer column of the image's left column (set by centring)
    int32_t off_y = 0;  // back-buffer row of the image's top row
};

// The one loaded image.
extern PcxImage pcx_image;

constexpr int PCX_LOADED = 0;
constexpr int PCX_CANNOT_OPEN = 1;  // the file cannot be opened
constexpr int PCX_BAD_WINDOW = 2;   // width or height below 1 or above PCX_MAX_SIDE
constexpr int PCX_NO_MEMORY = 3;    // the image block cannot be allocated
constexpr int PCX_NO_DISPLAY = 4;   // no backdrop of at least 320 × 200 to load into
// Not an 8-bit, one-plane, run-length coded PCX ending in its 256-colour palette, longer than
// any such file can be, or cut short: its coded lines end before the image is whole.
constexpr int PCX_BAD_FILE = 5;
constexpr int PCX_MAX_SIDE = 16384;

// Decodes the file into the caller's `image`, and its palette, as 6-bit values, into the 768
// bytes at `palette` (null: not wanted). A successful load releases the image's earlier pixels
// and allocates its new ones, for free_pcx_image to release; nothing else is touched (neither
// pcx_image, the DAC nor the current palette), and no display is needed. The results are those
// of load_pcx_image; any but PCX_LOADED leaves `image` and `palette` as they were and says why in
// gfx_error.
int load_pcx_into(const char* name, PcxImage& image, uint8_t* palette);
// Releases an image's pixels; the record is empty again.
void free_pcx_image(PcxImage& image);
// Decodes the file into pcx_image, replacing the previous image. With with_palette == 1 the
// file's palette goes to the DAC and, as 6-bit values, into the current palette. Any result
// but PCX_LOADED leaves the image, the DAC and the current palette unchanged.
int load_pcx_image(const char* name, int with_palette);
// Decodes a 320 × 200 image into the top-left corner of the backdrop, whatever the header says;
// with with_palette == 1 the palette goes to the DAC only, not into the current palette. The
// file is refused as load_pcx_image refuses it, but for its window; any result but PCX_LOADED
// leaves the backdrop and the DAC unchanged.
int load_pcx_backdrop(const char* name, int with_palette);
// Centres pcx_image on the screen (sets off_x, off_y) and draws it.
void show_image_centred();
// Copies pcx_image opaquely into the back buffer at (off_x, off_y), cut at the screen's edges.
void draw_image();
// Releases the image's pixels; the record is empty again (gfx_close calls this).
void pcx_release();

// The bytes of a PCX file of `image` and the 6-bit `palette` (768 bytes, spread to 8 bits as the
// file holds them): version 5, 8 bits in one plane, run-length coded lines padded to an even
// length with colour 0, the byte 0Ch and the palette. Empty when the image has no pixels or a
// side below 1 or above PCX_MAX_SIDE, or there is no palette. load_pcx_into reads it back as it
// was.
std::vector<uint8_t> pcx_bytes(const PcxImage& image, const uint8_t* palette);
// Writes pcx_bytes(image, palette) to `name` whole in place of an earlier file (a temporary
// beside it, renamed over it; platform/replace_file.h says what is refused). 0, or -1 with errno
// and gfx_error saying why; an earlier file is then as it was.
int save_pcx(const char* name, const PcxImage& image, const uint8_t* palette);

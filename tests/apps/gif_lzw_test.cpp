// The GIF writer's LZW compression against giflib's encoder on the same pixels: the same bytes,
// for runs (of the run pixel and of others), noise that fills the dictionary many times over,
// every code size, rows given in pieces and rows given as runs.
#include "apps/inkexport/gif_lzw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The compressed stream giflib writes for `pixels` as one image `width` wide, its sub-blocks
// joined.
std::vector<uint8_t> giflib_stream(int code_size, int width, std::vector<uint8_t> pixels) {
    std::vector<uint8_t> file;
    auto out = [](GifFileType* gif, const GifByteType* bytes, int size) {
        auto& f = *static_cast<std::vector<uint8_t>*>(gif->UserData);
        f.insert(f.end(), bytes, bytes + size);
        return size;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&file, out, &error);
    const int colours = 1 << code_size, height = int(pixels.size()) / width;
    std::vector<GifColorType> map(size_t(colours), GifColorType{0, 0, 0});
    ColorMapObject* table = GifMakeMapObject(colours, map.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, table), GIF_OK);
    GifFreeMapObject(table);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(EGifPutLine(gif, pixels.data() + size_t(y) * width, width), GIF_OK);
    }
    EGifCloseFile(gif, &error);
    // Header 6, screen 7, colour table, image descriptor 10, code size 1, then the sub-blocks.
    size_t at = 6 + 7 + 3 * size_t(colours) + 10;
    EXPECT_EQ(file.at(at), code_size);
    std::vector<uint8_t> stream;
    for (++at; at < file.size() && file[at] != 0; at += 1 + file[at]) {
        stream.insert(stream.end(), file.begin() + long(at) + 1,
                      file.begin() + long(at) + 1 + file[at]);
    }
    return stream;
}

struct Case {
    std::string name;
    int code_size, width, run_pixel;
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> noise(size_t n, int colours, uint32_t seed) {
    std::vector<uint8_t> p(n);
    for (uint8_t& v : p) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t((seed >> 16) % uint32_t(colours));
    }
    return p;
}

// Mostly the run pixel, with short strokes of other colours now and then: a frame of changes.
std::vector<uint8_t> strokes(size_t n, int colours, uint8_t run_pixel, uint32_t seed) {
    std::vector<uint8_t> p(n, run_pixel);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 97 == 0) {
            const size_t length = (seed >> 8) % 9;
            for (size_t k = i; k < i + length && k < n; ++k) p[k] = uint8_t(k % size_t(colours));
        }
    }
    return p;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"one pixel", 2, 1, 0, {3}});
    c.push_back({"one run", 2, 640, 0, std::vector<uint8_t>(640 * 480, 0)});
    c.push_back({"run of another pixel", 4, 100, 0, std::vector<uint8_t>(100 * 300, 7)});
    c.push_back({"run pixel in another run", 3, 50, 5, strokes(50 * 400, 8, 2, 1)});
    for (int bits = 2; bits <= 8; ++bits) {
        c.push_back({"noise " + std::to_string(bits), bits, 97, 0, noise(97 * 200, 1 << bits, 7)});
        c.push_back({"strokes " + std::to_string(bits), bits, 320, 1,
                     strokes(320 * 240, 1 << bits, 1, uint32_t(bits))});
    }
    // Long runs between noise: the run strings grow past many dictionary clears.
    std::vector<uint8_t> mixed;
    for (int k = 0; k < 60; ++k) {
        std::vector<uint8_t> part = noise(size_t(300 + k * 37), 256, uint32_t(k));
        mixed.insert(mixed.end(), part.begin(), part.end());
        mixed.insert(mixed.end(), size_t(k * 997), uint8_t(200));
    }
    mixed.resize(mixed.size() / 256 * 256);
    c.push_back({"runs between noise", 8, 256, 200, mixed});
    return c;
}

TEST(GifLzw, WritesTheBytesGiflibWrites) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        GifLzw lzw;
        gif_lzw_begin(lzw, c.code_size, uint8_t(c.run_pixel));
        // In pieces of a row and a bit, so that runs and strings span the calls.
        const size_t piece = size_t(c.width) + 3;
        for (size_t at = 0; at < c.pixels.size(); at += piece) {
            gif_lzw_add(lzw, c.pixels.data() + at, std::min(piece, c.pixels.size() - at));
        }
        gif_lzw_end(lzw);
        EXPECT_EQ(lzw.bytes, giflib_stream(c.code_size, c.width, c.pixels));
    }
}

// Rows given as runs, between rows given pixel by pixel, as the writer gives the unchanged
// rows of a frame.
TEST(GifLzw, RunsGivenWholeAreThePixelsOfTheRun) {
    for (int run_pixel : {0, 3}) {
        for (int width : {5, 640, 5000}) {
            SCOPED_TRACE(std::to_string(run_pixel) + " " + std::to_string(width));
            const std::vector<uint8_t> rows = strokes(size_t(width) * 40, 16, 3, uint32_t(width));
            std::vector<uint8_t> pixels;
            GifLzw lzw;
            gif_lzw_begin(lzw, 4, uint8_t(run_pixel));
            for (int y = 0; y < 40; ++y) {
                const uint8_t* row = rows.data() + size_t(y) * width;
                if (y % 3 == 1) {
                    gif_lzw_add_run(lzw, uint8_t(y % 2 ? run_pixel : 7), size_t(width));
                    pixels.insert(pixels.end(), size_t(width), uint8_t(y % 2 ? run_pixel : 7));
                } else {
                    gif_lzw_add(lzw, row, size_t(width));
                    pixels.insert(pixels.end(), row, row + width);
                }
            }
            gif_lzw_end(lzw);
            EXPECT_EQ(lzw.bytes, giflib_stream(4, width, pixels));
        }
    }
}

TEST(GifLzw, StartsAfreshForEveryFrame) {
    GifLzw lzw;
    const std::vector<uint8_t> first = noise(5000, 16, 3), second = strokes(6000, 16, 0, 4);
    gif_lzw_begin(lzw, 4, 0);
    gif_lzw_add(lzw, first.data(), first.size());
    gif_lzw_end(lzw);
    gif_lzw_begin(lzw, 4, 0);
    gif_lzw_add(lzw, second.data(), second.size());
    gif_lzw_end(lzw);
    EXPECT_EQ(lzw.bytes, giflib_stream(4, 100, second));
}

// One compressor for more frames than its dictionaries have generations: each frame, the same
// pixels every time, still compresses as on a compressor of its own.
TEST(GifLzw, StartsAfreshAfterThousandsOfFrames) {
    const std::vector<uint8_t> pixels = noise(600, 256, 5);
    GifLzw fresh;
    gif_lzw_begin(fresh, 8, 0);
    gif_lzw_add(fresh, pixels.data(), pixels.size());
    gif_lzw_end(fresh);
    GifLzw lzw;
    for (int frame = 0; frame < 4200; ++frame) {
        gif_lzw_begin(lzw, 8, 0);
        gif_lzw_add(lzw, pixels.data(), pixels.size());
        gif_lzw_end(lzw);
        if (lzw.bytes != fresh.bytes) {
            ADD_FAILURE() << "frame " << frame << " compresses otherwise";
            break;
        }
    }
}

}  // namespace

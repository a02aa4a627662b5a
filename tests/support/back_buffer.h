// Helpers for tests that draw into full-screen buffers and compare them pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/display/screen.h"

using Buffer = std::vector<uint8_t>;

// A copy of the back buffer.
inline Buffer back_copy() {
    return Buffer(screen.back, screen.back + screen.size);
}

// Fills a full-screen buffer with non-zero colours that change from pixel to pixel, so that
// any write shows and darkening meets many colours.
inline void fill_pattern(uint8_t* buffer, int seed) {
    for (int32_t y = 0; y < screen.height; ++y) {
        for (int32_t x = 0; x < screen.width; ++x) {
            buffer[screen.rows[y] + x] = static_cast<uint8_t>(1 + (x * 7 + y * 13 + seed) % 255);
        }
    }
}

// Pixel (x, y) of a full-screen buffer.
inline uint8_t& at(Buffer& b, int32_t x, int32_t y) {
    return b[screen.rows[y] + x];
}
inline uint8_t at(const uint8_t* b, int32_t x, int32_t y) {
    return b[screen.rows[y] + x];
}

// Success when the full-screen buffer `actual` holds exactly `expected`; otherwise names the
// first differing pixel and how many differ.
inline ::testing::AssertionResult same_pixels(const Buffer& expected, const uint8_t* actual) {
    if (std::memcmp(expected.data(), actual, expected.size()) == 0) {
        return ::testing::AssertionSuccess();
    }
    int64_t differing = 0, first = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        if (first < 0) first = static_cast<int64_t>(i);
        ++differing;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const int64_t x = first % screen.width, y = first / screen.width;
    return ::testing::AssertionFailure()
           << differing << " pixels differ; first at (" << x << ", " << y << "): expected "
           << int{expected[first]} << ", got " << int{actual[first]};
}

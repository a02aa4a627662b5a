// A 16 × 16 one-bit picture and the few set operations the font derivation needs.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Row r is rows[r]; bit 15 is column 0 (the leftmost pixel).
struct Bitmap16 {
    std::array<uint16_t, 16> rows{};

    bool operator==(const Bitmap16&) const = default;
    bool get(int x, int y) const { return (rows[y] >> (15 - x)) & 1; }
    void set(int x, int y) { rows[y] |= static_cast<uint16_t>(0x8000u >> x); }
    int count() const;
    bool empty() const { return count() == 0; }
};

Bitmap16 operator|(const Bitmap16& a, const Bitmap16& b);
Bitmap16 operator&(const Bitmap16& a, const Bitmap16& b);
// The pixels of a that are not in b.
Bitmap16 operator-(const Bitmap16& a, const Bitmap16& b);
// Pixels that differ between a and b.
int difference(const Bitmap16& a, const Bitmap16& b);

// The pixels set in at least 90 % of the pictures (none for an empty list): an AND that
// tolerates a few pictures with touch-ups of their own.
Bitmap16 robust_and(const std::vector<Bitmap16>& pictures);
// The 8-connected components of a picture.
std::vector<Bitmap16> blobs(const Bitmap16& picture);
// The largest 8-connected component (the first of equal ones); empty for an empty picture.
Bitmap16 largest_blob(const Bitmap16& picture);
// The picture grown by one pixel in all eight directions.
Bitmap16 grow(const Bitmap16& picture);
// The picture without its components of at most max_pixels pixels that touch `other`.
Bitmap16 drop_small_touching(const Bitmap16& picture, const Bitmap16& other, int max_pixels);

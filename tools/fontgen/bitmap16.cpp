#include "tools/fontgen/bitmap16.h"

int Bitmap16::count() const {
    int n = 0;
    for (uint16_t r : rows) n += std::popcount(r);
    return n;
}

Bitmap16 operator|(const Bitmap16& a, const Bitmap16& b) {
    Bitmap16 out;
    for (int y = 0; y < 16; ++y) out.rows[y] = a.rows[y] | b.rows[y];
    return out;
}

Bitmap16 operator&(const Bitmap16& a, const Bitmap16& b) {
    Bitmap16 out;
    for (int y = 0; y < 16; ++y) out.rows[y] = a.rows[y] & b.rows[y];
    return out;
}

Bitmap16 operator-(const Bitmap16& a, const Bitmap16& b) {
    Bitmap16 out;
    for (int y = 0; y < 16; ++y) out.rows[y] = a.rows[y] & static_cast<uint16_t>(~b.rows[y]);
    return out;
}

int difference(const Bitmap16& a, const Bitmap16& b) {
    int n = 0;
    for (int y = 0; y < 16; ++y) n += std::popcount(static_cast<uint16_t>(a.rows[y] ^ b.rows[y]));
    return n;
}

Bitmap16 robust_and(const std::vector<Bitmap16>& pictures) {
    Bitmap16 out;
    if (pictures.empty()) return out;
    const size_t n = pictures.size();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            size_t have = 0;
            for (const Bitmap16& p : pictures) have += p.get(x, y);
            if (have * 10 >= n * 9) out.set(x, y);
        }
    }
    return out;
}

std::vector<Bitmap16> blobs(const Bitmap16& picture) {
    std::vector<Bitmap16> found;
    Bitmap16 left = picture;
    for (int y0 = 0; y0 < 16; ++y0) {
        for (int x0 = 0; x0 < 16; ++x0) {
            if (!left.get(x0, y0)) continue;
            Bitmap16 blob;
            std::vector<std::array<int, 2>> stack{{x0, y0}};
            blob.set(x0, y0);
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || nx > 15 || ny < 0 || ny > 15) continue;
                        if (!left.get(nx, ny) || blob.get(nx, ny)) continue;
                        blob.set(nx, ny);
                        stack.push_back({nx, ny});
                    }
                }
            }
            left = left - blob;
            found.push_back(blob);
        }
    }
    return found;
}

Bitmap16 largest_blob(const Bitmap16& picture) {
    Bitmap16 best;
    for (const Bitmap16& b : blobs(picture)) {
        if (b.count() > best.count()) best = b;
    }
    return best;
}

Bitmap16 grow(const Bitmap16& picture) {
    Bitmap16 wide;
    for (int y = 0; y < 16; ++y) {
        const uint16_t r = picture.rows[y];
        wide.rows[y] = static_cast<uint16_t>(r | (r << 1) | (r >> 1));
    }
    Bitmap16 out = wide;
    for (int y = 0; y < 16; ++y) {
        if (y > 0) out.rows[y] |= wide.rows[y - 1];
        if (y < 15) out.rows[y] |= wide.rows[y + 1];
    }
    return out;
}

Bitmap16 drop_small_touching(const Bitmap16& picture, const Bitmap16& other, int max_pixels) {
    Bitmap16 out;
    for (const Bitmap16& b : blobs(picture)) {
        const bool touches = !(grow(b) & other).empty();
        if (b.count() <= max_pixels && touches) continue;
        out = out | b;
    }
    return out;
}

// Whether two stretches of memory hold the same bytes: the card's comparisons of the window
// with video memory, done for every bank of every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace pc {

inline bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
#ifdef __wasm_simd128__
    // The web build's C library compares a byte at a time; 64 at a time here.
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        v128_t d = wasm_v128_xor(wasm_v128_load(a + i), wasm_v128_load(b + i));
        d = wasm_v128_or(d, wasm_v128_xor(wasm_v128_load(a + i + 16), wasm_v128_load(b + i + 16)));
        d = wasm_v128_or(d, wasm_v128_xor(wasm_v128_load(a + i + 32), wasm_v128_load(b + i + 32)));
        d = wasm_v128_or(d, wasm_v128_xor(wasm_v128_load(a + i + 48), wasm_v128_load(b + i + 48)));
        if (wasm_v128_any_true(d)) return false;
    }
    for (; i + 16 <= n; i += 16) {
        v128_t x = wasm_v128_load(a + i), y = wasm_v128_load(b + i);
        if (wasm_v128_any_true(wasm_v128_xor(x, y))) return false;
    }
    return std::memcmp(a + i, b + i, n - i) == 0;
#else
    return std::memcmp(a, b, n) == 0;
#endif
}

}  // namespace pc

// Writes the seed corpora: a few small valid files per fuzz target, and some that end early.
//   make_corpus <dir>    writes <dir>/<target>/<seed>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "gfx/display/palette.h"
#include "gfx/files/sprite_bank.h"
#include "gfx/text/hangul.h"
#include "support/carrier_files.h"

namespace {

std::string root;

void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0755);
    write_bytes(dir + "/" + name, bytes);
}

void text(Bytes& b, const char* s, size_t size) {
    b.insert(b.end(), s, s + size);
}
void u32(Bytes& b, uint32_t v) {
    uint8_t p[4];
    put_u32(p, v);
    b.insert(b.end(), p, p + 4);
}
void u16(Bytes& b, uint16_t v) {
    uint8_t p[2];
    put_u16(p, v);
    b.insert(b.end(), p, p + 2);
}

Bytes pen_file(uint32_t count, const std::vector<int>& samples) {
    Bytes b;
    text(b, "PEN SIMULATION DATA", 20);
    text(b, "SPRITE FILE", 11);
    char name[13] = "demo.pen";
    text(b, name, 13);
    text(b, "DATA:", 5);
    u32(b, count);
    for (size_t i = 0; i + 2 < samples.size(); i += 3) {
        u32(b, uint32_t(samples[i]));
        u32(b, uint32_t(samples[i + 1]));
        b.push_back(uint8_t(samples[i + 2]));
    }
    return b;
}

Bytes bank_of(const std::vector<std::pair<int, int>>& sizes) {
    std::vector<Bytes> blocks;
    for (auto [w, h] : sizes) {
        Bytes& block = blocks.emplace_back();
        for (int i = 0; i < w * h; ++i) block.push_back(uint8_t(i % 3 == 0 ? 0 : 16 + i));
    }
    SpriteBank bank{};
    for (auto [w, h] : sizes) {
        bank.width[bank.count] = w;
        bank.height[bank.count] = h;
        bank.pixels[bank.count] = blocks[size_t(bank.count)].data();
        ++bank.count;
    }
    return sprite_bank_bytes(bank);
}

// A PCX file of `rows` coded lines; the window is width × height, lines stored `stride` long.
Bytes pcx(int width, int height, int stride, const Bytes& coded, bool palette) {
    Bytes b(128, 0);
    b[0] = 0x0A;  // manufacturer
    b[1] = 5;     // version
    b[2] = 1;     // run-length coded
    b[3] = 8;     // bits per pixel
    put_u16(&b[8], uint16_t(width - 1));
    put_u16(&b[10], uint16_t(height - 1));
    b[65] = 1;  // planes
    put_u16(&b[66], uint16_t(stride));
    b.insert(b.end(), coded.begin(), coded.end());
    if (palette) {
        b.push_back(0x0C);
        for (int i = 0; i < 768; ++i) b.push_back(uint8_t(i * 37));
    }
    return b;
}

Bytes archive(const std::vector<std::pair<std::string, std::string>>& members) {
    Bytes b;
    text(b, "FILE RES PROGRAM VER 1.0 FILE", 30);
    u32(b, uint32_t(members.size()));
    for (const auto& [name, data] : members) {
        char field[12] = {};
        std::memcpy(field, name.data(), name.size());
        text(b, field, 12);
        u32(b, uint32_t(data.size()));
        text(b, data.data(), data.size());
    }
    return b;
}

Bytes fonts(uint8_t flags, size_t hangul, size_t latin) {
    Bytes b = {flags};
    u16(b, uint16_t(hangul));
    for (size_t i = 0; i < hangul; ++i) b.push_back(uint8_t(i * 13 + (i >> 5)));
    for (size_t i = 0; i < latin; ++i) b.push_back(uint8_t(i * 7 + (i >> 4)));
    return b;
}

Bytes chars(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <dir>\n");
        return 2;
    }
    root = argv[1];
    mkdir(root.c_str(), 0755);

    seed("pen_file_fuzz", "three.pen", pen_file(3, {10, 20, 1, 11, 21, 1, 0, 0, 0}));
    seed("pen_file_fuzz", "empty.pen", pen_file(0, {}));
    seed("pen_file_fuzz", "cut_short.pen", pen_file(5, {1, 2, 1, 3, 4, 0}));
    // Each kind of file that carries a recording: with one, with none, and cut inside it.
    const Bytes carried = pen_file(3, {10, 20, 1, 11, 21, 1, 0, 0, 0});
    const Bytes payload = carried_payload(carried.data(), carried.size());
    for (Carrier kind : {Carrier::gif, Carrier::png, Carrier::mp4, Carrier::webm}) {
        std::string name = carrier_name(kind);
        for (char& c : name) c = char(c | 0x20);
        const Bytes file = carrier_file(kind, carried_content(kind, payload));
        seed("carried_recording_fuzz", "three." + name, file);
        seed("carried_recording_fuzz", "none." + name, carrier_file(kind, {}, false));
        seed("carried_recording_fuzz", "cut." + name, Bytes(file.begin(), file.end() - 30));
    }

    seed("sprite_bank_fuzz", "one.ani", bank_of({{4, 4}}));
    seed("sprite_bank_fuzz", "empty.ani", bank_of({}));
    seed("sprite_bank_fuzz", "three.ani", bank_of({{3, 2}, {0, 5}, {2, 2}}));

    // 4 × 3: a run, single pixels, a colour above BFh as a run of one.
    const Bytes small_coded = {0xC4, 0x07, 0x01, 0x02, 0xC1, 0xC5, 0x3F, 0xC2, 0x09, 0xC2, 0x0A};
    const Bytes small = pcx(4, 3, 4, small_coded, true);
    seed("pcx_fuzz", "small.pcx", small);
    // 3 × 2 stored 4 bytes a line.
    seed("pcx_fuzz", "odd_width.pcx", pcx(3, 2, 4, {0x01, 0x02, 0x03, 0x00, 0xC4, 0x05}, true));
    Bytes backdrop;
    for (int row = 0; row < 200; ++row) {
        for (int run = 0; run < 5; ++run) backdrop.insert(backdrop.end(), {0xFF, uint8_t(row)});
        backdrop.insert(backdrop.end(), {0xC5, uint8_t(row * 3)});
    }
    seed("pcx_fuzz", "backdrop.pcx", pcx(320, 200, 320, backdrop, true));
    // Files to refuse: none at all, text, a 640 × 480 image cut short, 4-bit and 3-plane
    // images, a header alone, no palette, a run marker without its colour before the palette.
    seed("pcx_fuzz", "empty.pcx", {});
    seed("pcx_fuzz", "text.pcx", chars("not an image, only a line of text\n"));
    Bytes big;
    for (int row = 0; row < 480; ++row)
        for (int run = 0; run < 11; ++run) big.insert(big.end(), {0xFA, uint8_t(row + run)});
    Bytes cut = pcx(640, 480, 640, big, true);
    cut.resize(3000);
    seed("pcx_fuzz", "cut_short.pcx", cut);
    Bytes four_bit = small;
    four_bit[3] = 4;
    seed("pcx_fuzz", "four_bit.pcx", four_bit);
    Bytes three_planes = small;
    three_planes[65] = 3;
    seed("pcx_fuzz", "three_planes.pcx", three_planes);
    seed("pcx_fuzz", "header_only.pcx", pcx(4, 3, 4, {}, false));
    seed("pcx_fuzz", "no_palette.pcx", pcx(4, 3, 4, small_coded, false));
    seed("pcx_fuzz", "marker_at_end.pcx", pcx(4, 1, 4, {0x01, 0x02, 0x03, 0xC1}, true));

    seed("archive_fuzz", "empty.res", archive({}));
    seed("archive_fuzz", "two.res", archive({{"a.txt", "hello\r\n"}, {"pen.ani", "\x01\x02\x03"}}));
    seed("archive_fuzz", "twelve.res", archive({{"abcdefgh.ijk", "twelve"}, {"b", ""}}));

    seed("font_fuzz", "whole.bin", fonts(3, HANGUL_FONT_BYTES, LATIN_FONT_BYTES));
    seed("font_fuzz", "short.bin", fonts(3, 40, 10));
    seed("font_fuzz", "hangul_only.bin", fonts(1, 64, 0));

    seed("palette_fuzz", "default.pal", Bytes(default_palette, default_palette + 768));
    seed("palette_fuzz", "short.pal", Bytes(default_palette, default_palette + 100));
    Bytes long_palette(default_palette, default_palette + 768);
    long_palette.insert(long_palette.end(), 32, 0xFF);
    seed("palette_fuzz", "long.pal", long_palette);

    seed("script_fuzz", "tour.txt",
         chars("# comment\n500   move 320 240\n+100  press left\n+400  release left\n"
               "+100  type hello\n+10   key Enter\n+10   keydown Ctrl\n+10 keyup Ctrl\n"
               "+1000 capture menu.png\n+10   close\n"));
    seed("script_fuzz", "clicks.txt",
         chars("0 click right\r\n50 click middle\n\n+5 key F12\n+5 key Up\n+0 key KpEnter\n"));
    seed("script_fuzz", "bad_line.txt", chars("10 move 1 2\n5 move 3 4\n"));

    // Attribute mask, slot count, pattern, entries.
    seed("directory_fuzz", "everything.txt",
         chars("\x16\x40*.*\nREADME.TXT\npen.ani\nsub/\n.hidden\nlong_name_here.text\n"
               "Mixed.Case\nmixed.cas\nMIXED.CAS/\nbad name\n"));
    seed("directory_fuzz", "pens.txt", chars("\x00\x02*.PEN\na.pen\nb.pen\nc.txt\nd.pen\n"));
    seed("directory_fuzz", "folder.txt", chars("\x10\x05C:SUB\\*.*\nSUB/\nsub.txt\n"));
    return 0;
}

// Files of each carrier's kind, written byte by byte.
#include "support/carrier_files.h"

#include <cstring>

namespace {

void text(Bytes& b, const char* s) {
    b.insert(b.end(), s, s + std::strlen(s));
}

void be32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

Bytes gif(const Bytes& payload, bool carries) {
    Bytes b;
    text(b, "GIF89a");
    b.insert(b.end(), {1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // 1 x 1, 2 colours
    if (carries) {
        b.insert(b.end(), {0x21, 0xFF, 11});
        text(b, CARRIED_GIF_APPLICATION);
        for (size_t at = 0; at < payload.size(); at += 255) {
            const size_t n = std::min<size_t>(255, payload.size() - at);
            b.push_back(uint8_t(n));
            b.insert(b.end(), payload.begin() + long(at), payload.begin() + long(at + n));
        }
        b.push_back(0);
    }
    // One frame: its descriptor, LZW codes clear, 0, end in 3 bits each.
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
    b.push_back(0x3B);
    return b;
}

void png_chunk(Bytes& b, const char* type, const Bytes& data) {
    be32(b, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    append(typed, data);
    append(b, typed);
    be32(b, crc32_of(typed.data(), typed.size()));
}

Bytes png(const Bytes& payload, bool carries) {
    Bytes b;
    text(b, "\x89PNG\r\n\x1a\n");
    png_chunk(b, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});  // 1 x 1 grey
    if (carries) png_chunk(b, CARRIED_PNG_CHUNK, payload);
    png_chunk(b, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    png_chunk(b, "IEND", {});
    return b;
}

Bytes box(const char* type, const Bytes& body) {
    Bytes b;
    be32(b, uint32_t(8 + body.size()));
    text(b, type);
    append(b, body);
    return b;
}

Bytes key(const char* name) {
    Bytes b;
    be32(b, uint32_t(8 + std::strlen(name)));
    text(b, "mdta");
    text(b, name);
    return b;
}

// An ilst item of key `index`: a data box of UTF-8 text.
Bytes item(uint32_t index, const Bytes& value) {
    Bytes data = {0, 0, 0, 1, 0, 0, 0, 0};
    append(data, value);
    Bytes b;
    be32(b, uint32_t(8 + 8 + data.size()));
    be32(b, index);
    append(b, box("data", data));
    return b;
}

Bytes mp4(const Bytes& text_bytes, bool carries, bool full_meta = true) {
    Bytes keys = {0, 0, 0, 0};
    be32(keys, carries ? 2 : 1);
    append(keys, key("encoder"));
    if (carries) append(keys, key(CARRIED_TAG));
    Bytes ilst = item(1, {'L', 'a', 'v', 'f'});
    if (carries) append(ilst, item(2, text_bytes));
    Bytes meta = full_meta ? Bytes{0, 0, 0, 0} : Bytes{};
    Bytes hdlr = {0, 0, 0, 0, 0, 0, 0, 0, 'm', 'd', 't', 'a', 0,
                  0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0};
    append(meta, box("hdlr", hdlr));
    append(meta, box("keys", keys));
    append(meta, box("ilst", ilst));
    Bytes moov = box("mvhd", Bytes(100, 0));
    append(moov, box("udta", box("meta", meta)));
    Bytes b = box("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'});
    append(b, box("moov", moov));
    append(b, box("mdat", Bytes(16, 0xAB)));
    return b;
}

// An element with an eight-byte size.
Bytes element(uint32_t id, const Bytes& body) {
    Bytes b;
    for (int i = 3; i >= 0; --i) {
        if (id >> (8 * i) || i == 0) b.push_back(uint8_t(id >> (8 * i)));
    }
    b.push_back(0x01);
    for (int i = 6; i >= 0; --i) b.push_back(uint8_t(uint64_t(body.size()) >> (8 * i)));
    append(b, body);
    return b;
}

Bytes webm(const Bytes& text_bytes, bool carries) {
    Bytes b = element(0x1A45DFA3, element(0x4282, {'w', 'e', 'b', 'm'}));
    Bytes simple = element(0x45A3, Bytes{'E', 'N', 'C', 'O', 'D', 'E', 'R'});
    append(simple, element(0x4487, Bytes{'L', 'a', 'v', 'f'}));
    Bytes tag = element(0x63C0, {});
    append(tag, element(0x67C8, simple));
    if (carries) {
        Bytes ours = element(0x45A3, Bytes(CARRIED_TAG, CARRIED_TAG + std::strlen(CARRIED_TAG)));
        append(ours, element(0x4487, text_bytes));
        append(tag, element(0x67C8, ours));
    }
    Bytes segment = element(0x1549A966, element(0x2AD7B1, {0x0F, 0x42, 0x40}));
    append(segment, element(0x1254C367, element(0x7373, tag)));
    append(segment, element(0x1F43B675, Bytes(16, 0xAB)));
    append(b, element(0x18538067, segment));
    return b;
}

}  // namespace

Bytes carried_content(Carrier kind, const Bytes& payload) {
    if (kind == Carrier::mp4 || kind == Carrier::webm) {
        const std::string t = carried_tag_text(payload);
        return Bytes(t.begin(), t.end());
    }
    return payload;
}

Bytes mp4_with_plain_meta(const Bytes& content) {
    return mp4(content, true, false);
}

Bytes carrier_file(Carrier kind, const Bytes& content, bool carries) {
    switch (kind) {
        case Carrier::gif:
            return gif(content, carries);
        case Carrier::png:
            return png(content, carries);
        case Carrier::mp4:
            return mp4(content, carries);
        case Carrier::webm:
            return webm(content, carries);
        case Carrier::none:
            break;
    }
    return content;
}

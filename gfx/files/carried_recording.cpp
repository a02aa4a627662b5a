// The recording an export carries: its payload, and the bounded walks that find it.
#include "gfx/files/carried_recording.h"

#include <algorithm>
#include <cstring>

#include "gfx/files/pen_file.h"

namespace {

constexpr uint32_t RECORDING_MAX = PEN_HEADER_BYTES + uint32_t{PEN_RECORD_BYTES} * PEN_RECORD_MAX;
constexpr size_t PAYLOAD_MAX = CARRIED_HEAD_BYTES + RECORDING_MAX;
// A payload in base64: four characters for every three bytes begun.
constexpr size_t TAG_TEXT_MAX = (PAYLOAD_MAX + 2) / 3 * 4;
// An MP4's keys box names a few tags; a larger one is not read.
constexpr uint64_t KEYS_MAX = 1 << 16;
// A WebM SimpleTag is read whole when it may hold the tag: its name, the text and their heads.
constexpr uint64_t SIMPLE_TAG_MAX = TAG_TEXT_MAX + 256;
// Boxes and elements are entered this deep at most (moov/udta/meta/ilst/item/data).
constexpr int DEPTH_MAX = 8;

uint32_t u32_le(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t u32_be(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void put_u32_le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

CarriedRecording fault(CarriedFault why, uint8_t version = 0) {
    CarriedRecording r;
    r.fault = why;
    r.version = version;
    return r;
}

// What a read that came short means: the file's error, or `otherwise`.
CarriedRecording short_read(const ByteSource& source, CarriedFault otherwise) {
    CarriedRecording r = fault(source.error != 0 ? CarriedFault::unread : otherwise);
    r.error = source.error;
    return r;
}

bool read_all(ByteSource& source, uint8_t* to, size_t n) {
    return source.read(to, n) == n;
}

// The recording a payload holds, checked against its version, length and CRC-32.
CarriedRecording from_payload(const uint8_t* p, size_t size) {
    if (size == 0) return fault(CarriedFault::cut);
    if (p[0] != CARRIED_VERSION) return fault(CarriedFault::version, p[0]);
    if (size < CARRIED_HEAD_BYTES) return fault(CarriedFault::cut, p[0]);
    const uint32_t length = u32_le(p + 1);
    if (length > RECORDING_MAX) return fault(CarriedFault::oversized, p[0]);
    if (size - CARRIED_HEAD_BYTES != length) return fault(CarriedFault::length, p[0]);
    const uint8_t* recording = p + CARRIED_HEAD_BYTES;
    if (crc32_of(recording, length) != u32_le(p + 5)) return fault(CarriedFault::checksum, p[0]);
    CarriedRecording r;
    r.fault = CarriedFault::none;
    r.version = p[0];
    r.bytes.assign(recording, recording + length);
    return r;
}

int base64_value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The payload a tag's text holds: strict base64, padded, nothing else.
CarriedRecording from_tag_text(const uint8_t* text, size_t size) {
    if (size % 4 != 0) return fault(CarriedFault::encoding);
    size_t pad = 0;
    if (size > 0 && text[size - 1] == '=') ++pad;
    if (size > 1 && text[size - 2] == '=') ++pad;
    std::vector<uint8_t> payload;
    payload.reserve(size / 4 * 3);
    for (size_t i = 0; i < size; i += 4) {
        uint32_t v = 0;
        const size_t real = i + 4 == size ? 4 - pad : 4;
        for (size_t k = 0; k < 4; ++k) {
            const int d = k < real ? base64_value(text[i + k]) : 0;
            if (d < 0) return fault(CarriedFault::encoding);
            v = v << 6 | uint32_t(d);
        }
        for (size_t k = 0; k + 1 < real; ++k) payload.push_back(uint8_t(v >> (16 - 8 * k)));
    }
    return from_payload(payload.data(), payload.size());
}

// Passes over GIF data sub-blocks up to their terminator; false when the file ends first.
bool skip_sub_blocks(ByteSource& source) {
    for (;;) {
        uint8_t n = 0;
        if (!read_all(source, &n, 1)) return false;
        if (n == 0) return true;
        if (!source.skip(n)) return false;
    }
}

CarriedRecording find_in_gif(ByteSource& source) {
    uint8_t head[13];  // signature and logical screen descriptor
    if (!read_all(source, head, sizeof head)) return short_read(source, CarriedFault::absent);
    if ((head[10] & 0x80) && !source.skip(3u << ((head[10] & 7) + 1))) {
        return short_read(source, CarriedFault::absent);
    }
    for (;;) {
        uint8_t block = 0;
        if (!read_all(source, &block, 1)) return short_read(source, CarriedFault::absent);
        if (block == 0x3B) return fault(CarriedFault::absent);  // the trailer
        if (block == 0x2C) {
            uint8_t image[10];  // the image descriptor and the LZW code size
            if (!read_all(source, image, 9)) return short_read(source, CarriedFault::absent);
            if ((image[8] & 0x80) && !source.skip(3u << ((image[8] & 7) + 1))) {
                return short_read(source, CarriedFault::absent);
            }
            if (!read_all(source, image + 9, 1) || !skip_sub_blocks(source)) {
                return short_read(source, CarriedFault::absent);
            }
            continue;
        }
        if (block != 0x21) return fault(CarriedFault::absent);  // no GIF block
        uint8_t label = 0, n = 0;
        uint8_t first[255];
        if (!read_all(source, &label, 1) || !read_all(source, &n, 1) ||
            !read_all(source, first, n)) {
            return short_read(source, CarriedFault::absent);
        }
        const bool ours =
            label == 0xFF && n == 11 && std::memcmp(first, CARRIED_GIF_APPLICATION, 11) == 0;
        if (!ours) {
            if (n != 0 && !skip_sub_blocks(source)) return short_read(source, CarriedFault::absent);
            continue;
        }
        std::vector<uint8_t> payload;
        for (;;) {
            if (!read_all(source, &n, 1)) return short_read(source, CarriedFault::cut);
            if (n == 0) break;
            if (payload.size() + n > PAYLOAD_MAX) return fault(CarriedFault::oversized);
            const size_t at = payload.size();
            payload.resize(at + n);
            if (!read_all(source, payload.data() + at, n)) {
                return short_read(source, CarriedFault::cut);
            }
        }
        return from_payload(payload.data(), payload.size());
    }
}

CarriedRecording find_in_png(ByteSource& source) {
    if (!source.skip(8)) return short_read(source, CarriedFault::absent);  // the signature
    for (;;) {
        uint8_t head[8];
        if (!read_all(source, head, sizeof head)) return short_read(source, CarriedFault::absent);
        const uint32_t length = u32_be(head);
        if (length > 0x7FFFFFFF) return fault(CarriedFault::absent);  // no PNG chunk
        if (std::memcmp(head + 4, "IEND", 4) == 0) return fault(CarriedFault::absent);
        if (std::memcmp(head + 4, CARRIED_PNG_CHUNK, 4) != 0) {
            if (!source.skip(uint64_t{length} + 4)) return short_read(source, CarriedFault::absent);
            continue;
        }
        if (length > PAYLOAD_MAX) return fault(CarriedFault::oversized);
        std::vector<uint8_t> chunk(4 + size_t{length} + 4);  // type, data, CRC
        std::memcpy(chunk.data(), head + 4, 4);
        if (!read_all(source, chunk.data() + 4, length + 4)) {
            return short_read(source, CarriedFault::cut);
        }
        if (crc32_of(chunk.data(), 4 + length) != u32_be(chunk.data() + 4 + length)) {
            return fault(CarriedFault::checksum);
        }
        return from_payload(chunk.data() + 4, length);
    }
}

// --- MP4: ISO base media boxes ----------------------------------------------------------------

constexpr uint64_t TO_END = UINT64_MAX;  // a box that runs to the end of the file

struct Box {
    char type[4];
    uint64_t body = 0;  // bytes after the box's head; TO_END for the last box
};

// The head of the next box within `left` bytes (TO_END: the rest of the file), which it takes
// off `left`. False at the end or for a head that does not fit.
bool next_box(ByteSource& source, uint64_t& left, Box& box) {
    if (left != TO_END && left < 8) return false;
    uint8_t head[16];
    if (!read_all(source, head, 8)) return false;
    std::memcpy(box.type, head + 4, 4);
    uint64_t size = u32_be(head), head_bytes = 8;
    if (size == 1) {
        if (!read_all(source, head + 8, 8)) return false;
        size = uint64_t{u32_be(head + 8)} << 32 | u32_be(head + 12);
        head_bytes = 16;
    }
    if (left != TO_END && left < head_bytes) return false;
    if (size == 0) {
        box.body = left == TO_END ? TO_END : left - head_bytes;
    } else {
        if (size < head_bytes || (left != TO_END && size > left)) return false;
        box.body = size - head_bytes;
    }
    if (left != TO_END) left -= box.body == TO_END ? left : box.body + head_bytes;
    return true;
}

bool is(const Box& box, const char* type) {
    return std::memcmp(box.type, type, 4) == 0;
}

bool skip_body(ByteSource& source, const Box& box) {
    return box.body == TO_END || source.skip(box.body);
}

// The 1-based index the keys box gives CARRIED_TAG; 0 when it names none.
uint32_t tag_index(const uint8_t* keys, size_t size) {
    if (size < 8) return 0;  // version and flags, entry count
    const uint32_t count = u32_be(keys + 4);
    size_t at = 8;
    const size_t name_size = std::strlen(CARRIED_TAG);
    for (uint32_t i = 1; i <= count && at + 8 <= size; ++i) {
        const uint32_t entry = u32_be(keys + at);
        if (entry < 8 || entry > size - at) return 0;
        if (std::memcmp(keys + at + 4, "mdta", 4) == 0 && entry - 8 == name_size &&
            std::memcmp(keys + at + 8, CARRIED_TAG, name_size) == 0) {
            return i;
        }
        at += entry;
    }
    return 0;
}

// Within an ilst item: its data box, whose value (after type and locale) is the tag's text.
CarriedRecording find_in_item(ByteSource& source, uint64_t left) {
    Box box;
    while (next_box(source, left, box)) {
        if (!is(box, "data")) {
            if (!skip_body(source, box)) break;
            continue;
        }
        if (box.body == TO_END || box.body < 8) return fault(CarriedFault::cut);
        if (box.body - 8 > TAG_TEXT_MAX) return fault(CarriedFault::oversized);
        std::vector<uint8_t> value(size_t(box.body));
        if (!read_all(source, value.data(), value.size())) {
            return short_read(source, CarriedFault::cut);
        }
        return from_tag_text(value.data() + 8, value.size() - 8);
    }
    return short_read(source, CarriedFault::cut);
}

// Passes over the head of a meta box of `body` bytes and its first box, the handler (hdlr),
// taking them from `body`. The box is full in FFmpeg's files (version and flags first) and
// plain in QuickTime's and in some muxers' (the handler at once); the handler says which.
bool pass_meta_head(ByteSource& source, uint64_t& body) {
    uint8_t head[12];
    if ((body != TO_END && body < 8) || !read_all(source, head, 8)) return false;
    size_t at = 0;  // where the handler's box starts in `head`
    if (std::memcmp(head + 4, "hdlr", 4) != 0) {
        if (u32_be(head) != 0 || !read_all(source, head + 8, 4) ||
            std::memcmp(head + 8, "hdlr", 4) != 0) {
            return false;
        }
        at = 4;
    }
    const uint64_t handler = u32_be(head + at), taken = at + handler;
    if (handler < 8 || (body != TO_END && taken > body)) return false;
    if (!source.skip(handler - 8)) return false;  // the rest of the handler
    if (body != TO_END) body -= taken;
    return true;
}

// Walks the boxes within `left` for moov/udta/meta/keys+ilst, `depth` deep; absent when the
// tag is not among them.
CarriedRecording find_in_boxes(ByteSource& source, uint64_t left, int depth, uint32_t& index) {
    if (depth > DEPTH_MAX) return fault(CarriedFault::absent);
    Box box;
    while (next_box(source, left, box)) {
        if (is(box, "moov") || is(box, "udta") || is(box, "meta")) {
            uint64_t body = box.body;
            if (is(box, "meta") && !pass_meta_head(source, body)) break;
            CarriedRecording found = find_in_boxes(source, body, depth + 1, index);
            // One moov in a file: what it lacks, the file lacks.
            if (found.fault != CarriedFault::absent || is(box, "moov")) return found;
            continue;
        }
        if (is(box, "keys") && box.body != TO_END && box.body <= KEYS_MAX) {
            std::vector<uint8_t> keys(size_t(box.body));
            if (!read_all(source, keys.data(), keys.size())) break;
            index = tag_index(keys.data(), keys.size());
            continue;
        }
        if (is(box, "ilst") && index != 0) {
            uint64_t items = box.body;
            Box item;
            while (next_box(source, items, item)) {
                if (u32_be(reinterpret_cast<const uint8_t*>(item.type)) == index) {
                    return find_in_item(source, item.body);
                }
                if (!skip_body(source, item)) break;
            }
            return short_read(source, CarriedFault::absent);
        }
        if (!skip_body(source, box)) return short_read(source, CarriedFault::absent);
    }
    // What is left of the box is passed over, so that its parent goes on at its next box.
    if (left != TO_END && left > 0) source.skip(left);
    return short_read(source, CarriedFault::absent);
}

CarriedRecording find_in_mp4(ByteSource& source) {
    uint32_t index = 0;
    return find_in_boxes(source, TO_END, 0, index);
}

// --- WebM: EBML elements ----------------------------------------------------------------------

constexpr uint32_t EBML_SEGMENT = 0x18538067;
constexpr uint32_t EBML_TAGS = 0x1254C367;
constexpr uint32_t EBML_TAG = 0x7373;
constexpr uint32_t EBML_SIMPLE_TAG = 0x67C8;
constexpr uint32_t EBML_TAG_NAME = 0x45A3;
constexpr uint32_t EBML_TAG_STRING = 0x4487;
constexpr uint64_t UNKNOWN_SIZE = UINT64_MAX;

// An element's head: its ID (marker bits kept) and size (UNKNOWN_SIZE when all ones).
struct Element {
    uint32_t id = 0;
    uint64_t size = 0;
    uint64_t head = 0;  // bytes of the ID and size
};

// A variable-length number whose first byte is `first`: its length, 0 when it has none.
int vint_length(uint8_t first) {
    for (int n = 1; n <= 8; ++n) {
        if (first & (0x80 >> (n - 1))) return n;
    }
    return 0;
}

// Reads the element head at the source; false at the end or for a head that is none.
bool next_element(ByteSource& source, Element& e) {
    uint8_t b[8];
    if (!read_all(source, b, 1)) return false;
    const int id_length = vint_length(b[0]);
    if (id_length == 0 || id_length > 4 || !read_all(source, b + 1, size_t(id_length - 1))) {
        return false;
    }
    e.id = 0;
    for (int i = 0; i < id_length; ++i) e.id = e.id << 8 | b[i];
    if (!read_all(source, b, 1)) return false;
    const int size_length = vint_length(b[0]);
    if (size_length == 0 || !read_all(source, b + 1, size_t(size_length - 1))) return false;
    uint64_t size = b[0] & (0xFF >> size_length);
    bool all_ones = size == uint64_t(0xFF >> size_length);
    for (int i = 1; i < size_length; ++i) {
        size = size << 8 | b[i];
        all_ones = all_ones && b[i] == 0xFF;
    }
    e.size = all_ones ? UNKNOWN_SIZE : size;
    e.head = uint64_t(id_length + size_length);
    return true;
}

// Reads the element heads in `bytes` one by one.
struct ElementsIn {
    const uint8_t* at;
    const uint8_t* end;
    // The next element whose whole body is inside; false at the end or for one that is not.
    bool next(uint32_t& id, const uint8_t*& body, uint64_t& size) {
        if (at >= end) return false;
        MemorySource source(at, size_t(end - at));
        Element e;
        if (!next_element(source, e) || e.size == UNKNOWN_SIZE ||
            e.size > uint64_t(end - at) - e.head) {
            return false;
        }
        id = e.id;
        body = at + e.head;
        size = e.size;
        at = body + e.size;
        return true;
    }
};

// A SimpleTag's body: its TagString when its TagName is CARRIED_TAG.
CarriedRecording from_simple_tag(const uint8_t* bytes, size_t size) {
    ElementsIn elements{bytes, bytes + size};
    uint32_t id = 0;
    const uint8_t* body = nullptr;
    uint64_t length = 0;
    const uint8_t* text = nullptr;
    uint64_t text_size = 0;
    bool named = false;
    while (elements.next(id, body, length)) {
        if (id == EBML_TAG_NAME) {
            named =
                length == std::strlen(CARRIED_TAG) && std::memcmp(body, CARRIED_TAG, length) == 0;
        } else if (id == EBML_TAG_STRING) {
            text = body;
            text_size = length;
        }
    }
    if (!named) return fault(CarriedFault::absent);
    if (!text) return fault(CarriedFault::cut);
    return from_tag_text(text, size_t(text_size));
}

// Walks the elements within `left` bytes (UNKNOWN_SIZE: the rest of the file) for
// Segment/Tags/Tag/SimpleTag, `depth` deep.
CarriedRecording find_in_elements(ByteSource& source, uint64_t left, int depth) {
    if (depth > DEPTH_MAX) return fault(CarriedFault::absent);
    Element e;
    while ((left == UNKNOWN_SIZE || left > 0) && next_element(source, e)) {
        if (left != UNKNOWN_SIZE) {
            if (e.head > left || (e.size != UNKNOWN_SIZE && e.size > left - e.head)) break;
            left -= e.head + (e.size == UNKNOWN_SIZE ? left - e.head : e.size);
        }
        const bool enter = e.id == EBML_SEGMENT || e.id == EBML_TAGS || e.id == EBML_TAG;
        if (enter) {
            CarriedRecording found = find_in_elements(source, e.size, depth + 1);
            if (found.fault != CarriedFault::absent || e.size == UNKNOWN_SIZE) return found;
            continue;
        }
        if (e.size == UNKNOWN_SIZE) break;  // a live cluster: nothing after it can be reached
        if (e.id == EBML_SIMPLE_TAG && e.size <= SIMPLE_TAG_MAX) {
            std::vector<uint8_t> tag(size_t(e.size));
            if (!read_all(source, tag.data(), tag.size())) {
                return short_read(source, CarriedFault::cut);
            }
            CarriedRecording found = from_simple_tag(tag.data(), tag.size());
            if (found.fault != CarriedFault::absent) return found;
            continue;
        }
        if (!source.skip(e.size)) return short_read(source, CarriedFault::absent);
    }
    // What is left of the element is passed over, so that its parent goes on at its next one.
    if (left != UNKNOWN_SIZE && left > 0) source.skip(left);
    return short_read(source, CarriedFault::absent);
}

CarriedRecording find_in_webm(ByteSource& source) {
    return find_in_elements(source, UNKNOWN_SIZE, 0);
}

}  // namespace

bool ByteSource::skip(uint64_t n) {
    uint8_t scrap[4096];
    while (n > 0) {
        const size_t step = size_t(std::min<uint64_t>(n, sizeof scrap));
        if (read(scrap, step) != step) return false;
        n -= step;
    }
    return true;
}

size_t MemorySource::read(uint8_t* to, size_t n) {
    const size_t got = std::min(n, size - at);
    if (got > 0) std::memcpy(to, bytes + at, got);
    at += got;
    return got;
}

bool MemorySource::skip(uint64_t n) {
    if (n > size - at) {
        at = size;
        return false;
    }
    at += size_t(n);
    return true;
}

Carrier carrier_of(const uint8_t* head, size_t size) {
    auto starts = [&](const char* signature, size_t n, size_t from = 0) {
        return size >= from + n && std::memcmp(head + from, signature, n) == 0;
    };
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Carrier::gif;
    if (starts("\x89PNG\r\n\x1a\n", 8)) return Carrier::png;
    if (starts("ftyp", 4, 4)) return Carrier::mp4;
    if (starts("\x1a\x45\xdf\xa3", 4)) return Carrier::webm;
    return Carrier::none;
}

const char* carrier_name(Carrier kind) {
    switch (kind) {
        case Carrier::gif:
            return "GIF";
        case Carrier::png:
            return "PNG";
        case Carrier::mp4:
            return "MP4";
        case Carrier::webm:
            return "WebM";
        case Carrier::none:
            break;
    }
    return "file";
}

CarriedRecording find_carried_recording(ByteSource& source, Carrier kind) {
    switch (kind) {
        case Carrier::gif:
            return find_in_gif(source);
        case Carrier::png:
            return find_in_png(source);
        case Carrier::mp4:
            return find_in_mp4(source);
        case Carrier::webm:
            return find_in_webm(source);
        case Carrier::none:
            break;
    }
    return fault(CarriedFault::absent);
}

CarriedRecording find_carried_recording(const uint8_t* bytes, size_t size) {
    MemorySource source(bytes, size);
    return find_carried_recording(source, carrier_of(bytes, size));
}

std::vector<uint8_t> carried_payload(const uint8_t* recording, size_t size) {
    size = std::min<size_t>(size, RECORDING_MAX);
    std::vector<uint8_t> payload(CARRIED_HEAD_BYTES + size);
    payload[0] = CARRIED_VERSION;
    put_u32_le(payload.data() + 1, uint32_t(size));
    put_u32_le(payload.data() + 5, crc32_of(recording, size));
    if (size > 0) std::memcpy(payload.data() + CARRIED_HEAD_BYTES, recording, size);
    return payload;
}

std::string carried_tag_text(const std::vector<uint8_t>& payload) {
    std::string text;
    text.reserve((payload.size() + 2) / 3 * 4);
    for (size_t i = 0; i < payload.size(); i += 3) {
        const size_t n = std::min<size_t>(3, payload.size() - i);
        uint32_t v = uint32_t{payload[i]} << 16;
        if (n > 1) v |= uint32_t{payload[i + 1]} << 8;
        if (n > 2) v |= payload[i + 2];
        for (size_t k = 0; k < 4; ++k) text += k <= n ? BASE64[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

uint32_t crc32_of(const uint8_t* bytes, size_t size, uint32_t crc) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string carried_fault_message(Carrier kind, CarriedFault why, uint8_t version) {
    const std::string a = std::string(kind == Carrier::mp4 ? "an " : "a ") + carrier_name(kind);
    if (why == CarriedFault::absent) return "is " + a + " that carries no recording";
    std::string detail;
    switch (why) {
        case CarriedFault::cut:
            detail = "the file ends inside it";
            break;
        case CarriedFault::oversized:
            detail = "it is longer than a recording of 800,000 samples";
            break;
        case CarriedFault::version:
            detail = "its layout is version " + std::to_string(version) + ", and only version " +
                     std::to_string(CARRIED_VERSION) + " is read";
            break;
        case CarriedFault::length:
            detail = "its length is not that of the bytes it holds";
            break;
        case CarriedFault::checksum:
            detail = "its CRC-32 does not match its bytes";
            break;
        case CarriedFault::encoding:
            detail = "its tag is not base64";
            break;
        case CarriedFault::unread:
            detail = "the file could not be read";
            break;
        case CarriedFault::refused:
        case CarriedFault::none:
        case CarriedFault::absent:
            break;
    }
    return "is " + a + " whose recording is damaged: " + detail;
}

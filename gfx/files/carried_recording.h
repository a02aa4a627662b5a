// The recording an export carries: a GIF, PNG, MP4 or WebM made of a recording holds its bytes,
// so that the file opens again as that recording. The layout, the same payload in all four, is
// docs/embedded-recording.md; this is its one definition, for writing and for reading.
//
// The payload: a version byte (CARRIED_VERSION), the recording's length as 32 bits and its
// CRC-32 (that of PNG and zlib) as 32 bits, both little-endian, then the recording's bytes.
// - GIF: an application extension "INKCRAFT" "PEN" whose data sub-blocks hold the payload.
// - PNG: an ancillary, private, safe-to-copy chunk "peNr" whose data is the payload.
// - MP4 and WebM: the file's metadata tag "INKCRAFT_RECORDING", the payload in base64: in MP4
//   an item of moov/udta/meta (keys and ilst), in WebM a SimpleTag of Segment/Tags.
// Reading is a bounded walk over the file's blocks, chunks, boxes or elements, read forward
// (a pipe will do); nothing of the picture or the video is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t CARRIED_VERSION = 1;
constexpr size_t CARRIED_HEAD_BYTES = 9;  // version, length, CRC-32
// The GIF application extension's identifier and authentication code, 8 and 3 bytes.
constexpr char CARRIED_GIF_APPLICATION[] = "INKCRAFTPEN";
// The PNG chunk's type.
constexpr char CARRIED_PNG_CHUNK[] = "peNr";
// The metadata tag of a video.
constexpr char CARRIED_TAG[] = "INKCRAFT_RECORDING";
// How many bytes of a file's start tell what it is.
constexpr size_t CARRIER_SIGNATURE_BYTES = 12;

// What kind of file may carry a recording.
enum class Carrier : uint8_t { none, gif, png, mp4, webm };
// The kind a file whose first min(size, CARRIER_SIGNATURE_BYTES) bytes are at `head` is, by its
// signature: none for anything else (a pen recording among it). WebM stands for any Matroska.
Carrier carrier_of(const uint8_t* head, size_t size);
// "GIF", "PNG", "MP4", "WebM".
const char* carrier_name(Carrier kind);

// Why a file of a carrier's kind gives no recording.
enum class CarriedFault : uint8_t {
    none,       // it carries one, whole
    absent,     // it carries none
    cut,        // it ends inside the recording, or its blocks around it are broken
    oversized,  // the payload is longer than any recording's
    version,    // a payload of another layout version
    length,     // the payload's length is not the recording's length field
    checksum,   // the recording's bytes are not those its CRC-32 was made of
    encoding,   // a video's tag is not base64
    unread,     // the file could not be read (errno in `error`)
    refused,    // what it carries is not a plain pen recording (pen_check says why)
};

struct CarriedRecording {
    CarriedFault fault = CarriedFault::absent;
    uint8_t version = 0;         // the payload's version byte, when there was one
    int error = 0;               // errno, for CarriedFault::unread
    std::vector<uint8_t> bytes;  // the recording, when fault is none
};

// A file read forward, from its start. read() fills up to `n` bytes and gives how many it got:
// fewer only at the end of the file or on an error, whose errno goes into `error`.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t read(uint8_t* to, size_t n) = 0;
    // Passes over `n` bytes; false when the file ends first or cannot be read.
    virtual bool skip(uint64_t n);
    int error = 0;
};

// A file of `size` bytes in memory.
class MemorySource final : public ByteSource {
public:
    MemorySource(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}
    size_t read(uint8_t* to, size_t n) override;
    bool skip(uint64_t n) override;

private:
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

// The recording a file of kind `kind` carries, read from `source` positioned at its start.
CarriedRecording find_carried_recording(ByteSource& source, Carrier kind);
// The same of `size` bytes in memory, of the kind their signature says.
CarriedRecording find_carried_recording(const uint8_t* bytes, size_t size);

// The payload that carries the `size` bytes of `recording`, a recording file: a header and at
// most PEN_RECORD_MAX samples (longer ones are cut there).
std::vector<uint8_t> carried_payload(const uint8_t* recording, size_t size);
// The payload as a video's tag holds it: base64, with padding.
std::string carried_tag_text(const std::vector<uint8_t>& payload);
// The CRC-32 of `size` bytes, as PNG and zlib compute it.
uint32_t crc32_of(const uint8_t* bytes, size_t size, uint32_t crc = 0);

// What follows a file's name when it gives no recording: "is a GIF that carries no recording",
// "is a PNG whose recording is damaged: ...".
std::string carried_fault_message(Carrier kind, CarriedFault fault, uint8_t version);

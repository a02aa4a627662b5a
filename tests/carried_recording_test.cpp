// The recording a GIF, PNG, MP4 or WebM carries: found by the bounded walk of each kind, from
// memory, a file and a pipe alike, loaded byte for byte; and everything hostile about it
// refused with one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gfx/files/carried_recording.h"
#include "gfx/files/pen_check.h"
#include "gfx/files/pen_file.h"
#include "support/carrier_files.h"
#include "support/display_fixture.h"

namespace {

// Wraps synthetic recordings in GIF, PNG, MP4 and WebM files and checks what the readers make of
// them. The bytes are built in layers: recording() makes them, payload_of() puts a version, length
// and CRC-32 in front, and carried_content() with carrier_file() fits the result to one kind of
// file. The finder and the checker take a file from memory; the loaders take it by name or through
// a pipe and must agree with them. A load leaves its recording in state shared by the tests, so it
// is read back right after.
const Carrier KINDS[] = {Carrier::gif, Carrier::png, Carrier::mp4, Carrier::webm};

// Positions rise with the index, so a lost or swapped sample changes the bytes. By the sizes used
// further down, n samples take 53 + 9n bytes: 98 for five.
Bytes recording(size_t n) {
    std::vector<PenRecord> samples;
    for (size_t i = 0; i < n; ++i) {
        samples.push_back({int32_t(10 + i), int32_t(20 + 3 * i), uint8_t(i % 3 ? 1 : 0)});
    }
    return pen_file_bytes("carried.pen", uint32_t(n), samples.data(), n);
}

Bytes payload_of(const Bytes& r) {
    return carried_payload(r.data(), r.size());
}

void write_all(const std::string& name, const Bytes& b) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
}

// load_pen_fd of the bytes through a pipe, written by a thread of its own.
int load_through_pipe(const Bytes& b, PenCheck& check) {
    int ends[2];
    if (::pipe(ends) != 0) return -2;
    // A pipe holds a limited number of bytes, so writing a large file before anyone reads would
    // block for good; the oversized GIF is over 7 MB. For the same reason the join comes after the
    // load. Closing the write end is what gives the reader its end of file.
    std::thread writer([&] {
        size_t at = 0;
        while (at < b.size()) {
            const ssize_t n = ::write(ends[1], b.data() + at, b.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        ::close(ends[1]);
    });
    const int loaded = load_pen_fd(ends[0], &check);
    writer.join();
    return loaded;
}

TEST(CarriedRecording, EachKindGivesItsRecordingByteForByte) {
    ScratchDir dir;
    // Forty samples make 53 + 9 * 40 = 413 bytes, 422 with the payload's 9-byte head. A GIF
    // sub-block holds at most 255, so the GIF reader has to join more than one.
    const Bytes source = recording(40);
    for (Carrier kind : KINDS) {
        SCOPED_TRACE(carrier_name(kind));
        const Bytes file = carrier_file(kind, carried_content(kind, payload_of(source)));
        EXPECT_EQ(carrier_of(file.data(), file.size()), kind);
        const CarriedRecording found = find_carried_recording(file.data(), file.size());
        ASSERT_EQ(found.fault, CarriedFault::none);
        EXPECT_EQ(found.bytes, source);
        const PenCheck checked = pen_file_check(file.data(), file.size());
        EXPECT_TRUE(pen_check_playable(checked));
        EXPECT_FALSE(pen_check_odd(checked));
        EXPECT_EQ(checked.samples, 40u);

        write_all("file", file);
        PenCheck loaded;
        ASSERT_EQ(load_pen_file("file", &loaded), 0);
        EXPECT_EQ(pen_recording_bytes(), source);
        EXPECT_EQ(pen_check_message(loaded), "");
        // Clears the header left by the load from the file, so the second check cannot pass on
        // what that load stored.
        pen_header = PenHeader{};
        ASSERT_EQ(load_through_pipe(file, loaded), 0);
        EXPECT_EQ(pen_recording_bytes(), source);
    }
}

// The meta box of an MP4 is full (version and flags) in FFmpeg's files and plain in others'.
TEST(CarriedRecording, AnMp4WhoseMetaBoxIsPlainGivesItToo) {
    const Bytes source = recording(12);
    // A full box has four bytes of version and flags before its children and a plain one has none,
    // so a walk that assumed one form would start four bytes off in the other.
    const Bytes file = mp4_with_plain_meta(carried_content(Carrier::mp4, payload_of(source)));
    const CarriedRecording found = find_carried_recording(file.data(), file.size());
    ASSERT_EQ(found.fault, CarriedFault::none);
    EXPECT_EQ(found.bytes, source);
}

TEST(CarriedRecording, AFileThatCarriesNoneSaysSoInOneLine) {
    ScratchDir dir;
    for (Carrier kind : KINDS) {
        const Bytes file = carrier_file(kind, {}, false);
        write_all("plain", file);
        std::string failure;
        // Cleared first, so that the check after the call shows that no system error was reported:
        // the file can be read and only its content is refused.
        errno = 0;
        EXPECT_EQ(read_pen_recording("plain", failure), -1);
        EXPECT_EQ(errno, 0);
        const std::string a = kind == Carrier::mp4 ? "an " : "a ";
        EXPECT_EQ(failure, "plain is " + a + carrier_name(kind) + " that carries no recording");
        EXPECT_EQ(pen_header_count(), 0u);
    }
}

// Each case: the bytes of one kind of file, and the fault and line they give.
struct Hostile {
    const char* what;
    Bytes file;
    // What the checker reports. The finder gives the same, except that it gives none where this is
    // refused.
    CarriedFault fault;
    const char* says;
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.what;
}

// Works on a copy, so the shared good bytes stay as they are for the next case. An offset past the
// end throws instead of writing outside.
Bytes with(Bytes b, size_t at, uint8_t value) {
    b.at(at) = value;
    return b;
}

Bytes cut_to(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

std::vector<Hostile> hostile_cases() {
    const Bytes source = recording(5);
    const Bytes good = payload_of(source);
    auto in = [](Carrier kind, const Bytes& payload) {
        return carrier_file(kind, carried_content(kind, payload));
    };
    // Puts the text in as it stands, without carried_content(), so that a tag can hold malformed
    // base64.
    auto text = [](Carrier kind, const std::string& t) {
        return carrier_file(kind, Bytes(t.begin(), t.end()));
    };
    // payload_of() computes the length and CRC-32 over the altered bytes, so this recording and
    // the relabelled one pass the payload's own checks and reach the check of the recording
    // itself.
    Bytes odd = source;  // bytes after its last sample
    odd.push_back(0);
    Bytes relabelled = source;
    relabelled[3] = 'X';
    // The payload offsets below add up the parts before it. In the GIF the extension starts at 19,
    // its introducer and name take 14 bytes and the sub-block length 1, which gives 34. In the PNG
    // the signature, the 25-byte IHDR chunk and the next chunk's length and type give 41.
    const Bytes gif = in(Carrier::gif, good), png = in(Carrier::png, good);
    const Bytes mp4 = in(Carrier::mp4, good), webm = in(Carrier::webm, good);
    // Where each kind's payload starts in its file.
    const size_t gif_at = 19 + 14 + 1, png_at = 8 + 25 + 8;
    // One byte more than 800,000 samples need: 9 + 53 + 7,200,000 + 1. The length field still says
    // 98, yet the expected fault is oversized and not length, so the size limit has to win.
    Bytes oversized = good;
    oversized.resize(CARRIED_HEAD_BYTES + 53 + 9 * 800000 + 1);
    Bytes longer_length = good;
    // This is the low byte of the length: 98 becomes 99 while the recording still has 98 bytes.
    longer_length[1] += 1;
    Bytes png_huge = png;
    png_huge[png_at - 8] = 0x70;  // a chunk length of 1.8 GB
    Bytes mp4_past_parent = mp4;
    // The udta box (after ftyp's 20 bytes, moov's head and mvhd's 108) larger than its moov.
    const size_t udta = 20 + 8 + 108;
    // Box sizes are big-endian, so the top byte alone lifts this one past two billion. The walk
    // has to report no recording instead of following that size.
    mp4_past_parent[udta] = 0x7F;
    // Offsets into good: 0 is the version, 1 to 4 the length, 5 to 8 the CRC-32, and the recording
    // starts at 9, so byte 20 is byte 11 of the recording.
    return {
        {"gif version 2", in(Carrier::gif, with(good, 0, 2)), CarriedFault::version,
         "is a GIF whose recording is damaged: its layout is version 2, and only version 1 is "
         "read"},
        {"gif version 0", in(Carrier::gif, with(good, 0, 0)), CarriedFault::version, "version 0"},
        {"gif length one more", in(Carrier::gif, longer_length), CarriedFault::length,
         "its length is not that of the bytes it holds"},
        {"gif CRC wrong", in(Carrier::gif, with(good, 5, good[5] ^ 1)), CarriedFault::checksum,
         "its CRC-32 does not match its bytes"},
        {"gif a recording byte changed", in(Carrier::gif, with(good, 20, good[20] ^ 0x40)),
         CarriedFault::checksum, "CRC-32"},
        {"gif empty payload", in(Carrier::gif, {}), CarriedFault::cut, "the file ends inside it"},
        {"gif head only", in(Carrier::gif, cut_to(good, 5)), CarriedFault::cut, "ends inside"},
        {"gif cut inside the payload", cut_to(gif, gif_at + 30), CarriedFault::cut,
         "is a GIF whose recording is damaged: the file ends inside it"},
        {"gif cut before it", cut_to(gif, 20), CarriedFault::absent, "carries no recording"},
        {"gif longer than any recording", in(Carrier::gif, oversized), CarriedFault::oversized,
         "longer than a recording of 800,000 samples"},
        {"gif a stray block byte", with(gif, 19, 0x99), CarriedFault::absent,
         "carries no recording"},
        {"gif an odd recording", in(Carrier::gif, payload_of(odd)), CarriedFault::refused,
         "is a GIF whose recording is damaged: bytes follow its last sample"},
        {"gif a relabelled recording", in(Carrier::gif, payload_of(relabelled)),
         CarriedFault::refused, "labels are not a recording's"},
        {"gif a recording shorter than a header", in(Carrier::gif, payload_of(cut_to(source, 52))),
         CarriedFault::refused, "shorter than a recording's 53-byte header"},
        {"png chunk CRC wrong", with(png, png.size() - 12 - 23, png[png.size() - 35] ^ 1),
         CarriedFault::checksum, "is a PNG whose recording is damaged: its CRC-32"},
        {"png chunk of 1.8 GB", png_huge, CarriedFault::oversized, "longer than a recording"},
        {"png cut inside the chunk", cut_to(png, png_at + 40), CarriedFault::cut, "ends inside"},
        {"png version 9", in(Carrier::png, with(good, 0, 9)), CarriedFault::version, "version 9"},
        {"png signature only", cut_to(png, 8), CarriedFault::absent, "is a PNG that carries no"},
        {"mp4 not base64", text(Carrier::mp4, "AQ#="), CarriedFault::encoding,
         "is an MP4 whose recording is damaged: its tag is not base64"},
        {"mp4 base64 of a wrong length", text(Carrier::mp4, "AQI"), CarriedFault::encoding,
         "not base64"},
        {"mp4 padding inside", text(Carrier::mp4, "AQ==AQID"), CarriedFault::encoding, "base64"},
        {"mp4 CRC wrong", in(Carrier::mp4, with(good, 6, good[6] ^ 1)), CarriedFault::checksum,
         "CRC-32"},
        {"mp4 udta past its moov", mp4_past_parent, CarriedFault::absent, "carries no recording"},
        {"mp4 cut inside the tag", cut_to(mp4, mp4.size() - 40), CarriedFault::cut, "ends inside"},
        {"webm not base64", text(Carrier::webm, "!!!!"), CarriedFault::encoding,
         "is a WebM whose recording is damaged: its tag is not base64"},
        {"webm version 3", in(Carrier::webm, with(good, 0, 3)), CarriedFault::version, "version 3"},
        {"webm cut inside the tag", cut_to(webm, webm.size() - 60), CarriedFault::cut,
         "ends inside"},
        {"webm an odd recording", in(Carrier::webm, payload_of(odd)), CarriedFault::refused,
         "bytes follow its last sample"},
    };
}

class CarriedHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(CarriedHostile, IsRefusedWithOneLine) {
    const Hostile& h = GetParam();
    ScratchDir dir;
    const CarriedRecording found = find_carried_recording(h.file.data(), h.file.size());
    const PenCheck checked = pen_file_check(h.file.data(), h.file.size());
    // Here the container and the payload are in order and only the recording inside is bad, which
    // the finder does not judge; the checker does.
    if (h.fault == CarriedFault::refused) {
        EXPECT_EQ(found.fault, CarriedFault::none);
    } else {
        EXPECT_EQ(found.fault, h.fault);
    }
    EXPECT_EQ(checked.carried, h.fault);
    EXPECT_FALSE(pen_check_playable(checked));
    EXPECT_NE(pen_check_message(checked).find(h.says), std::string::npos)
        << pen_check_message(checked);

    // A program says the same, and loads nothing; from a file and from a pipe alike.
    write_all("hostile", h.file);
    std::string failure;
    errno = 0;
    EXPECT_EQ(read_pen_recording("hostile", failure), -1);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(failure, "hostile " + pen_check_message(checked));
    EXPECT_EQ(failure.find('\n'), std::string::npos);
    EXPECT_EQ(pen_header_count(), 0u);
    PenCheck piped;
    EXPECT_EQ(load_through_pipe(h.file, piped), -1);
    EXPECT_EQ(pen_check_message(piped), pen_check_message(checked));
}

INSTANTIATE_TEST_SUITE_P(Cases, CarriedHostile, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 // GoogleTest allows only letters, digits and underscores here,
                                 // and no name twice: "png chunk of 1.8 GB" becomes
                                 // png_chunk_of_1_8_GB. The cast keeps negative char values out of
                                 // isalnum, which is undefined for them.
                                 name += std::isalnum(uint8_t(*c)) ? *c : '_';
                             }
                             return name;
                         });

// The layout's fixed bytes, as docs/embedded-recording.md gives them.
TEST(CarriedRecording, PayloadIsVersionLengthCrcAndTheBytes) {
    const Bytes r = {'a', 'b', 'c'};
    const Bytes p = payload_of(r);
    // CRC-32 of "abc" is 0x352441C2.
    EXPECT_EQ(p, (Bytes{1, 3, 0, 0, 0, 0xC2, 0x41, 0x24, 0x35, 'a', 'b', 'c'}));
    // Twelve bytes are four groups of three, hence 16 characters and no padding; 1, 3, 0 gives
    // AQMA. The next two checks leave one and two bytes over, padded with two and one equals
    // signs.
    EXPECT_EQ(carried_tag_text(p), "AQMAAADCQSQ1YWJj");
    EXPECT_EQ(carried_tag_text({1}), "AQ==");
    EXPECT_EQ(carried_tag_text({1, 2}), "AQI=");
}

// A pen recording is never taken for a file that carries one, nor the other way round.
TEST(CarriedRecording, SignaturesTellTheKinds) {
    const Bytes pen = recording(1);
    EXPECT_EQ(carrier_of(pen.data(), pen.size()), Carrier::none);
    // The size is given because the MP4 heads begin with zero bytes, where strlen would stop at
    // once. Their literals are in two pieces since the f after \x20 would be read as one more hex
    // digit.
    const struct {
        const char* head;
        size_t size;
        Carrier kind;
    } heads[] = {
        {"GIF87a", 6, Carrier::gif},
        {"GIF89a", 6, Carrier::gif},
        {"GIF88a", 6, Carrier::none},
        {"\x89PNG\r\n\x1a\n", 8, Carrier::png},
        {"\x89PNG", 4, Carrier::none},
        {"\0\0\0\x20"
         "ftypisom",
         12, Carrier::mp4},
        {"\0\0\0\x20"
         "ftp",
         7, Carrier::none},
        {"\x1a\x45\xdf\xa3", 4, Carrier::webm},
        {"", 0, Carrier::none},
    };
    for (const auto& h : heads) {
        EXPECT_EQ(carrier_of(reinterpret_cast<const uint8_t*>(h.head), h.size), h.kind) << h.head;
    }
}

}  // namespace

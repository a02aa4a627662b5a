// Resource archives: listing, extracting, deleting and appending on a fuzzed archive, each
// compared with a slow reading of the archive's bytes. Extraction writes only plain names in
// the working directory (the scratch directory checks that nothing lands above it), a refused
// operation leaves the archive byte for byte as it was, and "tmp.tmp" never stays behind.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "gfx/files/archive.h"

namespace {

const std::string ARCHIVE = "game.res";
const std::string ADDED = "add.dat";
using Bytes = std::vector<uint8_t>;

struct Member {
    std::string field;  // the 12 name bytes
    int32_t size;
    size_t data;  // offset of the member's bytes
};

// What the archive holds, read the slow way, up to its first broken entry.
struct Walk {
    bool header = false;  // 34 bytes or more: the count was read
    int32_t count = 0;
    std::vector<Member> members;
    bool whole = false;  // all `count` members are sound
    size_t end = 0;      // offset after the last member, when whole
};

Walk walk(const Bytes& a) {
    Walk w;
    if (a.size() < RES_HEADER_SIZE) return w;
    w.header = true;
    w.count = static_cast<int32_t>(get_u32(&a[30]));
    size_t pos = RES_HEADER_SIZE;
    for (int32_t i = 0; i < w.count; ++i) {
        if (a.size() - pos < RES_ENTRY_SIZE) return w;
        auto size = static_cast<int32_t>(get_u32(&a[pos + 12]));
        if (size < 0 || size_t(size) > a.size() - pos - RES_ENTRY_SIZE) return w;
        w.members.push_back({std::string(a.begin() + long(pos), a.begin() + long(pos) + 12), size,
                             pos + RES_ENTRY_SIZE});
        pos += RES_ENTRY_SIZE + size_t(size);
    }
    w.whole = w.count >= 0;
    w.end = pos;
    return w;
}

std::string padded(const std::string& name) {
    std::string field(12, '\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 12), field.begin());
    return field;
}

bool plain(const std::string& name) {
    return !name.empty() && name.size() <= 12 && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

// The member's name as a caller would pass it: its bytes up to the first zero.
std::string c_name(const std::string& field) {
    return field.substr(0, std::min(field.find('\0'), field.size()));
}

void check_files(std::vector<std::string> expected) {
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    FUZZ_CHECK(files_in() == expected);
}

// res_count after an operation: the archive's count once its header was read.
void check_count(const Walk& w, int32_t before, int32_t extra = 0) {
    FUZZ_CHECK(res_count == (w.header ? w.count + extra : before));
}

void check_list(int capacity) {
    Bytes a = read_bytes(ARCHIVE);
    Walk w = walk(a);
    auto slots = std::make_unique<char[][13]>(size_t(std::max(capacity, 1)));
    std::memset(slots.get(), 0x7E, 13 * size_t(std::max(capacity, 1)));
    int32_t count = -12345, before = res_count;
    int result = res_list(ARCHIVE.c_str(), capacity > 0 ? slots.get() : nullptr, capacity, &count);

    int expected = RES_OK;
    int32_t filled = 0;
    if (!w.header || w.count < 0) expected = RES_BAD_ARCHIVE;
    for (int32_t i = 0; expected == RES_OK && i < w.count; ++i) {
        if (size_t(i) == w.members.size())
            expected = RES_BAD_ARCHIVE;
        else if (filled == capacity)
            expected = RES_FULL;
        else
            ++filled;
    }
    FUZZ_CHECK(result == expected);
    FUZZ_CHECK(count == filled);
    check_count(w, before);
    for (int32_t k = 0; k < std::max(capacity, 1); ++k) {
        if (k < filled) {
            FUZZ_CHECK(std::memcmp(slots[k], w.members[size_t(k)].field.data(), 12) == 0);
            FUZZ_CHECK(slots[k][12] == '\0');
        } else {
            FUZZ_CHECK(std::all_of(slots[k], slots[k] + 13, [](char c) { return c == 0x7E; }));
        }
    }
    FUZZ_CHECK(read_bytes(ARCHIVE) == a);
    check_files({ARCHIVE, ADDED});
}

void check_extract(const std::string& member, const Bytes& added) {
    Bytes a = read_bytes(ARCHIVE);
    Walk w = walk(a);
    int32_t before = res_count;
    int result = res_extract(ARCHIVE.c_str(), member.c_str());

    int expected = RES_NOT_FOUND;
    const Member* found = nullptr;
    if (!plain(member)) {
        expected = RES_BAD_NAME;
    } else if (!w.header || w.count < 0) {
        expected = RES_BAD_ARCHIVE;
    } else {
        for (int32_t i = 0; i < w.count; ++i) {
            if (size_t(i) == w.members.size()) {
                expected = RES_BAD_ARCHIVE;
                break;
            }
            if (w.members[size_t(i)].field == padded(member)) {
                found = &w.members[size_t(i)];
                expected = member == ARCHIVE ? RES_BAD_NAME : RES_OK;
                break;
            }
        }
    }
    FUZZ_CHECK(result == expected);
    if (plain(member)) check_count(w, before);
    FUZZ_CHECK(read_bytes(ARCHIVE) == a);
    if (result != RES_OK) {
        check_files({ARCHIVE, ADDED});
        return;
    }
    check_files({ARCHIVE, ADDED, member});
    Bytes data(a.begin() + long(found->data), a.begin() + long(found->data) + found->size);
    FUZZ_CHECK(read_bytes(member) == data);
    if (member == ADDED)
        write_bytes(ADDED, added);
    else
        std::remove(member.c_str());
}

void check_delete(const std::string& member) {
    Bytes a = read_bytes(ARCHIVE);
    Walk w = walk(a);
    int32_t before = res_count;
    int result = res_delete(ARCHIVE.c_str(), member.c_str());

    int expected = RES_OK;
    Bytes kept(RES_SIGNATURE, RES_SIGNATURE + 30);
    kept.resize(RES_HEADER_SIZE);
    int32_t left = 0;
    if (member.size() > 12) {
        expected = RES_BAD_NAME;
    } else if (!w.whole) {
        expected = RES_BAD_ARCHIVE;
    } else {
        for (const Member& m : w.members) {
            if (m.field == padded(member)) continue;
            kept.insert(kept.end(), a.begin() + long(m.data) - RES_ENTRY_SIZE,
                        a.begin() + long(m.data) + m.size);
            ++left;
        }
        if (left == w.count) expected = RES_NOT_FOUND;
    }
    put_u32(&kept[30], uint32_t(left));
    FUZZ_CHECK(result == expected);
    if (member.size() <= 12) check_count(w, before);
    FUZZ_CHECK(read_bytes(ARCHIVE) == (result == RES_OK ? kept : a));
    check_files({ARCHIVE, ADDED});
}

void check_append(const Bytes& added) {
    Bytes a = read_bytes(ARCHIVE);
    Walk w = walk(a);
    int32_t before = res_count;
    int result = res_append(ARCHIVE.c_str(), ADDED.c_str());

    Bytes grown = a;
    if (w.whole) {
        std::string field = padded(ADDED);
        Bytes entry(field.begin(), field.end());
        entry.resize(RES_ENTRY_SIZE);
        put_u32(&entry[12], uint32_t(added.size()));
        entry.insert(entry.end(), added.begin(), added.end());
        // Written in place behind the last member: bytes that lay beyond it are overwritten
        // as far as the new member reaches, and stay beyond that.
        grown.resize(std::max(grown.size(), w.end + entry.size()));
        std::copy(entry.begin(), entry.end(), grown.begin() + long(w.end));
        put_u32(&grown[30], uint32_t(w.count + 1));
    }
    FUZZ_CHECK(result == (w.whole ? RES_OK : RES_BAD_ARCHIVE));
    check_count(w, before, result == RES_OK ? 1 : 0);
    FUZZ_CHECK(read_bytes(ARCHIVE) == grown);
    check_files({ARCHIVE, ADDED});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_boot(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch;
    Bytes archive(data, data + size);
    // The file to append: a few of the input's bytes behind a line feed pair.
    size_t taken = size % 29;  // never more than the input holds
    Bytes added(2 + taken);
    added[0] = '\r';
    added[1] = '\n';
    std::copy(data, data + taken, added.begin() + 2);
    write_bytes(ARCHIVE, archive);
    write_bytes(ADDED, added);
    FUZZ_CHECK(res_file_size(ARCHIVE.c_str()) == int(size));

    Walk w = walk(archive);
    check_list(int(w.members.size()) + 1);
    check_list(int(size % 3));

    std::vector<std::string> names;
    for (size_t i = 0; i < w.members.size() && names.size() < 8; ++i)
        names.push_back(c_name(w.members[i].field));
    for (const std::string& name : names) check_extract(name, added);
    check_extract(names.empty() ? "../up" : "../" + names[0], added);
    check_extract("absent.bin", added);

    size_t pick = size > 0 ? data[0] % (w.members.size() + 1) : 0;
    check_delete(pick < w.members.size() ? c_name(w.members[pick].field) : "absent.bin");
    check_append(added);
    check_list(int(walk(read_bytes(ARCHIVE)).members.size()) + 1);
    return 0;
}

// Directory listing and the DOS search under it: wildcards, case, the attribute mask, host
// names with no DOS name, the caller's capacity, and the 43-byte search record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/files/directory.h"
#include "platform/dos_search.h"
#include "platform/pc.h"
#include "support/display_fixture.h"

namespace {

namespace fs = std::filesystem;

// A byte buffer seen as an array of 13-byte name slots.
char (*slots_of(std::vector<char>& bytes))[13] {
    return reinterpret_cast<char(*)[13]>(bytes.data());
}

std::vector<std::string> list(const char* pattern, int attributes, int capacity = 64) {
    std::vector<char> slots(size_t(capacity) * 13 + 13, '\x55');
    int32_t count = -1;
    list_directory(pattern, attributes, slots_of(slots), capacity, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const char* slot = slots.data() + 13 * i;
        names.emplace_back(slot, strnlen(slot, 13));
    }
    return names;
}

class DirectoryTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_FALSE(dir_.path().empty());
        for (const char* f :
             {"readme.txt", "PEN1.PEN", "pen2.pen", "a", "b.c", "Mixed.Txt", "ABCDEFGH.TXT",
              "abcdefghi.txt", "abcdefgh.text", "a-very-long-host-file-name.dat", "a.b.c",
              "my file.txt", "trail.", ".hidden", ".cfg.ini", ".toolong1.txt"}) {
            ASSERT_TRUE(write_file(f, "x"));
        }
        fs::create_directory("sub");
        fs::create_directory("Data");
        fs::create_directory(".git");
        ASSERT_TRUE(write_file("sub/inner.dat", "y"));
    }
    ScratchDir dir_;
};

struct ListCase {
    const char* pattern;
    int attributes;
    std::vector<std::string> names;
};

TEST_F(DirectoryTest, PatternsAndAttributes) {
    // In the host's byte order, the directory's own entries first.
    const std::vector<std::string> files = {"ABCDEFGH.TXT", "MIXED.TXT", "PEN1.PEN",  "A",
                                            "B.C",          "PEN2.PEN",  "README.TXT"};
    const ListCase cases[] = {
        // Ordinary files only; host names that are no 8.3 name are left out.
        {"*.*", 0x00, files},
        // Read-only and archive bits restrict nothing.
        {"*.*", 0x21, files},
        {"*.*",
         0x10,
         {".", "..", "ABCDEFGH.TXT", "DATA", "MIXED.TXT", "PEN1.PEN", "A", "B.C", "PEN2.PEN",
          "README.TXT", "SUB"}},
        {"*.*",
         0x02,
         {".CFG.INI", ".HIDDEN", "ABCDEFGH.TXT", "MIXED.TXT", "PEN1.PEN", "A", "B.C", "PEN2.PEN",
          "README.TXT"}},
        {"*.*",
         0x12,
         {".", "..", ".CFG.INI", ".GIT", ".HIDDEN", "ABCDEFGH.TXT", "DATA", "MIXED.TXT", "PEN1.PEN",
          "A", "B.C", "PEN2.PEN", "README.TXT", "SUB"}},
        // Case-insensitive patterns, with ? for one character.
        {"*.pen", 0x00, {"PEN1.PEN", "PEN2.PEN"}},
        {"PEN?.PEN", 0x00, {"PEN1.PEN", "PEN2.PEN"}},
        {"pen?.*", 0x00, {"PEN1.PEN", "PEN2.PEN"}},
        {"*.TXT", 0x00, {"ABCDEFGH.TXT", "MIXED.TXT", "README.TXT"}},
        {"?.c", 0x00, {"B.C"}},
        {"?", 0x00, {"A"}},
        {"??", 0x00, {"A"}},  // as on DOS, ? also matches no character at a field's end
        // As on DOS, * alone finds names without an extension.
        {"*", 0x00, {"A"}},
        {"readme.txt", 0x00, {"README.TXT"}},
        {"README.TXT", 0x00, {"README.TXT"}},
        {"C:*.PEN", 0x00, {"PEN1.PEN", "PEN2.PEN"}},
        {".*", 0x02, {".HIDDEN"}},
        // Directories need the directory bit, also by name.
        {"data", 0x00, {}},
        {"data", 0x10, {"DATA"}},
        // A path before the pattern, either separator, in any case.
        {"sub/*.*", 0x00, {"INNER.DAT"}},
        {"SUB\\*.DAT", 0x00, {"INNER.DAT"}},
        {"Sub\\*.*", 0x10, {".", "..", "INNER.DAT"}},
        // Nothing matches.
        {"nothing.*", 0x00, {}},
        {"*.xyz", 0x00, {}},
        {"z?.*", 0x00, {}},
        {"missing/*.*", 0x10, {}},
        {"D:*.*", 0x00, {}},
        {"", 0x00, {}},
        {"sub/", 0x10, {}},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(list(c.pattern, c.attributes), c.names)
            << "\"" << c.pattern << "\" attributes " << c.attributes;
    }
}

TEST_F(DirectoryTest, NothingFoundStoresNothing) {
    std::vector<char> slots(26, '\x55');
    int32_t count = -1;
    list_directory("*.none", 0, slots_of(slots), 2, &count);
    EXPECT_EQ(count, 0);
    for (char c : slots) EXPECT_EQ(c, '\x55');
}

TEST_F(DirectoryTest, CapacityIsNeverExceeded) {
    for (int capacity : {0, 1, 3, 7, 8}) {
        std::vector<char> slots(size_t(capacity + 1) * 13, '\x55');
        int32_t count = -1;
        list_directory("*.*", 0, slots_of(slots), capacity, &count);
        EXPECT_EQ(count, capacity < 7 ? capacity : 7) << capacity;
        for (size_t i = size_t(count) * 13; i < slots.size(); ++i) {
            ASSERT_EQ(slots[i], '\x55') << "capacity " << capacity << ", byte " << i;
        }
    }
    // The first slots hold the first names, each zero-padded to its 13 bytes.
    std::vector<char> slots(3 * 13, '\x55');
    int32_t count = 0;
    list_directory("*.*", 0, slots_of(slots), 3, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(slots.data(), 13), std::string("ABCDEFGH.TXT\0", 13));
    EXPECT_EQ(std::string(slots.data() + 13, 13), std::string("MIXED.TXT\0\0\0\0", 13));
    EXPECT_EQ(std::string(slots.data() + 26, 13), std::string("PEN1.PEN\0\0\0\0\0", 13));
}

// The listing says when it stopped short: a match was left over once every slot was full.
TEST_F(DirectoryTest, SaysWhenItStoppedShort) {
    struct Case {
        const char* pattern;
        int capacity;
        int32_t count;
        bool stopped_short;
    };
    const Case cases[] = {
        {"*.*", 0, 0, true},     {"*.*", 1, 1, true},     {"*.*", 6, 6, true},
        {"*.*", 7, 7, false},  // exactly full: nothing was left over
        {"*.*", 8, 7, false},    {"*.pen", 1, 1, true},   {"*.pen", 2, 2, false},
        {"*.none", 0, 0, false}, {"*.none", 3, 0, false}, {"missing/*.*", 0, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<char> slots(size_t(c.capacity + 1) * 13, '\x55');
        int32_t count = -1;
        const bool stopped_short =
            list_directory(c.pattern, 0, slots_of(slots), c.capacity, &count);
        EXPECT_EQ(count, c.count) << c.pattern << " into " << c.capacity;
        EXPECT_EQ(stopped_short, c.stopped_short) << c.pattern << " into " << c.capacity;
    }
}

TEST_F(DirectoryTest, NamesDifferingOnlyInCaseAreListedOnce) {
    ASSERT_TRUE(write_file("dup.txt", "lower"));
    ASSERT_TRUE(write_file("Dup.Txt", "mixed"));
    EXPECT_EQ(list("DUP.*", 0), std::vector<std::string>{"DUP.TXT"});
}

TEST_F(DirectoryTest, ManyListingsInARow) {
    // Listings that stop at the capacity leave their searches behind; the machine keeps a
    // bounded number of them and every new listing still works.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(list("*.*", 0, 1).size(), 1u) << i;
    EXPECT_EQ(list("*.pen", 0).size(), 2u);
}

// The search record itself, through INT 21h.
class DosFindTest : public DirectoryTest {
protected:
    using Record = std::array<uint8_t, pc::DOS_SEARCH_RECORD_BYTES>;
    static pc::Regs find_first(Record& rec, const char* pattern, uint16_t attributes) {
        set_dta(rec.data());
        pc::Regs r;
        r.eax = 0x4E00;
        r.ecx = attributes;
        r.ptr = const_cast<char*>(pattern);
        pc::int386(0x21, r);
        return r;
    }
    static pc::Regs find_next(Record& rec) {
        set_dta(rec.data());
        pc::Regs r;
        r.eax = 0x4F00;
        pc::int386(0x21, r);
        return r;
    }
    static void set_dta(void* p) {
        pc::Regs r;
        r.eax = 0x1A00;
        r.ptr = p;
        pc::int386(0x21, r);
    }
    static void* get_dta() {
        pc::Regs r;
        r.eax = 0x2F00;
        pc::int386(0x21, r);
        return r.ptr;
    }
    static std::string name(const Record& rec) {
        return std::string(reinterpret_cast<const char*>(rec.data() + pc::DOS_FOUND_NAME));
    }
    static int word(const Record& rec, size_t at) { return rec[at] | rec[at + 1] << 8; }
    static int64_t size(const Record& rec) {
        return word(rec, pc::DOS_FOUND_SIZE) | int64_t{word(rec, pc::DOS_FOUND_SIZE + 2)} << 16;
    }
};

// 15 June 2021, 13:45:30 local time.
std::time_t june_afternoon() {
    std::tm tm{};
    tm.tm_year = 121;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The record is DOS's: 43 bytes, the entry's attribute, time, date, size and name from byte 21.
static_assert(pc::DOS_SEARCH_RECORD_BYTES == 43 && pc::DOS_FOUND_ATTRIBUTE == 21 &&
              pc::DOS_FOUND_TIME == 22 && pc::DOS_FOUND_DATE == 24 && pc::DOS_FOUND_SIZE == 26 &&
              pc::DOS_FOUND_NAME == 30);

TEST_F(DosFindTest, RecordFields) {
    ASSERT_TRUE(write_file("file.bin", std::string(70000, 'z')));
    utimbuf times{june_afternoon(), june_afternoon()};
    ASSERT_EQ(utime("file.bin", &times), 0);
    Record rec;
    rec.fill(0xAA);
    pc::Regs r = find_first(rec, "FILE.BIN", 0);
    ASSERT_EQ(r.cflag, 0u);
    EXPECT_EQ(rec[pc::DOS_FOUND_ATTRIBUTE], 0x20);                          // archive
    EXPECT_EQ(word(rec, pc::DOS_FOUND_TIME), (13 << 11) | (45 << 5) | 15);  // time, seconds / 2
    EXPECT_EQ(word(rec, pc::DOS_FOUND_DATE), (41 << 9) | (6 << 5) | 15);  // date, years after 1980
    EXPECT_EQ(size(rec), 70000);                                          // size
    EXPECT_EQ(name(rec), "FILE.BIN");
    for (size_t i = pc::DOS_FOUND_NAME + 8; i < rec.size(); ++i) EXPECT_EQ(rec[i], 0) << i;

    chmod("file.bin", 0444);
    find_first(rec, "file.bin", 0);
    EXPECT_EQ(rec[pc::DOS_FOUND_ATTRIBUTE], 0x21);  // read-only as well
    chmod("file.bin", 0644);

    find_first(rec, "sub", 0x10);
    EXPECT_EQ(rec[pc::DOS_FOUND_ATTRIBUTE], 0x10);
    EXPECT_EQ(size(rec), 0);
    find_first(rec, ".hidden", 0x02);
    EXPECT_EQ(rec[pc::DOS_FOUND_ATTRIBUTE], 0x22);
    find_first(rec, ".git", 0x12);
    EXPECT_EQ(rec[pc::DOS_FOUND_ATTRIBUTE], 0x12);
}

TEST_F(DosFindTest, ErrorsAndTheEndOfASearch) {
    Record rec{};
    pc::Regs r = find_first(rec, "*.none", 0);
    EXPECT_EQ(r.cflag, 1u);
    EXPECT_EQ(pc::lo16(r.eax), 0x02);  // file not found
    r = find_first(rec, "missing\\*.*", 0);
    EXPECT_EQ(r.cflag, 1u);
    EXPECT_EQ(pc::lo16(r.eax), 0x03);  // path not found
    Record fresh{};
    r = find_next(fresh);  // no search was started in it
    EXPECT_EQ(r.cflag, 1u);
    EXPECT_EQ(pc::lo16(r.eax), 0x12);

    r = find_first(rec, "*.pen", 0);
    ASSERT_EQ(r.cflag, 0u);
    EXPECT_EQ(name(rec), "PEN1.PEN");
    r = find_next(rec);
    ASSERT_EQ(r.cflag, 0u);
    EXPECT_EQ(name(rec), "PEN2.PEN");
    for (int i = 0; i < 2; ++i) {
        r = find_next(rec);
        EXPECT_EQ(r.cflag, 1u);
        EXPECT_EQ(pc::lo16(r.eax), 0x12);  // no more files, and it stays so
    }
}

TEST_F(DosFindTest, SearchesInTwoRecordsGoOnIndependently) {
    Record a{}, b{};
    ASSERT_EQ(find_first(a, "*.pen", 0).cflag, 0u);
    ASSERT_EQ(find_first(b, "*.txt", 0).cflag, 0u);
    EXPECT_EQ(name(a), "PEN1.PEN");
    EXPECT_EQ(name(b), "ABCDEFGH.TXT");
    ASSERT_EQ(find_next(b).cflag, 0u);
    EXPECT_EQ(name(b), "MIXED.TXT");
    ASSERT_EQ(find_next(a).cflag, 0u);
    EXPECT_EQ(name(a), "PEN2.PEN");
    ASSERT_EQ(find_next(b).cflag, 0u);
    EXPECT_EQ(name(b), "README.TXT");
    EXPECT_EQ(find_next(a).cflag, 1u);
    EXPECT_EQ(find_next(b).cflag, 1u);
}

TEST_F(DosFindTest, ConventionalMemoryRecordAndPattern) {
    // With ptr null, the record and the pattern are found at linear addresses in EDX.
    uint8_t* pattern = pc::flat(0x20000);
    std::strcpy(reinterpret_cast<char*>(pattern), "*.PEN");
    pc::Regs r;
    r.eax = 0x1A00;
    r.edx = 0x20100;
    pc::int386(0x21, r);
    EXPECT_EQ(get_dta(), pc::flat(0x20100));
    r = pc::Regs{};
    r.eax = 0x4E00;
    r.edx = 0x20000;
    pc::int386(0x21, r);
    ASSERT_EQ(r.cflag, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(pc::flat(0x20100 + pc::DOS_FOUND_NAME)), "PEN1.PEN");
}

TEST_F(DosFindTest, ListingPutsTheTransferAreaBack) {
    Record mine{};
    set_dta(mine.data());
    EXPECT_EQ(list("*.*", 0x10).size(), 11u);
    EXPECT_EQ(get_dta(), mine.data());
    Record zero{};
    EXPECT_EQ(mine, zero);  // the listing used a record of its own
}

}  // namespace

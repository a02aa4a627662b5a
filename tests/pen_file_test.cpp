// Pen recording files: the exact layout, round trips, hostile files and the atomic save.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gfx/files/pen_file.h"
#include "support/display_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string le32(uint32_t u) {
    return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

std::string text_of(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A header as a file holds it, promising `n` samples.
std::string header(const std::string& name, uint32_t n) {
    return text_of(pen_file_bytes(name.c_str(), n, nullptr, 0));
}

// A recording whose samples all differ: positions on both sides of zero, both flags.
PenRecord nth_sample(int32_t i) {
    return {i * 7 - 300, 479 - i * 3, uint8_t(i % 3 == 0)};
}

void set_name(const char* name) {
    std::memset(pen_header.name, 0, sizeof pen_header.name);
    std::strncpy(reinterpret_cast<char*>(pen_header.name), name, sizeof pen_header.name - 1);
}

void record(int32_t n) {
    for (int32_t i = 0; i < n && i < PEN_RECORD_MAX; ++i) pen_records[i] = nth_sample(i);
    pen_count = n;
}

std::string bytes_of(const PenHeader& h) {
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

void expect_samples(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        PenRecord want = nth_sample(i);
        ASSERT_EQ(pen_records[i].x, want.x) << "sample " << i;
        ASSERT_EQ(pen_records[i].y, want.y) << "sample " << i;
        ASSERT_EQ(pen_records[i].flag, want.flag) << "sample " << i;
    }
}

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class PenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        pen_header = PenHeader{};
        pen_count = 0;
        std::memset(pen_records, 0, sizeof pen_records);  // nothing left over from earlier tests
    }
    ScratchDir dir_;
};

// Two samples, the whole file written out byte by byte.
TEST_F(PenFileTest, SavesTheExactLayout) {
    pen_header_init();
    set_name("TWO.PEN");
    pen_records[0] = {1, 2, PEN_FLAG_DOWN};
    pen_records[1] = {-3, 0x01020304, PEN_FLAG_UP};
    pen_count = 2;
    ASSERT_EQ(save_pen_file("TWO.PEN"), 0);

    const uint8_t want[] = {
        'P',  'E',  'N',  ' ',  'S',  'I',  'M',  'U',  'L', 'A', 'T', 'I', 'O',
        'N',  ' ',  'D',  'A',  'T',  'A',  0,                                  // 0: title
        'S',  'P',  'R',  'I',  'T',  'E',  ' ',  'F',  'I', 'L', 'E',          // 20: sprite label
        'T',  'W',  'O',  '.',  'P',  'E',  'N',  0,    0,   0,   0,   0,   0,  // 31: name
        'D',  'A',  'T',  'A',  ':',                                            // 44: data label
        2,    0,    0,    0,                                                    // 49: N
        1,    0,    0,    0,    2,    0,    0,    0,    1,                      // x, y, down
        0xFD, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0,                      // x, y, up
    };
    EXPECT_EQ(read_file("TWO.PEN"), std::string(reinterpret_cast<const char*>(want), sizeof want));
    // The writer of recordings made in memory lays them out the same.
    EXPECT_EQ(text_of(pen_file_bytes("TWO.PEN", 2, pen_records, 2)),
              std::string(reinterpret_cast<const char*>(want), sizeof want));

    const std::string saved_header = bytes_of(pen_header);
    pen_header = PenHeader{};
    pen_records[0] = pen_records[1] = PenRecord{};
    ASSERT_EQ(load_pen_file("TWO.PEN"), 0);
    EXPECT_EQ(bytes_of(pen_header), saved_header);
    EXPECT_EQ(pen_header_count(), 2u);
    EXPECT_EQ(pen_records[0].x, 1);
    EXPECT_EQ(pen_records[0].y, 2);
    EXPECT_EQ(pen_records[0].flag, PEN_FLAG_DOWN);
    EXPECT_EQ(pen_records[1].x, -3);
    EXPECT_EQ(pen_records[1].y, 0x01020304);
    EXPECT_EQ(pen_records[1].flag, PEN_FLAG_UP);
}

class PenRoundTrip : public PenFileTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(PenRoundTrip, GivesBackTheSameSamplesByteForByte) {
    const int32_t n = GetParam();
    pen_header_init();
    set_name("ROUND.PEN");
    record(n);
    if (n > 1) pen_records[1] = {INT32_MIN, INT32_MAX, PEN_FLAG_DOWN};
    std::vector<PenRecord> kept(pen_records, pen_records + n);
    ASSERT_EQ(save_pen_file("ROUND.PEN"), 0);
    const std::string file = read_file("ROUND.PEN");
    EXPECT_EQ(file.size(), 53 + 9 * size_t(n));

    std::memset(pen_records, 0, sizeof(PenRecord) * size_t(n));
    pen_header = PenHeader{};
    ASSERT_EQ(load_pen_file("ROUND.PEN"), 0);
    EXPECT_EQ(pen_header_count(), uint32_t(n));
    EXPECT_EQ(pen_count, n);  // loading leaves the recorder's count alone
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(pen_records[i].x, kept[i].x) << i;
        ASSERT_EQ(pen_records[i].y, kept[i].y) << i;
        ASSERT_EQ(pen_records[i].flag, kept[i].flag) << i;
    }
    // Saved again from what was loaded, the file is the same.
    ASSERT_EQ(save_pen_file("AGAIN.PEN"), 0);
    std::string again = read_file("AGAIN.PEN");
    std::memcpy(again.data() + 31, file.data() + 31, 13);  // the name field is the caller's
    EXPECT_EQ(again, file);
}

INSTANTIATE_TEST_SUITE_P(Counts, PenRoundTrip, ::testing::Values(0, 1, 2, 1000, PEN_RECORD_MAX));

TEST_F(PenFileTest, EmptyRecordingIsAHeaderOnly) {
    pen_header_init();
    set_name("EMPTY.PEN");
    ASSERT_EQ(save_pen_file("EMPTY.PEN"), 0);
    EXPECT_EQ(read_file("EMPTY.PEN"), header("EMPTY.PEN", 0));
    pen_header = PenHeader{};
    ASSERT_EQ(load_pen_file("EMPTY.PEN"), 0);
    EXPECT_EQ(pen_header_count(), 0u);
}

TEST_F(PenFileTest, LabelsAreTheSameInEveryRecording) {
    const std::string labels = header("", 0);
    pen_header_init();
    set_name("FIRST.PEN");
    record(5);
    ASSERT_EQ(save_pen_file("FIRST.PEN"), 0);
    // The next recording of the same run: a load in between overwrote the whole header.
    ASSERT_EQ(load_pen_file("FIRST.PEN"), 0);
    pen_header_init();
    set_name("B");
    record(300);
    ASSERT_EQ(save_pen_file("B"), 0);
    for (const char* name : {"FIRST.PEN", "B"}) {
        std::string f = read_file(name);
        ASSERT_GE(f.size(), 53u);
        EXPECT_EQ(f.substr(0, 31), labels.substr(0, 31)) << name;
        EXPECT_EQ(f.substr(44, 5), labels.substr(44, 5)) << name;
    }
}

TEST_F(PenFileTest, HeaderInitLeavesNameAndCountAlone) {
    std::memset(&pen_header, 0xAA, sizeof pen_header);
    pen_header_init();
    std::string h = bytes_of(pen_header);
    EXPECT_EQ(h.substr(0, 31), header("", 0).substr(0, 31));
    EXPECT_EQ(h.substr(31, 13), std::string(13, '\xAA'));
    EXPECT_EQ(h.substr(44, 5), "DATA:");
    EXPECT_EQ(h.substr(49, 4), std::string(4, '\xAA'));
}

class PenNameField : public PenFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PenNameField, HoldsTheNameAndAZeroByte) {
    const std::string name = GetParam();
    pen_header_init();
    set_name(name.c_str());
    record(3);
    ASSERT_EQ(save_pen_file(name.c_str()), 0);
    std::string f = read_file(name);
    ASSERT_EQ(f.size(), 53u + 27u);
    EXPECT_EQ(f.substr(31, name.size() + 1), name + '\0');
}

INSTANTIATE_TEST_SUITE_P(Names, PenNameField, ::testing::Values("A", "PEN.DAT", "12345678.ABC"));

TEST_F(PenFileTest, SaveClampsTheCountToTheArray) {
    pen_header_init();
    record(PEN_RECORD_MAX);
    pen_count = PEN_RECORD_MAX + 5;
    ASSERT_EQ(save_pen_file("FULL.PEN"), 0);
    EXPECT_EQ(fs::file_size("FULL.PEN"), 53u + 9u * PEN_RECORD_MAX);
    pen_count = -4;
    ASSERT_EQ(save_pen_file("NONE.PEN"), 0);
    EXPECT_EQ(read_file("NONE.PEN").size(), 53u);
}

std::string samples(int32_t from, int32_t to) {
    std::vector<PenRecord> records;
    for (int32_t i = from; i < to; ++i) records.push_back(nth_sample(i));
    return text_of(pen_file_bytes("", 0, records.data(), records.size())).substr(PEN_HEADER_BYTES);
}

struct LoadCase {
    const char* what;
    std::string bytes;
    int result;
    uint32_t count;  // the header's count afterwards: the samples loaded
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what;
}

class PenLoad : public PenFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PenLoad, LoadsOnlyTheSamplesTheFileHolds) {
    const LoadCase& c = GetParam();
    ASSERT_TRUE(write_file("REC.PEN", c.bytes));
    pen_count = 77;
    std::memset(&pen_header, 0x55, sizeof pen_header);
    PenCheck loaded;
    EXPECT_EQ(load_pen_file("REC.PEN", &loaded), c.result);
    EXPECT_EQ(pen_header_count(), c.count);
    EXPECT_EQ(pen_count, 77);
    // The load and the check of the same bytes in memory (the web page's) agree.
    const PenCheck checked =
        pen_file_check(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(loaded.samples, checked.samples);
    EXPECT_EQ(pen_check_message(loaded), pen_check_message(checked));
    expect_samples(int32_t(c.count));
    if (c.result == 0) {
        EXPECT_EQ(bytes_of(pen_header).substr(0, 49), c.bytes.substr(0, 49));
    } else {
        EXPECT_EQ(bytes_of(pen_header), bytes_of(PenHeader{}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PenLoad,
    ::testing::Values(
        LoadCase{"whole", header("REC.PEN", 4) + samples(0, 4), 0, 4},
        LoadCase{
            "other labels",
            "any 53 bytes are a header!......" + std::string(17, 'x') + le32(2) + samples(0, 2), 0,
            2},
        LoadCase{"samples after N", header("REC.PEN", 2) + samples(0, 5), 0, 2},
        LoadCase{"N above the samples", header("REC.PEN", 5) + samples(0, 3) + "half", 0, 3},
        LoadCase{"header only", header("REC.PEN", 3), 0, 0},
        LoadCase{"N the largest unsigned", header("REC.PEN", 0xFFFFFFFF) + samples(0, 2), 0, 2},
        LoadCase{"N above the array",
                 header("REC.PEN", PEN_RECORD_MAX + 1) + samples(0, PEN_RECORD_MAX + 1), 0,
                 PEN_RECORD_MAX},
        LoadCase{"shorter than a header", header("REC.PEN", 1).substr(0, 52), -1, 0},
        LoadCase{"empty", "", -1, 0}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.what)) name += isalnum(ch) ? ch : '_';
        return name;
    });

TEST_F(PenFileTest, MissingFileIsAnEmptyRecording) {
    std::memset(&pen_header, 0x55, sizeof pen_header);
    EXPECT_EQ(load_pen_file("NOFILE.PEN"), -1);
    EXPECT_EQ(pen_header_count(), 0u);
    EXPECT_EQ(bytes_of(pen_header), bytes_of(PenHeader{}));
}

// A failed load says why in errno: the system's reason, or 0 for a file too short.
TEST_F(PenFileTest, FailedLoadGivesItsReason) {
    ASSERT_TRUE(write_file("SHORT.PEN", header("SHORT.PEN", 0).substr(0, 30)));
    fs::create_directory("DIR.PEN");
    struct Case {
        const char* name;
        int error;
    };
    for (const Case c : {Case{"NOFILE.PEN", ENOENT}, Case{"DIR.PEN", EISDIR}, Case{"SHORT.PEN", 0},
                         Case{"/dev/null", 0}}) {
        errno = 12345;
        EXPECT_EQ(load_pen_file(c.name), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

// A pipe is read once, to its end, however its writer splits the bytes.
TEST_F(PenFileTest, LoadsFromAPipe) {
    const std::string bytes = header("PIPE.PEN", 3000) + samples(0, 3000);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(fds[0]);
        for (size_t at = 0; at < bytes.size(); at += 1000) {
            size_t n = std::min<size_t>(1000, bytes.size() - at);
            if (::write(fds[1], bytes.data() + at, n) != ssize_t(n)) ::_exit(1);
            ::usleep(1000);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
    EXPECT_EQ(load_pen_file(path.c_str()), 0);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(pen_header_count(), 3000u);
    expect_samples(3000);
}

// --- Saving over an earlier recording never loses it ---------------------------------------

class PenAtomicSave : public PenFileTest {
protected:
    void SetUp() override {
        PenFileTest::SetUp();
        const PenRecord old_sample{5, 6, PEN_FLAG_DOWN};
        old_ = text_of(pen_file_bytes("OLD.PEN", 1, &old_sample, 1));
        ASSERT_TRUE(write_file("OLD.PEN", old_));
        pen_header_init();
        set_name("OLD.PEN");
        record(1000);
    }
    // The failed save left the earlier file as it was, and no temporary file behind.
    void expect_old_file_intact(const std::string& in = ".") {
        EXPECT_EQ(read_file(in + "/OLD.PEN"), old_);
        EXPECT_EQ(entries(in), std::set<std::string>{"OLD.PEN"});
    }
    std::string old_;
};

mode_t mode_of(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(PenAtomicSave, ReplacesTheOldFileWhole) {
    ASSERT_EQ(save_pen_file("OLD.PEN"), 0);
    EXPECT_EQ(fs::file_size("OLD.PEN"), 53u + 9u * 1000);
    EXPECT_EQ(entries("."), std::set<std::string>{"OLD.PEN"});
}

TEST_F(PenAtomicSave, NewFileHasTheModeOfAnyNewFile) {
    const mode_t before = ::umask(027);
    int result = save_pen_file("NEW.PEN");
    ::umask(before);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(mode_of("NEW.PEN"), 0640u);  // not the temporary's private mode
}

// The replacement takes over the mode of the file it replaces, whatever the umask says.
TEST_F(PenAtomicSave, ReplacedFileKeepsItsMode) {
    const mode_t before = ::umask(022);
    for (mode_t mode : {0600, 0640, 0664, 0666, 0604}) {
        ASSERT_EQ(::chmod("OLD.PEN", mode), 0);
        EXPECT_EQ(save_pen_file("OLD.PEN"), 0) << std::oct << mode;
        EXPECT_EQ(mode_of("OLD.PEN"), mode) << std::oct << mode;
        EXPECT_EQ(fs::file_size("OLD.PEN"), 53u + 9u * 1000);
    }
    ::umask(before);
}

// The save that never replaces: a free name gets a new file, a taken one keeps what it holds.
TEST_F(PenAtomicSave, SaveNewTakesOnlyAFreeName) {
    ASSERT_EQ(::symlink("NOWHERE.PEN", "LINK.PEN"), 0);
    fs::create_directory("DIR.PEN");
    for (const char* taken : {"OLD.PEN", "LINK.PEN", "DIR.PEN"}) {
        errno = 0;
        EXPECT_EQ(save_new_pen_file(taken), -1) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
    }
    EXPECT_EQ(read_file("OLD.PEN"), old_);
    EXPECT_EQ(entries("."), (std::set<std::string>{"OLD.PEN", "LINK.PEN", "DIR.PEN"}));
    const mode_t before = ::umask(022);
    EXPECT_EQ(save_new_pen_file("NEW.PEN"), 0);
    ::umask(before);
    EXPECT_EQ(fs::file_size("NEW.PEN"), 53u + 9u * 1000);
    EXPECT_EQ(mode_of("NEW.PEN"), 0644u);
    EXPECT_EQ(entries("."), (std::set<std::string>{"OLD.PEN", "LINK.PEN", "DIR.PEN", "NEW.PEN"}));
    EXPECT_EQ(save_new_pen_file("NODIR/NEW.PEN"), -1);
    EXPECT_NE(errno, EEXIST);
}

// Runs `save` in a child process as a user who is not root (nobody, when the test runs as
// root), its files limited to `limit` bytes when above 0: 0 or -1 as the save answered, 77 when
// the user cannot be changed.
int save_as_ordinary_user(const char* name, rlim_t limit = 0) {
    pid_t child = ::fork();
    if (child < 0) return 77;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0 || ::geteuid() == 0)) {
            ::_exit(77);
        }
        if (limit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = {limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(77);
        }
        ::_exit(save_pen_file(name) == 0 ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 77;
    return WEXITSTATUS(status) == 1 ? -1 : WEXITSTATUS(status);
}

// A file that its user may not write is not replaced, though the directory would let a new
// file take its name: the save fails as writing the file itself would.
TEST_F(PenAtomicSave, WriteProtectedFileIsNotReplaced) {
    // The directory is open to everyone, so that only the file's own mode can refuse.
    ASSERT_EQ(::chmod(".", 0777), 0);
    ASSERT_EQ(::chmod("OLD.PEN", 0444), 0);
    const int result = save_as_ordinary_user("OLD.PEN");
    if (result == 77) GTEST_SKIP() << "cannot run the save as a user other than root";
    EXPECT_EQ(result, -1);
    expect_old_file_intact();
    EXPECT_EQ(mode_of("OLD.PEN"), 0444u);
    // Where the user may write the file, the same save replaces it.
    ASSERT_EQ(::chmod("OLD.PEN", 0666), 0);
    EXPECT_EQ(save_as_ordinary_user("OLD.PEN"), 0);
    EXPECT_EQ(fs::file_size("OLD.PEN"), 53u + 9u * 1000);
    EXPECT_EQ(mode_of("OLD.PEN"), 0666u);
}

// Root may write a read-only file, so root's save replaces it; the file stays read-only and
// keeps its owner.
TEST_F(PenAtomicSave, RootKeepsModeAndOwnerOfWhatItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the file to another user";
    if (::chown("OLD.PEN", 65534, 65534) != 0) GTEST_SKIP() << "user 65534 is not known here";
    ASSERT_EQ(::chmod("OLD.PEN", 0444), 0);
    ASSERT_EQ(save_pen_file("OLD.PEN"), 0);
    struct stat st {};
    ASSERT_EQ(::stat("OLD.PEN", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(fs::file_size("OLD.PEN"), 53u + 9u * 1000);
}

// A name held by something other than a file (here a pipe) is refused and left as it is.
TEST_F(PenAtomicSave, NameOfAPipeIsNotReplaced) {
    ASSERT_EQ(::mkfifo("PIPE.PEN", 0666), 0);
    EXPECT_EQ(save_pen_file("PIPE.PEN"), -1);
    struct stat st {};
    ASSERT_EQ(::lstat("PIPE.PEN", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries("."), (std::set<std::string>{"OLD.PEN", "PIPE.PEN"}));
}

TEST_F(PenAtomicSave, FailedWriteKeepsTheOldFile) {
    // Files may not grow past 1000 bytes: the write fails part way, as on a full disk.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = save_pen_file("OLD.PEN");
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -1);
    expect_old_file_intact();
}

TEST_F(PenAtomicSave, FailedRenameKeepsWhatIsThere) {
    // The target is a directory holding the old recording: the rename over it must fail.
    fs::create_directory("DIR.PEN");
    fs::rename("OLD.PEN", "DIR.PEN/OLD.PEN");
    EXPECT_EQ(save_pen_file("DIR.PEN"), -1);
    EXPECT_EQ(entries("."), std::set<std::string>{"DIR.PEN"});
    expect_old_file_intact("DIR.PEN");
}

TEST_F(PenAtomicSave, MissingDirectoryWritesNothing) {
    EXPECT_EQ(save_pen_file("NODIR/OLD.PEN"), -1);
    expect_old_file_intact();
}

// In a folder that its user may not write, no file can be made beside the recording, and in a
// sticky one (as /tmp) none put over another user's file: one the user may write is written in
// place (its room reserved first, so a size limit refuses before it changes), one the user may
// not write is left alone.
TEST_F(PenAtomicSave, FolderThatRefusesWritesAWritableFileInPlace) {
    struct Case {
        const char* what;
        mode_t folder;
        mode_t mode;
        rlim_t limit;  // bytes a file may hold; 0: no limit
        bool saved;
    };
    const Case cases[] = {
        {"writable", 0555, 0666, 0, true},
        {"write_protected", 0555, 0644, 0, false},
        {"writable_but_too_large", 0555, 0666, 1000, false},
        {"writable_in_a_sticky_folder", 01777, 0666, 0, true},
        {"write_protected_in_a_sticky_folder", 01777, 0644, 0, false},
    };
    ASSERT_EQ(::chmod(".", 0777), 0);
    fs::create_directory("RO");
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod("RO", 0755), 0);
        ASSERT_TRUE(write_file("RO/OLD.PEN", old_));
        ASSERT_EQ(::chmod("RO/OLD.PEN", c.mode), 0);  // root's file, as is the folder
        struct stat before {};
        ASSERT_EQ(::stat("RO/OLD.PEN", &before), 0);
        ASSERT_EQ(::chmod("RO", c.folder), 0);
        const int result = save_as_ordinary_user("RO/OLD.PEN", c.limit);
        ASSERT_EQ(::chmod("RO", 0755), 0);
        if (result == 77) GTEST_SKIP() << "cannot run the save as a user other than root";
        EXPECT_EQ(entries("RO"), std::set<std::string>{"OLD.PEN"}) << c.what;
        if (!c.saved) {
            EXPECT_EQ(result, -1) << c.what;
            expect_old_file_intact("RO");
            continue;
        }
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(fs::file_size("RO/OLD.PEN"), 53u + 9u * 1000) << c.what;
        struct stat after {};
        ASSERT_EQ(::stat("RO/OLD.PEN", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;  // the same file, written in place
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
        ASSERT_EQ(load_pen_file("RO/OLD.PEN"), 0);
        EXPECT_EQ(pen_header_count(), 1000u) << c.what;
    }
}

// A recording written in place over a longer one is cut at its own end.
TEST_F(PenAtomicSave, InPlaceOverALongerFileEndsAtItsOwnEnd) {
    ASSERT_EQ(::chmod(".", 0777), 0);
    fs::create_directory("RO");
    ASSERT_TRUE(write_file("RO/OLD.PEN", header("OLD.PEN", 2000) + std::string(9 * 2000, '\1')));
    ASSERT_EQ(::chmod("RO/OLD.PEN", 0666), 0);
    ASSERT_EQ(::chmod("RO", 0555), 0);
    const int result = save_as_ordinary_user("RO/OLD.PEN");
    ASSERT_EQ(::chmod("RO", 0755), 0);
    if (result == 77) GTEST_SKIP() << "cannot run the save as a user other than root";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fs::file_size("RO/OLD.PEN"), 53u + 9u * 1000);
}

}  // namespace

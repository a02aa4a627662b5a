// The resource archive: format, the five operations, hostile names and hostile archives.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gfx/files/archive.h"
#include "support/display_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Member {
    std::string name;
    std::string data;
};

std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// The archive as it must be on disk, built independently of the library.
std::string archive_of(const std::vector<Member>& members, int32_t count) {
    std::string out("FILE RES PROGRAM VER 1.0 FILE", 29);
    out += '\0';
    out += le32(count);
    for (const Member& m : members) {
        std::string name = m.name;
        name.resize(12, '\0');
        out += name + le32(static_cast<int32_t>(m.data.size())) + m.data;
    }
    return out;
}

std::string archive_of(const std::vector<Member>& members) {
    return archive_of(members, static_cast<int32_t>(members.size()));
}

// Bytes 0..n-1 in a pattern that holds every byte value, CR and LF included.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// The members used by most tests: text with CR/LF, binary, empty, several copy blocks, and a
// name of exactly 12 characters.
const std::vector<Member> kMembers = {
    {"readme.txt", "line one\r\nline two\nline three\r"},
    {"pic.pcx", pattern(1000, 1)},
    {"empty.dat", ""},
    {"big.bin", pattern(200000, 2)},
    {"ABCDEFGH.TXT", "\n\r\n\r\0\x1a"},
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { res_list_clear(); }

    // Writes the member files and builds "test.res" from them.
    void build(const std::vector<Member>& members) {
        res_list_clear();
        for (const Member& m : members) {
            ASSERT_TRUE(write_file(m.name, m.data));
            ASSERT_EQ(res_list_add(m.name.c_str()), RES_OK) << m.name;
        }
        ASSERT_EQ(res_build("test.res"), RES_OK);
    }

    ScratchDir dir_;
};

TEST_F(ArchiveTest, EmptyListBuildsHeaderOnly) {
    ASSERT_EQ(res_build("empty.res"), RES_OK);
    EXPECT_EQ(read_file("empty.res"), archive_of({}));
    EXPECT_EQ(read_file("empty.res").size(), 34u);
}

TEST_F(ArchiveTest, BuildStoresMembersInListOrder) {
    build(kMembers);
    EXPECT_EQ(read_file("test.res"), archive_of(kMembers));
    EXPECT_EQ(res_count, 5);
    for (size_t i = 0; i < kMembers.size(); ++i)
        EXPECT_EQ(res_entries[i].size, static_cast<int32_t>(kMembers[i].data.size()));
}

TEST_F(ArchiveTest, ExtractWritesEachMemberByteForByte) {
    build(kMembers);
    for (const Member& m : kMembers) {
        ASSERT_TRUE(fs::remove(m.name));
        EXPECT_EQ(res_extract("test.res", m.name.c_str()), RES_OK) << m.name;
        EXPECT_TRUE(fs::exists(m.name)) << m.name;
        EXPECT_EQ(read_file(m.name), m.data) << m.name;
    }
    EXPECT_EQ(res_count, 5);
}

TEST_F(ArchiveTest, ExtractOfUnknownNameWritesNothing) {
    build(kMembers);
    auto before = files_here();
    // "ABCDEFGH.TX" is a prefix of a member name, "readme.txt2" is longer than one.
    for (const char* name : {"nothere.txt", "ABCDEFGH.TX", "readme.txt2", "README.TXT"})
        EXPECT_EQ(res_extract("test.res", name), RES_NOT_FOUND) << name;
    EXPECT_EQ(files_here(), before);
}

TEST_F(ArchiveTest, DeleteKeepsOtherMembersInOrder) {
    for (size_t gone = 0; gone < kMembers.size(); ++gone) {
        SCOPED_TRACE(kMembers[gone].name);
        build(kMembers);
        EXPECT_EQ(res_delete("test.res", kMembers[gone].name.c_str()), RES_OK);
        std::vector<Member> kept = kMembers;
        kept.erase(kept.begin() + static_cast<long>(gone));
        EXPECT_EQ(read_file("test.res"), archive_of(kept));
        std::set<std::string> files;  // nothing left beside them
        for (const Member& m : kMembers) files.insert(m.name);
        files.insert("test.res");
        EXPECT_EQ(files_here(), files);
    }
}

TEST_F(ArchiveTest, DeleteOnlyMemberLeavesEmptyArchive) {
    build({{"one.txt", "1\n"}});
    EXPECT_EQ(res_delete("test.res", "one.txt"), RES_OK);
    EXPECT_EQ(read_file("test.res"), archive_of({}));
    EXPECT_EQ(read_file("test.res").size(), 34u);
}

TEST_F(ArchiveTest, DeleteRemovesEveryCopyAndCountsWhatItKept) {
    std::vector<Member> members = {{"a.txt", "A"}, {"b.txt", "BB"}, {"a.txt", "AAA"}};
    ASSERT_TRUE(write_file("test.res", archive_of(members)));
    EXPECT_EQ(res_delete("test.res", "a.txt"), RES_OK);
    EXPECT_EQ(read_file("test.res"), archive_of({{"b.txt", "BB"}}));
}

TEST_F(ArchiveTest, DeleteOfUnknownNameLeavesArchiveUntouched) {
    build(kMembers);
    std::string before = read_file("test.res");
    EXPECT_EQ(res_delete("test.res", "nothere.txt"), RES_NOT_FOUND);
    EXPECT_EQ(res_delete("test.res", "much_too_long.name"), RES_BAD_NAME);
    EXPECT_EQ(read_file("test.res"), before);
    EXPECT_FALSE(fs::exists("tmp.tmp"));
}

// The archive is written under a temporary name of its own, beside it: a user's file of any
// name in the working directory is left as it was (as "tmp.tmp", the name a fixed temporary
// would take), whatever it is.
TEST_F(ArchiveTest, DeleteLeavesEveryOtherFileAsItWas) {
    const std::vector<std::function<void()>> others = {
        [] { ASSERT_TRUE(write_file("tmp.tmp", "a user's own file")); },
        [] { fs::create_directory("tmp.tmp"); },
        [] { fs::create_symlink("/dev/full", "tmp.tmp"); },
    };
    for (size_t i = 0; i < others.size(); ++i) {
        SCOPED_TRACE(i);
        build(kMembers);
        others[i]();
        const auto files = files_here();
        const std::string other = fs::is_regular_file("tmp.tmp") ? read_file("tmp.tmp") : "";
        EXPECT_EQ(res_delete("test.res", "pic.pcx"), RES_OK);
        std::vector<Member> kept = kMembers;
        kept.erase(kept.begin() + 1);
        EXPECT_EQ(read_file("test.res"), archive_of(kept));
        EXPECT_EQ(files_here(), files);
        if (fs::is_regular_file("tmp.tmp")) {
            EXPECT_EQ(read_file("tmp.tmp"), other);
        }
        fs::remove_all("tmp.tmp");
    }
    // An archive that is itself called tmp.tmp is rewritten as any other.
    build(kMembers);
    fs::rename("test.res", "tmp.tmp");
    EXPECT_EQ(res_delete("tmp.tmp", "pic.pcx"), RES_OK);
    std::vector<Member> kept = kMembers;
    kept.erase(kept.begin() + 1);
    EXPECT_EQ(read_file("tmp.tmp"), archive_of(kept));
}

// Runs `write` in a child process whose files may hold `limit` bytes at most, as a full disk
// would refuse them; SIGXFSZ keeps the default a shell leaves it. The result of `write`, or
// 1000 + the signal that ended the child.
int with_file_limit(rlim_t limit, const std::function<int()>& write) {
    pid_t child = ::fork();
    if (child < 0) return -1000;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit small = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(99);
        ::_exit(-write());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1000;
    return WIFEXITED(status) ? -WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A write that fails part way (the disk full, the file-size limit) leaves the earlier archive
// as it was and no file beside it.
TEST_F(ArchiveTest, WritesThatFailLeaveEverythingAsItWas) {
    build(kMembers);
    const std::string before = read_file("test.res");
    const auto files = files_here();
    EXPECT_EQ(with_file_limit(1000, [] { return res_delete("test.res", "pic.pcx"); }),
              RES_CANNOT_WRITE);
    EXPECT_EQ(with_file_limit(1000, [] { return res_build("test.res"); }), RES_CANNOT_WRITE);
    EXPECT_EQ(read_file("test.res"), before);
    EXPECT_EQ(files_here(), files);
    // A member that cannot be extracted whole leaves no part of it.
    ASSERT_TRUE(fs::remove("big.bin"));
    const auto without = files_here();
    EXPECT_EQ(with_file_limit(1000, [] { return res_extract("test.res", "big.bin"); }),
              RES_CANNOT_WRITE);
    EXPECT_EQ(files_here(), without);
    // Nor is a member extracted over what is not a regular file.
    fs::create_directory("big.bin");
    EXPECT_EQ(res_extract("test.res", "big.bin"), RES_CANNOT_WRITE);
    EXPECT_TRUE(fs::is_directory("big.bin"));
    EXPECT_TRUE(fs::is_empty("big.bin"));
}

TEST_F(ArchiveTest, AppendKeepsEarlierMembers) {
    std::vector<Member> first(kMembers.begin(), kMembers.begin() + 3);
    build(first);
    Member added{"crlf.txt", "\r\n\r\n\n\n\r\r" + pattern(70000, 3)};
    ASSERT_TRUE(write_file(added.name, added.data));
    EXPECT_EQ(res_append("test.res", added.name.c_str()), RES_OK);
    EXPECT_EQ(res_count, 4);
    first.push_back(added);
    EXPECT_EQ(read_file("test.res"), archive_of(first));
    ASSERT_TRUE(fs::remove(added.name));
    EXPECT_EQ(res_extract("test.res", added.name.c_str()), RES_OK);
    EXPECT_EQ(read_file(added.name), added.data);
}

TEST_F(ArchiveTest, AppendToEmptyArchive) {
    build({});
    ASSERT_TRUE(write_file("x.bin", "xyz"));
    EXPECT_EQ(res_append("test.res", "x.bin"), RES_OK);
    EXPECT_EQ(read_file("test.res"), archive_of({{"x.bin", "xyz"}}));
}

TEST_F(ArchiveTest, ListFillsOneSlotPerMember) {
    for (size_t m : {size_t{0}, size_t{1}, size_t{5}}) {
        std::vector<Member> members(kMembers.begin(), kMembers.begin() + static_cast<long>(m));
        build(members);
        char names[8][13];
        std::memset(names, '#', sizeof names);
        int32_t count = -1;
        EXPECT_EQ(res_list("test.res", names, 8, &count), RES_OK);
        EXPECT_EQ(count, static_cast<int32_t>(m));
        EXPECT_EQ(res_count, static_cast<int32_t>(m));
        for (size_t i = 0; i < m; ++i) EXPECT_STREQ(names[i], members[i].name.c_str());
        for (size_t i = m; i < 8; ++i)
            EXPECT_EQ(std::string(names[i], 13), std::string(13, '#')) << "slot " << i;
    }
}

TEST_F(ArchiveTest, ListStopsAtCallersCapacity) {
    build(kMembers);
    // Exactly sized, so a write past the array is caught by the address sanitizer.
    auto* names = new char[3][13];
    int32_t count = -1;
    EXPECT_EQ(res_list("test.res", names, 3, &count), RES_FULL);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(names[2], "empty.dat");
    delete[] names;
    EXPECT_EQ(res_list("test.res", nullptr, 0, &count), RES_FULL);
    EXPECT_EQ(count, 0);
}

TEST_F(ArchiveTest, BuildListStopsAtHundred) {
    ASSERT_TRUE(write_file("f.txt", "f"));
    for (int i = 0; i < RES_LIST_MAX; ++i) ASSERT_EQ(res_list_add("f.txt"), RES_OK);
    EXPECT_EQ(res_list_add("f.txt"), RES_FULL);
    EXPECT_EQ(res_count, RES_LIST_MAX);
    ASSERT_EQ(res_build("test.res"), RES_OK);
    EXPECT_EQ(read_file("test.res"), archive_of(std::vector<Member>(100, {"f.txt", "f"})));
}

TEST_F(ArchiveTest, HugeCountFromArchiveDoesNotOverrunBuildList) {
    ASSERT_TRUE(write_file("huge.res", archive_of({{"f.txt", "f"}}, 0x7FFFFFFF)));
    int32_t count = 0;
    char names[4][13];
    EXPECT_EQ(res_list("huge.res", names, 4, &count), RES_BAD_ARCHIVE);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(res_count, 0x7FFFFFFF);
    ASSERT_TRUE(write_file("f.txt", "f"));
    EXPECT_EQ(res_list_add("f.txt"), RES_FULL);
    // A build takes at most the 100 entries the list has.
    res_list_clear();
    ASSERT_EQ(res_list_add("f.txt"), RES_OK);
    res_count = 1000;
    res_entries[1] = res_entries[0];
    for (int i = 2; i < RES_LIST_MAX; ++i) res_entries[i] = res_entries[0];
    EXPECT_EQ(res_build("test.res"), RES_OK);
    EXPECT_EQ(read_file("test.res").size(), 34u + 100 * 17);
}

TEST_F(ArchiveTest, FileSize) {
    ASSERT_TRUE(write_file("empty.dat", ""));
    ASSERT_TRUE(write_file("some.dat", pattern(70001, 4)));
    fs::create_directory("adir");
    struct Case {
        const char* name;
        int size;
    };
    for (const Case& c : {Case{"empty.dat", 0}, Case{"some.dat", 70001},
                          Case{"missing.dat", RES_CANNOT_OPEN}, Case{"adir", RES_CANNOT_OPEN}})
        EXPECT_EQ(res_file_size(c.name), c.size) << c.name;
}

TEST_F(ArchiveTest, MissingFilesChangeNothing) {
    build(kMembers);
    std::string before = read_file("test.res");
    auto files = files_here();
    ResEntry list_before[RES_LIST_MAX];
    std::memcpy(list_before, res_entries, sizeof list_before);
    int32_t count_before = res_count;

    EXPECT_EQ(res_list_add("missing.txt"), RES_CANNOT_OPEN);
    EXPECT_EQ(res_count, count_before);
    EXPECT_EQ(std::memcmp(list_before, res_entries, sizeof list_before), 0);
    EXPECT_EQ(res_append("test.res", "missing.txt"), RES_CANNOT_OPEN);

    char names[4][13];
    int32_t count = -1;
    EXPECT_EQ(res_extract("nothere.res", "pic.pcx"), RES_CANNOT_OPEN);
    EXPECT_EQ(res_delete("nothere.res", "pic.pcx"), RES_CANNOT_OPEN);
    EXPECT_EQ(res_append("nothere.res", "pic.pcx"), RES_CANNOT_OPEN);
    EXPECT_EQ(res_list("nothere.res", names, 4, &count), RES_CANNOT_OPEN);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(files_here(), files);
    EXPECT_EQ(read_file("test.res"), before);

    // A listed file that has gone by build time: the old archive stays as it was.
    fs::rename("pic.pcx", "pic.old");
    EXPECT_EQ(res_build("test.res"), RES_CANNOT_OPEN);
    EXPECT_EQ(read_file("test.res"), before);
}

TEST_F(ArchiveTest, BuildStoresSizeOfDataActuallyCopied) {
    ASSERT_TRUE(write_file("grow.txt", "short"));
    ASSERT_TRUE(write_file("other.txt", "other"));
    ASSERT_EQ(res_list_add("grow.txt"), RES_OK);
    ASSERT_EQ(res_list_add("other.txt"), RES_OK);
    ASSERT_TRUE(write_file("grow.txt", "much longer now\r\n"));
    ASSERT_EQ(res_build("test.res"), RES_OK);
    EXPECT_EQ(read_file("test.res"),
              archive_of({{"grow.txt", "much longer now\r\n"}, {"other.txt", "other"}}));
    EXPECT_EQ(res_entries[0].size, 17);
}

TEST_F(ArchiveTest, NoOperationWritesAFileItReads) {
    // A build that lists its own archive would truncate it before copying it.
    build(kMembers);
    std::string before = read_file("test.res");
    ASSERT_EQ(res_list_add("test.res"), RES_OK);
    EXPECT_EQ(res_build("test.res"), RES_BAD_NAME);
    EXPECT_EQ(read_file("test.res"), before);
    // A member named like its archive is not extracted over it.
    ASSERT_TRUE(write_file("self.res", archive_of({{"self.res", "data"}})));
    EXPECT_EQ(res_extract("self.res", "self.res"), RES_BAD_NAME);
    EXPECT_EQ(read_file("self.res"), archive_of({{"self.res", "data"}}));
    // An archive appended to itself would be read while it is written.
    ASSERT_TRUE(write_file("self.res", archive_of({{"a.txt", "A"}}) + "half-written"));
    EXPECT_EQ(res_append("self.res", "self.res"), RES_BAD_NAME);
    EXPECT_EQ(read_file("self.res"), archive_of({{"a.txt", "A"}}) + "half-written");
}

// Member names that do not name a plain file in the working directory.
const char* const kHostileNames[] = {"../escape.x", "sub/file.txt", "sub\\file.txt",
                                     "C:file.txt",  "C:",           ".",
                                     "..",          "/etc/passwd",  ""};

TEST_F(ArchiveTest, ExtractRefusesNamesOutsideWorkingDirectory) {
    std::vector<Member> members;
    for (const char* name : kHostileNames) members.push_back({name, "hostile"});
    members.push_back({"ok.txt", "fine"});
    // Run one level down, so that an escape to the parent would show.
    fs::create_directory("sub");
    fs::create_directory("inner");
    fs::current_path("inner");
    ASSERT_TRUE(write_file("evil.res", archive_of(members)));
    auto here = files_here();
    for (const char* name : kHostileNames)
        EXPECT_EQ(res_extract("evil.res", name), RES_BAD_NAME) << name;
    EXPECT_EQ(res_extract("evil.res", "thirteen.char"), RES_BAD_NAME);
    EXPECT_EQ(files_here(), here);
    EXPECT_FALSE(fs::exists("../escape.x"));
    EXPECT_TRUE(fs::is_empty("../sub"));
    EXPECT_EQ(res_extract("evil.res", "ok.txt"), RES_OK);
    EXPECT_EQ(read_file("ok.txt"), "fine");
    fs::current_path("..");
}

TEST_F(ArchiveTest, AddAndAppendRefuseNamesThatCouldNotBeExtracted) {
    fs::create_directory("sub");
    ASSERT_TRUE(write_file("sub/file.txt", "x"));
    ASSERT_TRUE(write_file("name_too_long.txt", "x"));
    build({});
    for (const char* name : {"sub/file.txt", "./sub/file.txt", "name_too_long.txt", ".", ""}) {
        EXPECT_EQ(res_list_add(name), RES_BAD_NAME) << name;
        EXPECT_EQ(res_append("test.res", name), RES_BAD_NAME) << name;
    }
    EXPECT_EQ(res_count, 0);
    EXPECT_EQ(read_file("test.res"), archive_of({}));
}

// Archives that lie about themselves. Every operation gives a defined result and changes
// nothing on disk.
struct HostileArchive {
    const char* what;
    std::string bytes;
    int list_result;
    int32_t listed;      // slots res_list fills
    int extract_result;  // extracting "good.txt"
};

std::vector<HostileArchive> hostile_archives() {
    const std::string good = archive_of({{"good.txt", "good"}});
    const std::string sig = good.substr(0, 30);
    std::string entry_bad = "bad.txt" + std::string(5, '\0');
    return {
        {"shorter than a header", sig.substr(0, 20), RES_BAD_ARCHIVE, 0, RES_BAD_ARCHIVE},
        {"header without count", sig + "\x01\x00", RES_BAD_ARCHIVE, 0, RES_BAD_ARCHIVE},
        {"negative count", archive_of({{"good.txt", "good"}}, -1), RES_BAD_ARCHIVE, 0,
         RES_BAD_ARCHIVE},
        {"huge count", archive_of({{"good.txt", "good"}}, 0x7FFFFFFF), RES_BAD_ARCHIVE, 1, RES_OK},
        {"count one more than members", archive_of({{"good.txt", "good"}}, 2), RES_BAD_ARCHIVE, 1,
         RES_OK},
        {"truncated entry", archive_of({{"good.txt", "good"}}, 2) + "bad.tx", RES_BAD_ARCHIVE, 1,
         RES_OK},
        {"negative size first", sig + le32(2) + entry_bad + le32(-5) + good.substr(34),
         RES_BAD_ARCHIVE, 0, RES_BAD_ARCHIVE},
        {"size past the end", sig + le32(2) + good.substr(34) + entry_bad + le32(1000) + "abc",
         RES_BAD_ARCHIVE, 1, RES_OK},
        {"size past the end of the first",
         sig + le32(1) + "good.txt" + std::string(4, '\0') + le32(0x7FFFFFF0) + "good",
         RES_BAD_ARCHIVE, 0, RES_BAD_ARCHIVE},
        {"huge size in a later member",
         sig + le32(2) + good.substr(34) + entry_bad + le32(0x7FFFFFFF), RES_BAD_ARCHIVE, 1,
         RES_OK},
    };
}

TEST_F(ArchiveTest, HostileArchivesGiveDefinedResults) {
    ASSERT_TRUE(write_file("new.txt", "new member"));
    for (const HostileArchive& c : hostile_archives()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file("bad.res", c.bytes));
        fs::remove("good.txt");
        auto here = files_here();

        char names[4][13];
        int32_t count = -1;
        EXPECT_EQ(res_list("bad.res", names, 4, &count), c.list_result);
        EXPECT_EQ(count, c.listed);
        if (c.listed > 0) {
            EXPECT_STREQ(names[0], "good.txt");
        }

        EXPECT_EQ(res_extract("bad.res", "missing.txt"), RES_BAD_ARCHIVE);
        EXPECT_EQ(res_delete("bad.res", "good.txt"), RES_BAD_ARCHIVE);
        EXPECT_EQ(res_append("bad.res", "new.txt"), RES_BAD_ARCHIVE);
        EXPECT_EQ(files_here(), here);
        EXPECT_EQ(read_file("bad.res"), c.bytes);

        EXPECT_EQ(res_extract("bad.res", "good.txt"), c.extract_result);
        EXPECT_EQ(fs::exists("good.txt"), c.extract_result == RES_OK);
        if (c.extract_result == RES_OK) {
            EXPECT_EQ(read_file("good.txt"), "good");
        }
        EXPECT_EQ(read_file("bad.res"), c.bytes);
    }
}

TEST_F(ArchiveTest, AppendGoesAfterLastMemberAndIgnoresTrailingBytes) {
    // Bytes after the last member (left by an append that failed part way) are not reached by
    // any entry; a later append takes their place.
    std::vector<Member> members = {{"a.txt", "A"}};
    ASSERT_TRUE(write_file("test.res", archive_of(members) + "half-written"));
    ASSERT_TRUE(write_file("b.txt", "B"));
    EXPECT_EQ(res_append("test.res", "b.txt"), RES_OK);
    members.push_back({"b.txt", "B"});
    std::string after = read_file("test.res");
    std::string expected = archive_of(members);
    ASSERT_GE(after.size(), expected.size());
    EXPECT_EQ(after.substr(0, expected.size()), expected);
    char names[4][13];
    int32_t count = 0;
    EXPECT_EQ(res_list("test.res", names, 4, &count), RES_OK);
    EXPECT_EQ(count, 2);
}

}  // namespace

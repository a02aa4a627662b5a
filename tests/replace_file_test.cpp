// The one writer of files, through the PNG writer that penframe, INK_LAST_FRAME and a script's
// capture use: what it refuses, what it writes through, and that nothing is lost or left over
// whatever happens while it writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/inspect.h"
#include "platform/replace_file.h"
#include "support/display_fixture.h"

namespace fs = std::filesystem;

namespace {

// A picture whose every byte depends on `seed`, big enough that writing it takes many writes.
pc::Frame picture(int seed, int width = 320, int height = 200) {
    pc::Frame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(size_t(width) * height);
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (uint8_t& p : f.pixels) {
        x = x * 1103515245u + 12345u;
        p = uint8_t(x >> 24);
    }
    for (int i = 0; i < 768; ++i) f.dac[i] = uint8_t((i * 7 + seed) & 63);
    return f;
}

std::set<std::string> entries(const std::string& folder = ".") {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
}

// Runs `body` in a child process: its exit status, or 1000 + the signal that ended it.
int in_child(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The errno value of a failed write_png, 0 when it wrote the picture.
int png_failure(const std::string& path, const pc::Frame& frame) {
    errno = 0;
    return pc::write_png(path, frame) ? 0 : errno;
}

bool same_picture(const std::string& path, const pc::Frame& frame) {
    pc::Frame got;
    return pc::read_png(path, got) && got.width == frame.width && got.pixels == frame.pixels;
}

class WriterTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

// What is not a regular file is refused, as is a program's input, and stays as it was; nothing
// is left beside it. A FIFO is refused without waiting for a reader.
TEST_F(WriterTest, RefusesWhatIsNotAFileToReplace) {
    ASSERT_TRUE(write_file("input.pen", "the recording being read"));
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("folder");
    fs::create_symlink("input.pen", "input_link");
    fs::create_symlink("fifo", "fifo_link");
    fs::create_symlink("/dev/full", "full_link");
    const bool device = ::mknod("device", S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        const char* target;
        int why;
    };
    const Case cases[] = {
        {"fifo", ENODEV},
        {"fifo_link", ENODEV},
        {"full_link", ENODEV},
        {"folder", EISDIR},
        {"input.pen", REPLACE_IS_INPUT},
        {"input_link", REPLACE_IS_INPUT},
        {"./folder/../input.pen", REPLACE_IS_INPUT},
        {"device", ENODEV},
    };
    const auto before = entries();
    // In a child: the input is counted for the whole process, and a FIFO that is opened would
    // hold it.
    const int status = in_child([&] {
        ::alarm(10);
        replace_note_input("input.pen");
        for (const Case& c : cases) {
            if (std::string(c.target) == "device" && !device) continue;
            if (png_failure(c.target, picture(1)) != c.why) return 1;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(read_file("input.pen"), "the recording being read");
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_empty("folder"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file("device"));
    } else {
        std::printf("no device made here (not root): that case is left out\n");
    }
    EXPECT_EQ(replace_failure(REPLACE_IS_INPUT), "it is one of this program's inputs");
    EXPECT_EQ(replace_failure(ENODEV), "it is not a regular file");
}

// A file its user may not write is refused, though the folder would let it be replaced; root
// may write it, and the file it writes keeps the earlier mode.
TEST_F(WriterTest, RefusesAFileItsUserMayNotWrite) {
    ASSERT_EQ(::chmod(".", 0777), 0);
    ASSERT_TRUE(write_file("protected.png", "not to be replaced"));
    ASSERT_EQ(::chmod("protected.png", 0444), 0);
    const int status = in_child([] {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return 77;
        }
        return png_failure("protected.png", picture(1)) == EACCES ? 0 : 1;
    });
    if (status == 77) GTEST_SKIP() << "cannot write as a user other than root";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("protected.png"), "not to be replaced");
    EXPECT_EQ(entries(), std::set<std::string>{"protected.png"});
    if (::geteuid() == 0) {
        ASSERT_EQ(png_failure("protected.png", picture(2)), 0);
        EXPECT_TRUE(same_picture("protected.png", picture(2)));
        EXPECT_EQ(fs::status("protected.png").permissions(), fs::perms(0444));
    }
}

// A symbolic link is written through: the file it leads to (also one yet to be made, also
// through a chain of links in other folders) is replaced, the link stays, and the temporary file
// is made beside the file, not the link.
TEST_F(WriterTest, WritesThroughSymbolicLinks) {
    fs::create_directory("real");
    ASSERT_TRUE(write_file("real/old.png", "old"));
    ASSERT_EQ(::chmod("real/old.png", 0640), 0);
    fs::create_symlink("real/old.png", "old_link");
    fs::create_symlink("../old_link", "real/chain");
    fs::create_symlink("real/new.png", "new_link");
    ASSERT_EQ(png_failure("real/chain", picture(3)), 0);
    EXPECT_TRUE(same_picture("real/old.png", picture(3)));
    EXPECT_EQ(fs::status("real/old.png").permissions(), fs::perms(0640));
    ASSERT_EQ(png_failure("new_link", picture(4)), 0);
    EXPECT_TRUE(same_picture("real/new.png", picture(4)));
    EXPECT_TRUE(fs::is_symlink("old_link"));
    EXPECT_TRUE(fs::is_symlink("real/chain"));
    EXPECT_TRUE(fs::is_symlink("new_link"));
    EXPECT_EQ(entries(), (std::set<std::string>{"real", "old_link", "new_link"}));
    EXPECT_EQ(entries("real"), (std::set<std::string>{"old.png", "new.png", "chain"}));
}

// A name as long as the file system takes works: the temporary file's name is the shorter.
TEST_F(WriterTest, TheLongestNameWorks) {
    for (size_t length : {size_t{250}, size_t{255}}) {
        std::string name(length - 4, 'n');
        name += ".png";
        ASSERT_EQ(png_failure(name, picture(5)), 0) << length;
        EXPECT_TRUE(same_picture(name, picture(5)));
        EXPECT_EQ(entries(), std::set<std::string>{name});
        fs::remove(name);
    }
    // Cut where it must be, a name of two-byte characters still gives a whole file.
    std::string wide;
    while (wide.size() < 250) wide += "\xed\x95\x9c";
    ASSERT_EQ(png_failure(wide, picture(5)), 0);
    EXPECT_EQ(entries(), std::set<std::string>{wide});
}

// The file-size limit, as a full disk, fails the write with EFBIG (SIGXFSZ does not end the
// process) and leaves the earlier file and nothing beside it.
TEST_F(WriterTest, AFailedWriteLeavesTheEarlierFile) {
    ASSERT_EQ(png_failure("out.png", picture(6, 8, 8)), 0);
    const std::string before = read_file("out.png");
    const int status = in_child([] {
        ::signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it
        struct rlimit small = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 77;
        return png_failure("out.png", picture(7)) == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("out.png"), before);
    EXPECT_EQ(entries(), std::set<std::string>{"out.png"});
}

// Writers at once to one file never leave a broken one: it is always one of the pictures
// whole.
TEST_F(WriterTest, WritersAtOnceLeaveOneWholeFile) {
    constexpr int WRITERS = 6;
    constexpr int ROUNDS = 15;
    pid_t children[WRITERS];
    for (int w = 0; w < WRITERS; ++w) {
        children[w] = ::fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            const pc::Frame mine = picture(10 + w, 640, 480);
            for (int r = 0; r < ROUNDS; ++r) {
                if (!pc::write_png("shared.png", mine)) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    bool whole = false;
    for (int w = 0; w < WRITERS; ++w)
        whole = whole || same_picture("shared.png", picture(10 + w, 640, 480));
    EXPECT_TRUE(whole);
    EXPECT_EQ(entries(), std::set<std::string>{"shared.png"});
}

// A process that ends by a signal or a crash while a file is under way leaves no temporary file
// behind and the earlier file as it was; a signal the program takes itself is left to it.
TEST_F(WriterTest, NothingIsLeftWhenTheProcessEnds) {
    ASSERT_TRUE(write_file("out.png", "the earlier file"));
    const int signals[] = {SIGINT, SIGTERM,  SIGHUP,  SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1,
                           SIGIO,  SIGRTMIN, SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,  SIGILL};
    for (int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        const int status = in_child([signal] {
            struct rlimit no_core = {0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::signal(signal, SIG_DFL);
            ReplaceFile out;
            if (replace_begin(out, "out.png") != 0) return 10;
            if (::write(out.fd, "half", 4) != 4) return 11;
            if (signal == SIGABRT) std::abort();
            ::raise(signal);
            return 12;
        });
        // Ended by the signal (or by a sanitizer's report of it).
        EXPECT_TRUE(status >= 1000 || (status > 0 && status < 10)) << status;
        EXPECT_EQ(read_file("out.png"), "the earlier file");
        EXPECT_EQ(entries(), std::set<std::string>{"out.png"});
    }
    // A program that takes SIGTERM itself ends cleanly and abandons its files: the writer
    // leaves the signal to it.
    const int status = in_child([] {
        ::signal(SIGTERM, [](int) {});
        ReplaceFile out;
        if (replace_begin(out, "out.png") != 0) return 1;
        ::raise(SIGTERM);
        const bool kept = fs::exists(out.temp);
        replace_abandon(out);
        return kept ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(entries(), std::set<std::string>{"out.png"});
}

}  // namespace

// Files written whole beside their target and renamed over it.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The mode a newly created file gets under the current umask (mkstemp makes it 0600).
mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the open file the owner (where the system lets this user) and mode it is to have.
int give_mode(const ReplaceFile& f, int fd) {
    if (f.earlier && ::fchown(fd, f.uid, f.gid) != 0 && ::fchown(fd, uid_t(-1), f.gid) != 0) {
        // Not allowed to this user: the replacement is the saver's own, as a new file is.
    }
    return ::fchmod(fd, f.mode) == 0 ? 0 : errno;
}

// The errno value of a failed call, EIO where the call left none.
int failure() {
    return errno != 0 ? errno : EIO;
}

// The process's temporary files not yet renamed or removed, for the signal handler below: fixed
// slots, so that it reads them without allocating or locking. A name too long for a slot, or
// one more than the slots hold, is written all the same and only not removed at a crash.
constexpr int LIVE_MAX = 16;
struct LiveTemp {
    volatile std::sig_atomic_t used;
    char path[PATH_MAX];
};
LiveTemp live_temps[LIVE_MAX];

// Keeps every signal away while the list and the files it names change together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

int live_add(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < LIVE_MAX; ++i) {
        if (live_temps[i].used) continue;
        std::memcpy(live_temps[i].path, path.c_str(), path.size() + 1);
        live_temps[i].used = 1;
        return i;
    }
    return -1;
}

void live_drop(int& slot) {
    if (slot >= 0) live_temps[slot].used = 0;
    slot = -1;
}

// The actions the handler replaced, taken again before the signal is raised once more.
struct sigaction previous_actions[NSIG];

// Removes every live temporary file, then lets the signal do what it did before: end the
// process (or reach the handler that was there first, as a sanitizer's). Only calls that are
// safe in a signal handler.
extern "C" void on_ending_signal(int signal) {
    const int saved = errno;
    for (LiveTemp& t : live_temps) {
        if (t.used) ::unlink(t.path);
        t.used = 0;
    }
    sigaction(signal, &previous_actions[signal], nullptr);
    raise(signal);  // delivered once this handler returns
    errno = saved;
}

// Signals that end the process by default: handled only where the program left them so (a
// program that takes one ends cleanly, abandoning its files itself).
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
// A crash: always handled, whoever else handles it after.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void take_signal(int signal, bool always) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == on_ending_signal) return;
    if (!always && before.sa_handler != SIG_DFL) return;
    previous_actions[signal] = before;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// At every start of a file, as the signals stand then (a program may have taken or left one
// since the last).
void take_signals() {
    for (int signal : ENDING_SIGNALS) take_signal(signal, false);
#if defined(SIGIO) && defined(SIGPWR)
    take_signal(SIGIO, false);
    take_signal(SIGPWR, false);
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < NSIG; ++signal) {
        take_signal(signal, false);
    }
#endif
    for (int signal : CRASH_SIGNALS) take_signal(signal, true);
    // A file grown past the size limit is a failed write (EFBIG), reported as one, not the end
    // of the program with the temporary file left behind.
    struct sigaction before {};
    if (sigaction(SIGXFSZ, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) {
        ::signal(SIGXFSZ, SIG_IGN);
    }
}

// The file that `target` leads to through its symbolic links (itself when it is none; where
// the links loop, the last one, which the system then refuses with ELOOP).
std::string resolved_path(const std::string& target) {
    std::string path = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n <= 0 || size_t(n) >= sizeof to) return path;
        const size_t slash = path.find_last_of('/');
        const std::string link(to, size_t(n));
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

// The name mkstemp makes the temporary file from: beside `path`, the file's own name with a
// unique ending, that name cut (at a character's start) where the whole would be too long.
std::string temp_pattern(const std::string& path) {
    constexpr char ENDING[] = ".XXXXXX";
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    long name_max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = NAME_MAX;
    const size_t room = size_t(name_max) - (sizeof ENDING - 1);
    if (leaf.size() > room) {
        size_t cut = room;
        while (cut > 0 && (uint8_t(leaf[cut]) & 0xC0) == 0x80) --cut;
        leaf.resize(cut);
    }
    return folder + leaf + ENDING;
}

// The program's inputs, by device and inode.
std::mutex inputs_lock;
std::vector<std::pair<dev_t, ino_t>> inputs;

bool is_input(const struct stat& st) {
    std::lock_guard<std::mutex> hold(inputs_lock);
    for (const auto& [dev, ino] : inputs) {
        if (dev == st.st_dev && ino == st.st_ino) return true;
    }
    return false;
}

// Renames `from` to `to` only where nothing has the name `to`, checked and done in one step;
// -1 with ENOSYS where the C library has no such rename (the web build's).
int rename_no_replace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

// Gives the file at `temp` the name `target` where nothing has it yet. 0 or the errno value.
int place_if_free(const char* temp, const char* target) {
    if (rename_no_replace(temp, target) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return failure();
    // A file system that cannot rename so may still link the file under the name, which is as
    // safe; the temporary name then goes.
    if (::link(temp, target) == 0) {
        ::unlink(temp);
        return 0;
    }
    const int why = failure();
    struct stat taken {};
    if (why == EEXIST || ::lstat(target, &taken) == 0 || errno != ENOENT) return why;
    // No links either (the browser's file system, where nothing else runs between the look and
    // the rename): the name is free, so a plain rename takes it.
    return std::rename(temp, target) == 0 ? 0 : failure();
}

}  // namespace

int replace_begin(ReplaceFile& f, const std::string& target, InPlace in_place) {
    replace_abandon(f);
    f = ReplaceFile{};
    f.target = target;
    f.path = resolved_path(target);
    take_signals();
    struct stat st {};
    if (::stat(f.path.c_str(), &st) == 0) {
        // Only a regular file is replaced: a rename would put a device or a folder aside.
        if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        if (is_input(st)) return REPLACE_IS_INPUT;
        // Opening it asks the system itself whether it may be written; it neither truncates
        // nor waits.
        int probe = ::open(f.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) return failure();
        const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
        ::close(probe);
        if (!regular) return ENODEV;
        f.earlier = true;
        f.mode = st.st_mode & 0777;
        f.uid = st.st_uid;
        f.gid = st.st_gid;
    } else if (errno != ENOENT) {
        return failure();
    } else {
        f.mode = new_file_mode();
    }
    // In the target's own folder, so that the rename stays on one file system.
    std::string temp = temp_pattern(f.path);
    const bool beside = in_place != InPlace::only || !f.earlier;
    int fd = -1;
    int why = 0;
    if (beside) {
        SignalsHeld held;  // the file is in the list from its first moment
        fd = ::mkstemp(temp.data());
        why = fd < 0 ? failure() : 0;
        if (fd >= 0) f.live = live_add(temp);
    }
    if (fd < 0) {
        const bool refused = why == EACCES || why == EPERM;
        if (beside && (in_place == InPlace::never || !f.earlier || !refused)) return why;
        // No file beside it, or none put over it: the file itself may be written.
        fd = ::open(f.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failure();
        f.fd = fd;
        return 0;
    }
    f.temp = temp;
    f.fd = fd;
    if (int given = give_mode(f, fd); given != 0) {
        replace_abandon(f);
        return given;
    }
    return 0;
}

int replace_reserve(ReplaceFile& f, off_t size) {
    if (f.fd < 0 || size <= 0) return 0;
    return ::posix_fallocate(f.fd, 0, size);
}

int replace_commit(ReplaceFile& f, Placing placing) {
    int why = 0;
    if (f.fd < 0 && !f.temp.empty()) {
        // Written by name by another writer, which may have put a file of its own there.
        f.fd = ::open(f.temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (f.fd < 0) why = failure();
        if (why == 0) why = give_mode(f, f.fd);
    }
    if (why == 0 && f.temp.empty()) {
        // In place: what the earlier file held past the new end goes.
        const off_t end = ::lseek(f.fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(f.fd, end) != 0) why = failure();
    }
    if (why == 0 && ::fsync(f.fd) != 0) why = failure();
    if (f.fd >= 0 && ::close(f.fd) != 0 && why == 0) why = failure();
    f.fd = -1;
    if (why == 0 && !f.temp.empty()) {
        SignalsHeld held;  // renamed and out of the list together
        if (placing == Placing::if_free) {
            why = place_if_free(f.temp.c_str(), f.path.c_str());
        } else if (std::rename(f.temp.c_str(), f.path.c_str()) != 0) {
            why = failure();
        }
        if (why == 0) live_drop(f.live);
    }
    if (why != 0) replace_abandon(f);
    f.temp.clear();
    return why;
}

void replace_abandon(ReplaceFile& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.temp.empty()) {
        SignalsHeld held;
        ::unlink(f.temp.c_str());
        live_drop(f.live);
    }
    f.temp.clear();
}

int replace_with_bytes(const std::string& target, const void* data, size_t size) {
    ReplaceFile out;
    int why = replace_begin(out, target);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; why == 0 && done < size;) {
        const ssize_t n = ::write(out.fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) why = n < 0 ? errno : EIO;
        if (n > 0) done += size_t(n);
    }
    if (why == 0) return replace_commit(out);
    replace_abandon(out);
    return why;
}

std::string replace_failure(int why) {
    if (why == EISDIR) return "it is a directory";
    if (why == ENODEV) return "it is not a regular file";
    if (why == REPLACE_IS_INPUT) return "it is one of this program's inputs";
    return std::strerror(why);
}

void replace_note_input(const std::string& path) {
    struct stat st {};
    if (path == "-" || ::stat(path.c_str(), &st) != 0) return;  // standard input has no name
    if (is_input(st)) return;
    std::lock_guard<std::mutex> hold(inputs_lock);
    inputs.emplace_back(st.st_dev, st.st_ino);
}

namespace {

// What names a file: its device and inode; for a name yet to be made, its folder's and the
// last part of the name.
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string leaf;
};

bool key_of(const std::string& path, FileKey& key) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        key = {st.st_dev, st.st_ino, ""};
        return true;
    }
    if (errno != ENOENT) return false;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::stat(folder.c_str(), &st) != 0) return false;
    key = {st.st_dev, st.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
    return !key.leaf.empty();
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    FileKey ka, kb;
    return key_of(a, ka) && key_of(b, kb) && ka.dev == kb.dev && ka.ino == kb.ino &&
           ka.leaf == kb.leaf;
}

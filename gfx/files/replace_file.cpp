// Files written whole beside their target and renamed over it.
#include "gfx/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // Only a regular file is replaced: a rename would put a device or a folder aside.
        if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        // Opening it asks the system itself whether it may be written; it neither truncates
        // nor waits.
        int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    std::string temp = target + ".XXXXXX";
    const bool beside = in_place != InPlace::only || !f.earlier;
    int fd = beside ? ::mkstemp(temp.data()) : -1;
    if (fd < 0) {
        const int why = beside ? failure() : 0;
        const bool refused = why == EACCES || why == EPERM;
        if (beside && (in_place == InPlace::never || !f.earlier || !refused)) return why;
        // No file beside it, or none put over it: the file itself may be written.
        fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failure();
        f.fd = fd;
        return 0;
    }
    f.temp = temp;
    f.fd = fd;
    if (int why = give_mode(f, fd); why != 0) {
        replace_abandon(f);
        return why;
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
        if (placing == Placing::if_free) {
            why = place_if_free(f.temp.c_str(), f.target.c_str());
        } else if (std::rename(f.temp.c_str(), f.target.c_str()) != 0) {
            why = failure();
        }
    }
    if (why != 0) replace_abandon(f);
    f.temp.clear();
    return why;
}

void replace_abandon(ReplaceFile& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.temp.empty()) ::unlink(f.temp.c_str());
    f.temp.clear();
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

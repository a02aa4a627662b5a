// Temporary output files renamed into place.
#include "apps/inkexport/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The mode a newly created file gets under the current umask (mkstemp makes it 0600).
mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool output_open(OutputFile& out, const std::string& target, std::string& error) {
    output_discard(out);
    out.target = target;
    struct stat st {};
    // Only a regular file is replaced: a rename would put a device or a directory aside.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "cannot write " + target +
                (S_ISDIR(st.st_mode) ? ": it is a directory" : ": it is not a regular file");
        return false;
    }
    // In the target's own directory, so that the rename stays on one file system.
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    out.temp = temp;
    ::fchmod(fd, new_file_mode());
    out.file = ::fdopen(fd, "wb");
    if (!out.file) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        out.temp.clear();
        return false;
    }
    return true;
}

void output_close(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
}

bool output_commit(OutputFile& out, std::string& error) {
    bool ok = true;
    int saved = 0;
    if (out.file) {
        ok = std::fflush(out.file) == 0 && ::fsync(::fileno(out.file)) == 0;
        if (!ok) saved = errno;
        if (std::fclose(out.file) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        out.file = nullptr;
    } else if (!out.temp.empty()) {
        // Written by name by another writer (a video, a PNG): flushed to disk all the same.
        int fd = ::open(out.temp.c_str(), O_RDONLY);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (!ok) saved = errno;
        if (fd >= 0) ::close(fd);
    }
    if (ok && std::rename(out.temp.c_str(), out.target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        error = "cannot write " + out.target + ": " + std::strerror(saved ? saved : EIO);
        ::unlink(out.temp.c_str());
    }
    out.temp.clear();
    return ok;
}

void output_discard(OutputFile& out) {
    output_close(out);
    if (!out.temp.empty()) ::unlink(out.temp.c_str());
    out.temp.clear();
}

// Writing a file whole in place of an earlier one: under a temporary name beside the target,
// flushed to disk and renamed over it once complete, so that a failed or interrupted write
// leaves the earlier file as it was and nothing half-written beside it. Every file that the
// programs and the library write goes through here.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include <string>

struct ReplaceFile {
    std::string target;    // the name asked for, as the caller gave it
    std::string path;      // the file written: the target, or what its symbolic links lead to
    std::string temp;      // the name it is written under until replace_commit; "" when in place
    int fd = -1;           // open for writing until replace_commit (-1 once a writer closed it)
    bool earlier = false;  // an earlier file is replaced
    mode_t mode = 0;       // the permission bits the result gets
    uid_t uid = 0;         // the earlier file's owner and group, given where the system lets
    gid_t gid = 0;
    int live = -1;  // the temporary's place in the process's list of live temporaries
};

// Whether an earlier file that this user may write is written in place: not in one step, so a
// failed or interrupted write leaves it part written.
enum class InPlace {
    never,
    allowed,  // where no temporary file can be made beside it (a folder this user may not write)
    only,     // always (where the temporary file could not be renamed over it)
};

// Not an errno value: the target is one of the files this program reads (replace_note_input).
constexpr int REPLACE_IS_INPUT = 0x10000;

// Starts replacing `target`, as writing the file itself would: it must be absent or a regular
// file that this user may write (the system decides: mode bits, root, access lists, read-only
// mounts), and none of the program's inputs. A symbolic link is written through: the file it
// leads to is replaced and the link stays. The temporary file gets the earlier file's
// permission bits and, where the system lets this user give them, its owner and group; a new
// file gets the mode of any new file under the umask. Its name is the target's with a unique
// ending, the target's part shortened where the whole would be too long a name.
// 0, or why not: EISDIR for a folder, ENODEV for anything else that is not a regular file,
// REPLACE_IS_INPUT, or the errno value. Nothing is changed on failure.
//
// From the first call on, the process leaves no temporary file behind when it ends by a signal
// whose default is to end it (SIGINT, SIGTERM, SIGHUP, SIGPIPE... where the program took none of
// them itself) or by a crash (SIGSEGV, SIGBUS, SIGABRT...), and SIGXFSZ is ignored: a file grown
// past the size limit is a failed write (EFBIG).
int replace_begin(ReplaceFile& f, const std::string& target, InPlace in_place = InPlace::never);
// Reserves `size` bytes for the file, so that a full disk or a size limit refuses before any
// byte of an earlier file written in place is changed. 0 or the errno value.
int replace_reserve(ReplaceFile& f, off_t size);
// How the finished file takes its name.
enum class Placing {
    over,     // replacing whatever file has it
    if_free,  // only where nothing has it, checked and done in one step (EEXIST if taken)
};

// Ends the file: flushed to disk (also one that a writer closed and wrote again by name), its
// mode given again, and renamed to the target (written in place: cut at the write offset).
// 0, or the errno value; the temporary file is then removed and the target left as it was.
int replace_commit(ReplaceFile& f, Placing placing = Placing::over);
// Closes and removes the temporary file; the target stays as it was.
void replace_abandon(ReplaceFile& f);

// Replaces `target` with the `size` bytes at `data`, from replace_begin to replace_commit. 0, or
// the errno value; the target is then left as it was.
int replace_with_bytes(const std::string& target, const void* data, size_t size);

// What a failure of the calls above means, for "cannot write NAME: ..." (a lower-case clause).
std::string replace_failure(int why);

// Counts the file at `path` among the program's inputs (the recording it replays, its input
// script), which no replace_begin may then write, whatever path or link leads to it.
void replace_note_input(const std::string& path);

// True when `a` and `b` name one file: the same file through another path, a link or another
// name, or one name yet to be made, reached through two paths.
bool same_file(const std::string& a, const std::string& b);

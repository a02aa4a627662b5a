// Names typed at the maker's prompts, taken as DOS takes them: without regard to case.
#include "apps/pen/typed_name.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files of the working directory whose names equal `name` but for case: how many, and the
// last one seen.
int case_matches(const char* name, std::string& found) {
    DIR* dir = opendir(".");
    if (!dir) return 0;
    int matches = 0;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name) == 0) {
            found = e->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches;
}

bool plain(const char* name) {
    for (const char* p = name; *p; ++p) {
        if (*p == '/') return false;
    }
    return true;
}

bool exists(const char* name) {
    struct stat st {};
    return ::lstat(name, &st) == 0;
}

}  // namespace

std::string existing_name(const char* typed) {
    if (!typed || !*typed || access(typed, F_OK) == 0) return typed ? typed : "";
    // Only a plain name in the working directory; a path is taken as written.
    if (!plain(typed)) return typed;
    std::string found;
    // Two such files: none is meant more.
    return case_matches(typed, found) == 1 ? found : std::string(typed);
}

std::string saving_name(const char* typed) {
    if (!typed || !*typed || exists(typed) || !plain(typed)) return typed ? typed : "";
    std::string found;
    switch (case_matches(typed, found)) {
        case 0:
            return typed;
        case 1:
            return found;
        default:
            return "";
    }
}

bool name_taken(const char* name) {
    if (exists(name)) return true;
    std::string found;
    return plain(name) && case_matches(name, found) > 0;
}

// Names typed at the maker's prompts, taken as DOS takes them: without regard to case.
#include "apps/pen/typed_name.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "gfx/files/pen_check.h"

namespace {

// The names among `names` that equal `name` but for case: how many, and the last one seen.
int case_matches_among(const char* name, const std::vector<std::string>& names,
                       std::string& found) {
    int matches = 0;
    for (const std::string& n : names) {
        if (strcasecmp(n.c_str(), name) == 0) {
            found = n;
            ++matches;
        }
    }
    return matches;
}

std::vector<std::string> directory_names() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (!dir) return names;
    while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
    closedir(dir);
    return names;
}

// The files of the working directory whose names equal `name` but for case: how many, and the
// last one seen.
int case_matches(const char* name, std::string& found) {
    return case_matches_among(name, directory_names(), found);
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
    return saving_name_among(typed, directory_names());
}

std::string saving_name_among(const char* typed, const std::vector<std::string>& names) {
    if (!typed || !*typed || !plain(typed)) return typed ? typed : "";
    for (const std::string& n : names) {
        if (n == typed) return typed;
    }
    std::string found;
    switch (case_matches_among(typed, names, found)) {
        case 0:
            return typed;
        case 1:
            return found;
        default:
            return "";
    }
}

std::string listed_name(const char* typed) {
    if (!pen_name_ok(typed)) return "";
    std::string name = typed;
    if (name.find('.') == std::string::npos) name += ".pen";
    // A DOS 8.3 name ending in .PEN: what the directory listing of *.PEN shows.
    const size_t dot = name.find('.');
    const bool listed = dot >= 1 && dot <= 8 && strcasecmp(name.c_str() + dot, ".pen") == 0;
    return listed && pen_name_ok(name.c_str()) ? name : "";
}

std::string viewing_name(const char* typed) {
    const std::string found = existing_name(typed);
    if (!typed || exists(found.c_str()) || std::strchr(typed, '.')) return found;
    const std::string listed = listed_name(typed);
    const std::string with_ending = listed.empty() ? listed : existing_name(listed.c_str());
    return !with_ending.empty() && exists(with_ending.c_str()) ? with_ending : found;
}

bool name_taken(const char* name) {
    if (exists(name)) return true;
    std::string found;
    return plain(name) && case_matches(name, found) > 0;
}

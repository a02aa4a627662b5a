// Names typed at the maker's prompts, taken as DOS takes them: without regard to case.
#include "apps/inkcraft/typed_name.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

std::string existing_name(const char* typed) {
    if (!typed || !*typed || access(typed, F_OK) == 0) return typed ? typed : "";
    // Only a plain name in the working directory; a path is taken as written.
    for (const char* p = typed; *p; ++p) {
        if (*p == '/') return typed;
    }
    DIR* dir = opendir(".");
    if (!dir) return typed;
    std::string found;
    int matches = 0;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, typed) == 0) {
            found = e->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1 ? found : std::string(typed);  // two such files: none is meant more
}

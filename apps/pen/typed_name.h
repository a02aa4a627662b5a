// Names typed at the maker's prompts, taken as DOS takes them: without regard to case.
#pragma once

#include <string>
#include <vector>

// The name of the file in the working directory that `typed` names: `typed` itself when such
// a file exists, else the one file whose name differs from it only in case (the view prompt
// lists names in capitals, as DOS gives them), else `typed` unchanged.
std::string existing_name(const char* typed);

// The name a recording typed as `typed` is saved under: the file of that name whatever its case
// (which the save then replaces under the rules of any replacement), or `typed` when there is
// none. Empty when two or more files differ from `typed` only in case and none is `typed`
// itself: no one of them is meant more, and the save is refused.
std::string saving_name(const char* typed);
// As saving_name, in a folder holding the files `names` in place of the working directory (the
// web maker's recordings, kept in the browser).
std::string saving_name_among(const char* typed, const std::vector<std::string>& names);

// The name a recording typed as `typed` is saved under, such that the view's list of *.PEN
// files shows it: a name the naming rule takes (pen_name_ok) of 1 to 8 characters, without a
// dot, and ".pen" in any case, which a name without an ending is given ("hello" is saved as
// "hello.pen"). Empty when no such name is meant: "myanimation." (a longer name the prompt ended
// at 12 characters), "verylongname", "notes.txt", "a.b.pen".
std::string listed_name(const char* typed);

// The file a name typed at the view prompt opens: existing_name(typed), or, when no file has
// that name and `typed` has no ending, the one listed_name gives it ("hello" plays HELLO.PEN).
std::string viewing_name(const char* typed);

// True when a file (of any kind, a dangling link too) in the working directory has the plain
// name `name`, whatever the case.
bool name_taken(const char* name);

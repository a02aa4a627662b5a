// The recordings of the working directory, listed in a panel under the maker's "view" prompt.
#pragma once

#include <string>
#include <vector>

// The most names listed: as many entries as a DOS directory holds.
inline constexpr int RECORDINGS_LISTED_MAX = 65536;

// The names the directory listing gives for *.PEN, in its case (DOS's capitals), sorted by
// those names as shown: all of them, or, where the folder holds more than
// RECORDINGS_LISTED_MAX, the first that many the search gives, `cut` then set.
std::vector<std::string> listed_recordings(bool* cut = nullptr);

// Draws a titled panel from (140, 262) to (460, 470) holding the first names of
// listed_recordings() in three columns of ten rows. When more than thirty are found the last
// cell says "..." and twenty-nine names show; with none the panel says that there are none.
void show_recording_list();

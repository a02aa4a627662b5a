// The recordings of the working directory, listed in a panel under the maker's "view" prompt.
#pragma once

#include <string>
#include <vector>

// The names the directory listing gives for *.PEN, in its case (DOS's capitals), sorted by
// those names as shown.
std::vector<std::string> listed_recordings();

// Draws a titled panel from (140, 262) to (460, 470) holding the first names of
// listed_recordings() in three columns of ten rows. When more than thirty are found the last
// cell says "..." and twenty-nine names show; with none the panel says that there are none.
void show_recording_list();

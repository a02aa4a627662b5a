// The recordings of the working directory, listed in a panel under the maker's "view" prompt.
#pragma once

// Draws a titled panel from (140, 262) to (460, 470) holding the names that the directory
// listing gives for *.PEN, in its order and case, in three columns of ten rows. When more
// than thirty are found the last cell says "..." and twenty-nine names show; with none the
// panel says that there are none.
void show_recording_list();

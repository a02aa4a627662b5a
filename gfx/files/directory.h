// Names of directory entries matching a DOS search pattern, through find first / find next.
#pragma once

#include <cstdint>

// Stores the name of every entry matching `pattern` (a path whose last part may hold the
// wildcards * and ?) and the attribute mask `attributes` (0 finds ordinary files; 02h adds
// hidden entries, 04h system entries, 10h directories with their "." and "..") into `names`,
// an array of `capacity` slots of 13 bytes: slot n at byte 13 × n, a name of at most 12
// characters and a zero byte. Names come in the order and the case of the platform's search;
// once `capacity` slots are full the rest are not stored. `count` receives the number stored.
// True when the listing stopped short: a further entry matched once every slot was full.
bool list_directory(const char* pattern, int attributes, char (*names)[13], int capacity,
                    int32_t* count);

// The idle limit: a pause in which the picture stays the same lasts at most this long, the rest
// of it cut, in the exported time lines and in the web player alike.
#pragma once

// How long a pause of `pause` is shown under `limit` (in any one unit of time); a limit of 0
// keeps every pause whole.
template <typename Time>
constexpr Time idle_shortened(Time pause, Time limit) {
    return limit > 0 && pause > limit ? limit : pause;
}

// True once a pause that is still going on has lasted all the limit lets it: what follows of
// it is cut.
template <typename Time>
constexpr bool idle_limit_reached(Time pause, Time limit) {
    return limit > 0 && pause >= limit;
}

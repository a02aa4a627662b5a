// Recording and replaying pen animations, shared by the maker and the player.
#pragma once

#include <cstdint>

// The recorder's drawing, 640 × 480 in the layout of the back buffer.
extern uint8_t pen_canvas[640 * 480];
// The 16 × 16 arrow pointer of the menu and the countdown.
extern const uint8_t cursor_sprite[256];

// The fastest replay: samples per presented frame (0 pauses it).
constexpr int PLAYBACK_SPEED_MAX = 3;

// Where the replay now running stands, for a host that shows it (the web player's progress).
// Updated before each frame is presented.
struct PlaybackProgress {
    uint32_t taken = 0;  // samples taken so far
    uint32_t total = 0;  // samples in the recording
    int speed = 0;       // samples per frame, 0 paused
    bool running = false;
};
extern PlaybackProgress playback_progress;

// Where a replay stands between two frames, which is all it carries from one frame to the
// next: the samples taken so far and the samples per frame (0 paused). The picture on the
// screen then follows from these two alone (draw_replay_picture).
struct PlaybackPoint {
    uint32_t taken = 0;
    int speed = 1;
};
// Where the next replay begins, for a host that seeks before the program starts (the web
// player). The replay takes it once and leaves the beginning, {0, 1}, in its place.
extern PlaybackPoint playback_start;

// A host that seeks while the replay runs (the web player, which keeps one machine for every
// seek) asks for a jump here: the replay takes it before its next frame and goes on from
// there, as play_pen_recording_from would begin at `to`, and sets `asked` back.
struct PlaybackJump {
    bool asked = false;
    PlaybackPoint to;
};
extern PlaybackJump playback_jump;
// While set, a replay that has played through (or was stopped) does not end: it presents its
// last frame again, frame by frame, until a jump is asked or the program is asked to end.
extern bool playback_stays;

// Replays pen recording file `name`: pen-down samples stamp sprite 0 of the sprite bank,
// `]`/`}` and `[`/`{` change the samples per frame (0 to PLAYBACK_SPEED_MAX), `q`/`Q` stops.
// 0 when the file was read, -1 when it could not be opened (nothing is then played). A null
// `name` replays the recording already in memory, as load_pen_file left it.
// The replay begins at playback_start.
int play_pen_file(const char* name);
// Replays the recording already in memory (pen_header and pen_records) as play_pen_file does.
void play_pen_recording();
// Replays the recording in memory as if it had been played up to `from` (taken beyond the
// recording's end counts as its end): the frame that left it there is drawn and presented at
// once, and the replay goes on from there frame by frame, each frame as a replay from the
// beginning would show it. With no sample taken, nothing is presented first: that is the state
// before the first frame, and the replay begins as from the beginning, at `speed`.
void play_pen_recording_from(PlaybackPoint from);
// Draws into the back buffer the picture that a replay of the recording in memory shows once
// it has taken `taken` samples (all of them when it holds fewer) in frames of `speed`: the
// stamps of those samples on black, and the status line over them.
void draw_replay_picture(uint32_t taken, int speed);
// Brings the back buffer from the picture of `from` samples to that of `taken` (at `speed`) at
// the cost of the samples between: their stamps over it as it stands, and the status line.
// Stamps only add, so this is the picture draw_replay_picture(taken, speed) makes.
void draw_replay_samples(uint32_t from, uint32_t taken, int speed);
// The stamps alone of draw_replay_samples, without the status line.
void stamp_replay_samples(uint32_t from, uint32_t taken);
// The replay's status line covers the rows from this one to the bottom of the screen.
constexpr int32_t REPLAY_STATUS_TOP = 460;

// Records a pen animation after a five-second countdown and saves it as `name` (the 13-byte
// file-name buffer). A name is saved under only when pen_name_ok takes it, and over the file it
// names whatever the case (saving_name). When the save fails, or the name is refused, the user
// is told and asked for another name, which replaces `name`; an empty answer discards the
// recording. Asked to end meanwhile, it saves under a recovery name, and says on standard error
// where, or that the drawing is lost. Asked to end during the countdown, before any sample, it
// saves nothing and replaces nothing, and says so on standard error.
// RECORD_SAVED, RECORD_DISCARDED (by the user), RECORD_LOST (no name could take it), or
// RECORD_NOTHING (ended before it began).
constexpr int RECORD_SAVED = 0;
constexpr int RECORD_DISCARDED = -1;
constexpr int RECORD_LOST = -2;
constexpr int RECORD_NOTHING = -3;
int record_pen_file(char* name);
// True while record_pen_file takes samples: after its countdown, until "q" (or a full
// recording) ends them. A page without a keyboard shows its buttons for "q" and clear then.
bool pen_recording();

// The VESA mode of the maker's and the player's picture: 640 × 480, 256 colours.
constexpr uint16_t PEN_DISPLAY_MODE = 0x101;

// Opens the display in mode PEN_DISPLAY_MODE, the mouse ranged over it with the pointer in the
// middle, and loads the pen sprite bank pen.ani. 0 when the display is open; -1 when it is not,
// the card then in text mode, or when a data file has no whole copy (find_data_files), which is
// then said on standard error and the display not touched.
int open_pen_display();
// As open_pen_display, for a caller that has found the data files itself. `sprite_bank`, when
// given, receives what the load of pen.ani gave (load_sprite_bank's 1, 0 or -1; -1 when the
// display did not open and nothing was loaded).
int open_pen_display_found(int* sprite_bank = nullptr);

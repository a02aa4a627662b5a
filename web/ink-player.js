// The embeddable player: inkshow in a page, with the controls people expect of a web player.
//
//   import { InkPlayer } from "./ink-player.js";
//   const player = InkPlayer.create("hello.pen", element, { autoplay: true, loop: true });
//   player.addEventListener("ended", () => ...);
//
// The replay is inkshow's own, run in WebAssembly; the page presses its keys ("]" faster,
// "[" slower, "q" stop) and asks its machine to hold still or to run ahead (seeking). Every
// frame shown is the frame inkshow shows. The player is in three parts: the Player (its state
// and what it does), a Replay for each run of inkshow, and the Controls that show them.
import { exportButtons } from "./export-button.js";
import { programFacts } from "./program-module.js";
import { ProgramRun, Screen, toggleFullscreen } from "./program-run.js";

// The player's options, one schema for the API, a link's query and the element's attributes:
// each option's name in the API, its key in a link's query (none: a link does not set it), its
// attribute on <ink-player>, how its text is read (READ), and its default.
export const OPTIONS = [
    { name: "autoplay", query: "autoplay", attribute: "autoplay", kind: "flag", value: false },
    { name: "loop", query: "loop", attribute: "loop", kind: "flag", value: false },
    // Samples per frame, 1 to the replay's fastest.
    { name: "speed", query: "speed", attribute: "speed", kind: "number", value: 1 },
    // A sample number, or a time: "12.5s", "1:05".
    { name: "startAt", query: "t", attribute: "start-at", kind: "text", value: 0 },
    // Seconds: longer pauses in which nothing changes are cut to this.
    {
        name: "idleTimeLimit",
        query: "idle",
        attribute: "idle-time-limit",
        kind: "number",
        value: null,
    },
    // The finished picture before play starts (false: black).
    { name: "poster", query: "poster", attribute: "poster", kind: "flag", value: true },
    // "pixels": scaled by whole numbers to fit; "contain": by any factor.
    { name: "fit", query: "fit", attribute: "fit", kind: "fit", value: "pixels" },
    { name: "controls", query: null, attribute: "controls", kind: "flag", value: true },
    // The player's keys when it has the focus; "page": also when nothing has.
    { name: "keyboard", query: null, attribute: "keyboard", kind: "keyboard", value: true },
    // Where inkshow.js and inkshow.wasm are; default: beside this file.
    { name: "base", query: null, attribute: "base", kind: "url", value: null },
];

// How an option's text is read: a flag is on unless it says "false" or "0".
const READ = {
    flag: (text) => text !== "false" && text !== "0",
    number: Number,
    text: String,
    fit: (text) => (text === "contain" ? "contain" : "pixels"),
    keyboard: (text) => (text === "page" ? "page" : READ.flag(text)),
    url: (text) => new URL(text, document.baseURI).href,
};

// The options a source of texts gives: `text(key)` is the text given for `key` (null: none),
// the keys those of the schema's `where` ("query" or "attribute").
export function optionsFromText(text, where) {
    const options = {};
    for (const option of OPTIONS) {
        const given = option[where] ? text(option[where]) : null;
        if (given !== null) options[option.name] = READ[option.kind](given);
    }
    return options;
}

// Every option of the schema: the one given, else its default.
function withDefaults(given) {
    return Object.fromEntries(OPTIONS.map((o) => [o.name, given[o.name] ?? o.value]));
}

const SLOWEST = 1; // the slowest speed that plays: 0 is a pause
const PRESSED_KEYS_MS = 1000; // how long speed keys pressed may wait to be taken
const SEEK_READOUT_MS = 200;
const VIEW_MARGIN_PX = 200; // a player this near the view starts as if in it

// The player's keys, one row each: the keys (KeyboardEvent.key) and their names as written,
// joined by `join`; what they do; the action, given the player and the key. `inkshow`: on the
// screen inkshow takes them itself; `paused`: only while not playing. The page's table of keys
// and the screen's description are written from these rows.
const STEP_SECONDS = 5;
const DIGITS = [..."0123456789"];
const KEYS = [
    {
        keys: ["]", "["],
        does: "faster / slower (on the screen, [ goes down to 0, which pauses)",
        inkshow: true,
        act: (p, key) => (key === "]" ? p.faster() : p.slower()),
    },
    { keys: ["q"], does: "stop the replay", inkshow: true, act: (p) => p.stop() },
    {
        keys: [" ", "k"],
        names: ["Space", "k"],
        join: " or ",
        does: "play / pause",
        act: (p) => p.toggle(),
    },
    {
        keys: ["ArrowLeft", "ArrowRight"],
        names: ["←", "→"],
        does: `back / ahead ${STEP_SECONDS} seconds`,
        act: (p, key) =>
            p.seek(p.sample + (key === "ArrowLeft" ? -1 : 1) * STEP_SECONDS * p.facts.retraceHz),
    },
    {
        keys: ["Home", "End"],
        does: "to the start / to the finished picture",
        act: (p, key) => p.seek(key === "Home" ? 0 : p.total),
    },
    {
        keys: ["PageUp", "PageDown"],
        names: ["Page Up", "Page Down"],
        does: "to the previous / the next stroke (the ticks on the bar)",
        act: (p, key) => (key === "PageUp" ? p.previousStroke() : p.nextStroke()),
    },
    {
        keys: DIGITS,
        names: ["0", "9"],
        join: " … ",
        does: "to 0 % … 90 % of the recording",
        act: (p, key) => p.seek(Math.floor((p.total * Number(key)) / 10)),
    },
    {
        keys: [",", "."],
        does: "while paused: one sample back / ahead",
        paused: true,
        act: (p, key) => p.seek(p.sample + (key === "." ? 1 : -1)),
    },
    { keys: ["r"], does: "restart", act: (p) => p.restart() },
    { keys: ["f"], also: "Alt+Enter", does: "full screen", act: (p) => p.fullscreen() },
];

// A row's keys as written: "Page Up / Page Down".
function keyNames(row) {
    return (
        [...(row.names ?? row.keys)].join(row.join ?? " / ") + (row.also ? ` or ${row.also}` : "")
    );
}

// What the screen's keys do, in words, for assistive technology.
const SCREEN_KEYS = `Keys: ${KEYS.map((row) => `${keyNames(row)}: ${row.does}`).join("; ")}. Tab leaves the screen.`;

// The rows of the keys' table (`table`, a <table> or <tbody>): each row's keys, then what they do.
export function writeKeys(table) {
    for (const row of KEYS) {
        const keys = document.createElement("td");
        (row.names ?? row.keys).forEach((name, i) => {
            if (i > 0) keys.append(row.join ?? " / ");
            keys.append(Object.assign(document.createElement("kbd"), { textContent: name }));
        });
        if (row.also) keys.append(` or ${row.also}`);
        const does = Object.assign(document.createElement("td"), { textContent: row.does });
        const tr = document.createElement("tr");
        tr.append(keys, does);
        table.append(tr);
    }
}

// The person asked for less motion: nothing plays or loops unless they start it.
function lessMotion() {
    return Boolean(globalThis.matchMedia?.("(prefers-reduced-motion: reduce)").matches);
}

// A sample number from a number, "N" (sample), "Ns" (seconds) or "m:ss(.s)", at `rate` samples
// a second.
export function parseStartAt(value, rate) {
    if (typeof value === "number") return Math.max(0, Math.floor(value));
    const text = String(value ?? "").trim();
    let m;
    if ((m = /^(\d+)$/.exec(text))) return Number(m[1]);
    if ((m = /^(\d+(?:\.\d+)?)s$/.exec(text))) return Math.round(Number(m[1]) * rate);
    if ((m = /^(\d+):(\d{1,2}(?:\.\d+)?)$/.exec(text))) {
        return Math.round((Number(m[1]) * 60 + Number(m[2])) * rate);
    }
    return 0;
}

// A time as a person reads it, in whole seconds: "1:05".
export function spokenTime(sample, rate) {
    const seconds = sample > 0 && rate > 0 ? Math.floor(sample / rate) : 0;
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

// Options from a link's query string: src, and the options the schema gives a query key.
export function optionsFromQuery(search) {
    const q = new URLSearchParams(search);
    return { src: q.get("src"), options: optionsFromText((key) => q.get(key), "query") };
}

// A run of inkshow with the player's controls of its replay (apps/page_exports'
// player_controls.cpp): run ahead to `runAheadTo` ({ sample, hold }) before it starts, its long
// pauses cut to `idleLimitMs`; it then holds its last frame once it has played through
// (onEnded(sample)) instead of ending, tells of a run ahead that got there (onReached(sample)),
// and jump() takes it elsewhere.
class InkshowRun extends ProgramRun {
    constructor({ runAheadTo, idleLimitMs, onReached, onEnded, ...run }) {
        super({
            ...run,
            settings: { inkReached: onReached, inkEnded: onEnded },
            prepare: (m) => {
                m._ink_player_start_at(runAheadTo.sample, runAheadTo.hold ? 1 : 0);
                if (idleLimitMs > 0) m._ink_player_idle_limit_ms(idleLimitMs);
            },
        });
    }

    // Holds the replay still on its frame, or lets it go on.
    hold(on) {
        if (this.running) this.module._ink_player_hold(on ? 1 : 0);
    }
    get holding() {
        return this.running && this.module._ink_player_holding() === 1;
    }
    // The replay goes on as if it had been started run ahead to `sample` (held there when
    // `hold`), in the same machine.
    jump(sample, hold) {
        if (this.running) this.module._ink_player_jump(sample, hold ? 1 : 0);
    }
    // A key of the replay, by its character: "]" faster, "[" slower, "q" stop.
    press(key) {
        if (this.running) this.module._ink_player_key(key.charCodeAt(0));
    }

    // Where the replay stands; it stays readable once the program has ended.
    progress() {
        const m = this.module;
        if (!m) return { taken: 0, total: 0, speed: 0, running: false };
        return {
            taken: m._ink_player_taken(),
            total: m._ink_player_total(),
            speed: m._ink_player_speed(),
            running: m._ink_player_running() === 1,
        };
    }
}

// One run of inkshow for the player, from its start to its disposal: the run, whether it shows
// the poster, whether it still runs ahead to where it was started, whether it was stopped, the
// speed keys pressed that it has not taken yet, and the readout of a long seek.
class Replay {
    constructor(run, poster, seeking) {
        this.run = run;
        this.poster = poster;
        this.seeking = seeking;
        this.stopped = false;
        this.pressed = null; // { speed, until }: the speed the keys pressed will give
        this.deferred = null; // the speed asked for before the replay began
        this.told = false; // the player has told it what to do: play at its speed, or hold
        this.seekWatch = 0;
        // Settles once the picture the run leads to is on the screen (the first frame it
        // shows, the one it was run ahead to), or once the one that replaced it is.
        this.onScreen = new Promise((resolve) => (this.settle = resolve));
    }

    // Presses "]" or "[" until the replay runs at `speed` (0 pauses). Keys are taken one per
    // frame, as inkshow reads them.
    speedToward(speed) {
        if (!this.run.running) return;
        const progress = this.run.progress();
        if (!progress.running) {
            this.deferred = speed; // its speed is not its own yet: pressed once it begins
            return;
        }
        this.deferred = null;
        const now = this.pending() ? this.pressed.speed : progress.speed;
        const key = speed > now ? "]" : "[";
        for (let i = 0; i < Math.abs(speed - now); i++) this.run.press(key);
        if (speed !== now) this.pressed = { speed, until: performance.now() + PRESSED_KEYS_MS };
    }

    pending() {
        return this.pressed !== null && performance.now() < this.pressed.until;
    }

    // True once the keys the player pressed are taken (the replay runs at `speed`, as they
    // asked) or are given up on: a speed the replay reports then is its own.
    settled(speed) {
        if (this.deferred !== null) return false;
        if (this.pressed && (speed === this.pressed.speed || !this.pending())) this.pressed = null;
        return this.pressed === null;
    }

    // A seek far into a long recording takes a while: `show(taken)` is told how far it has
    // come until it is there.
    watchSeek(target, show) {
        this.stopWatchingSeek();
        this.seekWatch = setInterval(() => {
            const { taken } = this.run.progress();
            if (!this.run.running || this.run.holding || taken >= target) {
                this.stopWatchingSeek();
                return;
            }
            show(taken);
        }, SEEK_READOUT_MS);
    }

    stopWatchingSeek() {
        clearInterval(this.seekWatch);
    }

    // Done with: its run goes too, unless `next` goes on in it.
    dispose(next = null) {
        this.stopWatchingSeek();
        if (next?.run !== this.run) this.run.dispose();
        this.settle(next?.onScreen);
    }
}

// A black screen, no run: what inkshow shows before its first frame.
class Blank {
    constructor(container, picture, names) {
        this.screen = new Screen(container, picture, names);
        this.screen.clear();
        this.onScreen = Promise.resolve();
    }
    dispose() {
        this.screen.dispose();
    }
}

class Player extends EventTarget {
    constructor(source, element, options) {
        super();
        this.options = withDefaults(options);
        this.element = element;
        this.base = this.options.base || new URL(".", import.meta.url).href;
        this.facts = null; // what inkshow's module says: picture, rate, fastest speed
        this.bytes = null;
        this.name = ""; // what the player plays: the recording's own name, or its file's
        this.url = null; // the address it was fetched from, if it was
        // The player's state: what it does, where the replay stands and how fast it goes. The
        // picture, the bar and the API all show this one state.
        this.state = "loading"; // loading, error, idle, playing, paused, stopped, ended
        this.total = 0;
        this.sample = 0;
        this.strokeList = []; // the sample each stroke (run of pen-down samples) begins at
        // The speed play goes at, 1 to the replay's fastest: from the options, the buttons and
        // the keys typed on the screen. A pause holds the replay still at its speed.
        this.speed = SLOWEST;
        this.shown = null; // what is on the screen: a Replay, a Blank, or nothing yet
        this.firstRun = null; // the run the options start once the player is in view
        this.stopWatchingView = () => {};
        this.destroyed = false; // destroy() was called: nothing more is started or sent
        this.controls = new Controls(this, element, this.options);
        this.ready = this.load(source);
    }

    // --- The API --------------------------------------------------------------------------

    get currentSample() {
        return this.sample;
    }
    get totalSamples() {
        return this.total;
    }
    get currentTime() {
        return this.facts ? this.sample / this.facts.retraceHz : 0;
    }
    get duration() {
        return this.facts ? this.total / this.facts.retraceHz : 0;
    }
    get paused() {
        return this.state !== "playing";
    }
    // Where each stroke begins: the recording's chapters, in samples.
    get strokes() {
        return [...this.strokeList];
    }

    // The recording as an animated GIF, a Promise of a Blob: inkexport's own bytes for the same
    // options ({ speed, idleLimit, hold, scale, minDelay, once }). `onProgress(fraction)` is
    // told how far it is; aborting `signal` cancels it (an AbortError).
    async exportGif(options = {}, { onProgress, signal } = {}) {
        await this.ready;
        if (!this.bytes) throw new Error("there is no recording");
        // The GIF's code and inkexport are fetched when a GIF is first asked for.
        const { exportGif } = await import("./gif-export.js");
        return exportGif(this.bytes, options, { onProgress, signal, base: this.base });
    }

    // The recording as an MP4 (options.format "mp4", the default) or a WebM ("webm") video, a
    // Promise of a Blob: inkexport's frames at its times for the same options ({ speed,
    // idleLimit, hold, scale, crf }), encoded by the browser. As exportGif otherwise.
    async exportVideo(options = {}, { onProgress, signal } = {}) {
        await this.ready;
        if (!this.bytes) throw new Error("there is no recording");
        const { exportVideo } = await import("./video-export.js"); // fetched when asked, as the GIF's
        return exportVideo(this.bytes, options, { onProgress, signal, base: this.base });
    }

    async play() {
        await this.ready;
        if (!this.bytes) return;
        if (this.state === "playing") return this.onScreen();
        // A paused replay plays on from where it stands (once it is there, if it is still
        // starting or running ahead); the poster, the finished picture and a stopped replay
        // play from the start.
        const replay = this.replay();
        const goesOn = replay && !replay.poster && !replay.run.finished && this.sample < this.total;
        if (this.state === "paused" && goesOn) {
            this.setState("playing");
            this.sync(replay);
            return replay.onScreen;
        }
        // (A player whose first run waits for the view has not started yet.)
        const fromStart =
            this.state === "idle" ||
            this.state === "ended" ||
            this.state === "stopped" ||
            this.sample >= this.total;
        this.start(fromStart || replay?.poster ? this.playStart() : this.sample, false);
        return this.onScreen();
    }

    async pause() {
        await this.ready;
        if (this.state !== "playing") return;
        this.setState("paused");
        this.sync(this.replay());
    }

    async toggle() {
        return this.state === "playing" ? this.pause() : this.play();
    }

    // Shows exactly the frame inkshow shows after `sample` samples at speed 1 (a number of
    // samples, or a time in seconds when `inSeconds`), and plays on from there if playing.
    async seek(position, inSeconds = false) {
        await this.ready;
        if (!this.bytes) return;
        let sample = inSeconds
            ? Math.round(Number(position) * this.facts.retraceHz)
            : Math.floor(Number(position));
        if (!Number.isFinite(sample)) return;
        sample = Math.min(Math.max(0, sample), this.total);
        const playing = this.state === "playing";
        if (sample === 0 && !playing && !this.replay()?.run.running) {
            this.blank();
            this.setState("paused");
        } else {
            this.start(sample, !playing);
        }
        // The start is there at once: no run goes ahead to it.
        if (sample === 0) this.emit("seeked", { sample: 0 });
        return this.onScreen();
    }

    // Seeks to the start of stroke `n` (0 is the first), as seek does; `n` outside the list
    // is brought to its nearest end. Nothing happens for a recording without strokes.
    async seekStroke(n) {
        await this.ready;
        const list = this.strokeList;
        if (!this.bytes || list.length === 0) return;
        const i = Math.min(Math.max(0, Math.floor(Number(n)) || 0), list.length - 1);
        return this.seek(list[i]);
    }

    // The stroke before the one being drawn (or the start) and the next stroke (or the end).
    async previousStroke() {
        await this.ready;
        const before = this.strokeList.filter((s) => s < this.sample);
        return this.seek(before.length ? before[before.length - 1] : 0);
    }

    async nextStroke() {
        await this.ready;
        const after = this.strokeList.find((s) => s > this.sample);
        return this.seek(after ?? this.total);
    }

    // Play goes at `speed` samples a frame. A speed outside 1 to the replay's fastest is
    // brought to the nearest of them, and the player says so over the picture. The speed
    // it goes at is returned.
    async setSpeed(speed) {
        await this.ready;
        if (!this.bytes) return this.speed;
        this.speed = this.speedFor(speed);
        if (this.state === "playing") this.sync(this.replay());
        this.controls.render();
        return this.speed;
    }

    async faster() {
        await this.ready;
        if (this.bytes) return this.setSpeed(Math.min(this.facts.speedMax, this.speed + 1));
    }

    async slower() {
        await this.ready;
        if (this.bytes) return this.setSpeed(Math.max(SLOWEST, this.speed - 1));
    }

    // Stops the replay as "q" does: the picture stays, and play starts again from the start.
    stop() {
        const replay = this.replay();
        if (!replay || !replay.run.running || replay.poster) return;
        replay.stopped = true;
        replay.run.hold(false); // a held replay takes no keys
        replay.run.press("q");
    }

    // Plays from where play starts; asked before the player is ready, once it is.
    async restart() {
        await this.ready;
        if (!this.bytes) return;
        this.start(this.playStart(), false);
        return this.onScreen();
    }

    destroy() {
        this.destroyed = true;
        this.firstRun = null;
        this.stopWatchingView();
        this.show(null);
        this.controls.dispose();
        this.element.replaceChildren();
    }

    // --- Loading --------------------------------------------------------------------------

    async load(source) {
        const facts = inkshowFacts(this.base);
        // Heard where it is awaited, below: a failure while the recording still loads is not
        // one nobody handles.
        facts.catch(() => {});
        let bytes;
        try {
            const recording = await recordingBytes(source);
            bytes = recording.bytes;
            this.facts = await facts;
            // A link's bytes are checked as a file's are.
            const problem = this.facts.recordingProblem(bytes);
            const what = recording.fromLink ? "This link's recording" : "This file";
            if (problem) throw new Error(`${what} ${problem}.`);
            // An export (a GIF, ...) plays as the recording it carries.
            bytes = this.facts.recordingIn(bytes);
            this.total = this.facts.samples(bytes);
            this.strokeList = this.facts.strokeStarts(bytes);
            this.controls.notify(this.facts.recordingNotice(bytes), what); // said, and played all the same
            this.name = this.facts.recordingName(bytes) || recording.fileName || "";
            this.url = recording.url ?? null;
        } catch (e) {
            this.facts = await facts.catch(() => null);
            this.fail(e.message || String(e));
            return;
        }
        if (this.destroyed) return;
        this.speed = this.speedFor(this.options.speed);
        this.bytes = bytes;
        this.controls.setLength(this.total, this.strokeList);
        this.controls.setName(this.name);
        this.setState("idle");
        this.blank();
        // Ready first: what the options start is heard after it.
        this.emit("ready");
        if (this.destroyed) return; // by one who heard it
        const start = this.startSample();
        let first = null;
        // Who asked for less motion starts it: an autoplay shows where it would begin, the
        // finished picture when that is the start, with its play button.
        const autoplay = this.options.autoplay && !lessMotion();
        if (autoplay) first = () => this.start(start, false);
        else if (start > 0) first = () => this.start(start, true);
        else if (this.options.poster || this.options.autoplay) {
            first = () => this.start(this.total, true, true);
        }
        // Each run is a machine of its own, with its memory: a player off screen starts its
        // first only when it comes into view (or when asked to play or seek before).
        if (first) {
            this.firstRun = first;
            this.whenInView(() => this.firstRun === first && first());
        }
    }

    // Calls `then` once the player's element is in the view or near it: at once if it is.
    whenInView(then) {
        const near = (r) =>
            r.bottom >= -VIEW_MARGIN_PX &&
            r.top <= innerHeight + VIEW_MARGIN_PX &&
            r.right >= -VIEW_MARGIN_PX &&
            r.left <= innerWidth + VIEW_MARGIN_PX;
        if (
            typeof IntersectionObserver === "undefined" ||
            near(this.element.getBoundingClientRect())
        ) {
            then();
            return;
        }
        const watch = new IntersectionObserver(
            (entries) => {
                if (!entries.some((e) => e.isIntersecting)) return;
                this.stopWatchingView();
                then();
            },
            { rootMargin: `${VIEW_MARGIN_PX}px` },
        );
        watch.observe(this.element);
        this.stopWatchingView = () => watch.disconnect();
    }

    // The speed play goes at when asked for `wanted`; what is not one of 1 to the fastest is
    // said.
    speedFor(wanted) {
        const fastest = this.facts.speedMax;
        const n = Math.round(Number(wanted));
        let speed = this.speed;
        let said = null;
        if (!Number.isFinite(n)) {
            said = `Speed ${wanted} is not a number: playing at ×${speed}.`;
        } else {
            speed = Math.min(Math.max(n, SLOWEST), fastest);
            if (speed !== Number(wanted)) {
                said = `Speed ${wanted} is not one of 1 to ${fastest}: playing at ×${speed}.`;
            }
        }
        this.controls.note("speed", said);
        return speed;
    }

    // Where the options start the player: a start past the end is the end, the finished
    // picture.
    startSample() {
        return Math.min(parseStartAt(this.options.startAt, this.facts.retraceHz), this.total);
    }

    // Where play from the start begins: the options' start, or the first sample when that is
    // the end, which has nothing to play.
    playStart() {
        const start = this.startSample();
        return start < this.total ? start : 0;
    }

    fail(message) {
        if (this.destroyed) return;
        if (!this.shown) this.blank(); // the player keeps its shape, black
        this.controls.say(message);
        this.setState("error");
        this.emit("error", { message });
    }

    // --- Runs of inkshow --------------------------------------------------------------------

    // The replay on the screen, if one is.
    replay() {
        return this.shown instanceof Replay ? this.shown : null;
    }

    // `next` takes the screen; what was on it is disposed of.
    show(next) {
        const before = this.shown;
        this.shown = next;
        if (before) before.dispose(next);
    }

    // Settles once the picture of what the screen shows now is there.
    onScreen() {
        return this.shown ? this.shown.onScreen : Promise.resolve();
    }

    // The replay does what the player's state says: plays at its speed or holds still. One
    // that is starting or running ahead is told once it is there.
    sync(replay) {
        if (!replay || !replay.run.running || replay.seeking || replay.poster) return;
        replay.told = true;
        if (this.state === "playing") {
            replay.run.hold(false);
            replay.speedToward(this.speed);
        } else {
            replay.run.hold(true);
            // The frame shown while held is the last one the replay drew, which the page may
            // not have been told of yet.
            this.sample = replay.run.progress().taken;
            this.controls.render();
        }
    }

    // Runs inkshow ahead to `sample`, held there when `hold`: in the machine the screen runs
    // already, else in a new one (a machine is large: one is kept for every seek and replay).
    async start(sample, hold, poster = false) {
        if (this.destroyed) return;
        this.firstRun = null;
        this.sample = sample;
        // The poster is the player's first view: nothing has played yet.
        this.setState(poster ? "idle" : hold ? "paused" : "playing");
        const live = this.replay()?.run;
        if (live && !live.finished) {
            const replay = new Replay(live, poster, sample > 0);
            this.show(replay);
            // A run still starting is told once it runs (its failure is said where it starts).
            if (!live.running) await live.started.catch(() => {});
            if (this.shown !== replay || !live.running) return;
            live.jump(sample, hold);
            this.aim(replay, sample, hold);
            return;
        }
        const idle = Number(this.options.idleTimeLimit);
        let said = "";
        // Only the replay shown is heard: one another has replaced says nothing more.
        const shownOn = (run) => (this.shown?.run === run ? this.shown : null);
        const run = new InkshowRun({
            program: "inkshow",
            container: this.controls.screen,
            picture: this.facts.picture,
            screen: this.controls.screenNames,
            args: ["play.pen"],
            files: { "play.pen": this.bytes },
            base: new URL("inkshow.js", this.base),
            runAheadTo: { sample, hold },
            idleLimitMs: idle > 0 ? Math.round(idle * 1000) : 0,
            // What inkshow says is why it failed only when it fails: an odd recording's
            // line is the notice already shown.
            onOutput: (line, isError) => isError && (said = line),
            onRetrace: (ms, shown) => this.retrace(shownOn(run), shown),
            onReached: (s) => this.reached(shownOn(run), s),
            onEnded: (s) => this.played(shownOn(run), s),
            onFullscreen: () => this.fullscreen(),
        });
        const replay = new Replay(run, poster, sample > 0);
        this.show(replay);
        try {
            await run.started;
        } catch (e) {
            replay.settle();
            const now = shownOn(run);
            now?.settle();
            if (now) this.fail(`The player cannot start: ${e.message || e}`);
            return;
        }
        if (this.shown === replay) this.aim(replay, sample, hold); // else a later start aims it
        const status = await run.ended;
        const last = shownOn(run);
        last?.settle(); // a run that ended shows what it showed last
        if (!last) return;
        this.sample = run.progress().taken;
        this.fail(said || `inkshow ended with status ${status}.`);
    }

    // What the player does while `replay` runs ahead to `sample`: it shows how far it has
    // come; at the start there is nothing to run ahead to.
    aim(replay, sample, hold) {
        if (sample > 0) {
            replay.watchSeek(sample, (taken) => this.controls.seeking(taken, sample));
            return;
        }
        if (hold) {
            // Held before the first frame: black, as inkshow shows it then.
            replay.run.screen.clear();
            replay.settle();
        }
        this.sync(replay);
    }

    // The replay has played through, or was stopped, at `sample`: its machine holds the last
    // frame.
    played(replay, sample) {
        if (!replay) return;
        replay.stopWatchingSeek();
        replay.settle();
        this.sample = sample;
        if (replay.poster) return; // the finished picture stays until play
        if (replay.stopped && this.sample < this.total) {
            this.setState("stopped");
            this.emit("stop", { sample: this.sample });
            return;
        }
        this.emit("ended", { sample: this.sample });
        // A loop plays the whole recording again, from its first sample: once each time it
        // has played through, whatever the start was (one at the end has just ended), and
        // never for a recording with nothing to play, nor for who asked for less motion.
        if (this.options.loop && this.state === "playing" && this.total > 0 && !lessMotion()) {
            this.start(0, false);
            return;
        }
        this.setState("ended");
    }

    reached(replay, sample) {
        if (!replay) return;
        replay.stopWatchingSeek();
        replay.seeking = false;
        this.sample = sample;
        // The poster is the player's first view, not a seek anybody asked for.
        if (!replay.poster) this.emit("seeked", { sample });
        this.sync(replay);
        this.controls.render();
        replay.settle();
    }

    retrace(replay, shown) {
        if (!replay || !replay.run.running) return;
        const { taken, speed, running } = replay.run.progress();
        if (running && replay.deferred !== null) replay.speedToward(replay.deferred);
        this.follow(replay, speed);
        if (taken !== this.sample || shown) {
            this.sample = taken;
            this.emit("frame", { sample: taken, time: taken / this.facts.retraceHz, speed });
            this.controls.renderSoon();
        }
        if (!replay.seeking) replay.settle(); // its first frame is drawn
    }

    // The replay's keys typed on its screen change its speed itself: once it has been told
    // what to do and is neither held nor running ahead nor taking the player's keys, the speed
    // it reports is the player's (0: paused). (Its first frames may come before it is told.)
    follow(replay, speed) {
        if (!replay.told || replay.seeking || replay.poster) return;
        if (!replay.settled(speed) || replay.run.holding) return;
        if (speed === 0) {
            if (this.state === "playing") this.setState("paused");
            return;
        }
        if (speed !== this.speed) {
            this.speed = speed;
            this.controls.note("speed", null);
            this.controls.renderSoon();
        }
        if (this.state === "paused") this.setState("playing");
    }

    // A black screen: what inkshow shows before its first frame.
    blank() {
        this.firstRun = null;
        this.sample = 0;
        this.show(
            this.facts
                ? new Blank(this.controls.screen, this.facts.picture, this.controls.screenNames)
                : null,
        );
        this.controls.render();
    }

    fullscreen() {
        toggleFullscreen(this.element);
    }

    setState(state) {
        const before = this.state;
        this.state = state;
        if (state === "playing" && before !== "playing") this.emit("play");
        if (state === "paused" && before === "playing") this.emit("pause");
        this.controls.render();
    }

    emit(type, detail = {}) {
        if (this.destroyed) return;
        this.dispatchEvent(new CustomEvent(type, { detail }));
    }
}

// { bytes, fileName, fromLink, url } of the recording from a URL, a link that holds the recording
// in its fragment, or from bytes (Uint8Array, ArrayBuffer, or a Blob or File).
async function recordingBytes(source) {
    if (source instanceof Uint8Array || source instanceof ArrayBuffer) {
        return { bytes: new Uint8Array(source) };
    }
    if (typeof Blob !== "undefined" && source instanceof Blob) {
        return { bytes: new Uint8Array(await source.arrayBuffer()), fileName: source.name };
    }
    const url = new URL(String(source), document.baseURI);
    // A fragment never reaches a server: a URL with one holds its recording there.
    if (url.hash) {
        // The links' code is fetched only for a link (and for making one).
        const { decodeFragment, ShareLinkError } = await import("./share-link.js");
        try {
            return { bytes: await decodeFragment(url.hash), fromLink: true };
        } catch (e) {
            const why = e instanceof ShareLinkError ? e.message : `it cannot be read (${e})`;
            throw new Error(`This link cannot be played: ${why}.`);
        }
    }
    let response;
    try {
        response = await fetch(url);
    } catch {
        const { said } = await noAnswer(url, "the recording");
        throw new Error(`The recording ${url.href} cannot be loaded: ${said}.`);
    }
    if (!response.ok) {
        throw new Error(
            `The recording ${url.href} cannot be loaded: ${response.status} ${response.statusText}.`,
        );
    }
    return {
        bytes: new Uint8Array(await response.arrayBuffer()),
        fileName: fileNameOf(url),
        url: url.href,
    };
}

// What inkshow's module says (programFacts) from beside `base`; when it cannot be loaded, an
// Error that says which of its files could not be had there and what to change.
async function inkshowFacts(base) {
    try {
        return await programFacts("inkshow", new URL("inkshow.js", base));
    } catch (e) {
        const where = `The player cannot load inkshow from ${new URL(".", base).href}`;
        for (const name of PROGRAM_FILES) {
            const url = new URL(name, base);
            let response;
            try {
                response = await fetch(url);
            } catch {
                const { said, refused } = await noAnswer(url, PROGRAM_FILES.join(" and "));
                throw new Error(`${where}: ${said}.${refused ? "" : ` ${WHERE_BASE}`}`);
            }
            response.body?.cancel().catch(() => {});
            if (!response.ok) {
                const status = `${response.status} ${response.statusText}`.trim();
                throw new Error(`${where}: ${name} is not there (${status}). ${WHERE_BASE}`);
            }
        }
        throw new Error(`${where}: ${e.message || e}.`); // they are there, but do not run
    }
}

const PROGRAM_FILES = ["inkshow.js", "inkshow.wasm"];
const WHERE_BASE =
    "The player's base (its option or attribute; by default the folder of ink-player.js) " +
    `must be the folder that holds ${PROGRAM_FILES.join(" and ")}.`;

// Why a fetch of `url` (`what` it is) got no answer it could read: { said, refused }, in words
// a server of another origin that answered but does not let this page read what it sends
// (`refused`: a fetch that asks to read nothing gets its answer), or no answer at all.
async function noAnswer(url, what) {
    if (url.origin !== location.origin) {
        try {
            await fetch(url, { mode: "no-cors", cache: "no-store" });
            return {
                refused: true,
                said:
                    `the server at ${url.origin} answered, but does not let this page read ` +
                    `what it sends: it must send Access-Control-Allow-Origin: ` +
                    `${location.origin} (or *) with ${what}`,
            };
        } catch {
            // No answer to that either.
        }
    }
    return { refused: false, said: `the server at ${url.origin} did not answer` };
}

function fileNameOf(url) {
    const last = url.pathname.split("/").pop();
    try {
        return decodeURIComponent(last);
    } catch {
        return last; // a stray "%": the name as it is written
    }
}

// The player's screen, bar, message and keyboard: a view of the Player's state, and the
// buttons and keys that ask it to act. What is being dragged and what is to be drawn is theirs.
let playerCount = 0;
const living = new Set(); // the Controls not disposed of, whose names must differ

// `wanted`, or "wanted (2)" and so on: a name no other player of the page has.
function nameOfItsOwn(controls, wanted) {
    const taken = new Set([...living].filter((c) => c !== controls).map((c) => c.label));
    let name = wanted;
    for (let n = 2; taken.has(name); n++) name = `${wanted} (${n})`;
    return name;
}

class Controls {
    constructor(player, element, options) {
        this.player = player;
        this.element = element;
        this.dragging = false; // the bar is held: the replay does not move it
        this.drawPending = false; // a render is asked for at the next animation frame
        this.notes = new Map(); // what is said over the picture's foot, by what it is about
        this.failed = false; // the controls are off: the player failed
        element.classList.add("ink-player");
        element.replaceChildren();
        this.screen = document.createElement("div");
        this.screen.className = "ink-screen";
        // What the screen is and what its keys do, for assistive technology.
        const keys = document.createElement("p");
        keys.id = `ink-player-keys-${++playerCount}`;
        keys.className = "ink-described";
        keys.textContent = options.keyboard ? SCREEN_KEYS : "";
        this.screenNames = { label: "", describedBy: keys.id, fit: options.fit }; // named by setName
        // A click or tap on the picture plays and pauses.
        this.screen.addEventListener("click", () => player.toggle());
        // The replay takes no finger: a touch on the picture stays the page's (a tap is a
        // click, a swipe scrolls), kept from the program's screen, which would take it as
        // the mouse's button and keep the page from scrolling.
        for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"]) {
            this.screen.addEventListener(type, (e) => e.stopPropagation(), {
                capture: true,
                passive: true,
            });
        }
        // The first view's large button. The bar's Play does the same for the keyboard, so
        // this one is a target for a pointer only, out of the Tab order.
        this.bigPlay = document.createElement("button");
        this.bigPlay.type = "button";
        this.bigPlay.className = "ink-big-play";
        this.bigPlay.tabIndex = -1;
        this.bigPlay.textContent = "▶";
        this.bigPlay.setAttribute("aria-label", "Play");
        // With the bar there, it is the bar's Play for assistive technology: named once.
        if (options.controls) this.bigPlay.setAttribute("aria-hidden", "true");
        this.bigPlay.addEventListener("click", () => player.play());
        this.message = document.createElement("p");
        this.message.className = "ink-message";
        this.message.setAttribute("role", "alert");
        this.message.hidden = true;
        this.notice = document.createElement("p");
        this.notice.className = "ink-notice";
        this.notice.setAttribute("role", "status");
        this.notice.hidden = true;
        const bar = document.createElement("div");
        bar.className = "ink-bar";
        bar.setAttribute("role", "group");
        bar.hidden = !options.controls;
        this.bar = bar;
        // Each button says what it does (ink.css draws its sign before the word), and its
        // tooltip the key that does the same.
        const button = (name, key, action, what) => {
            const b = document.createElement("button");
            b.type = "button";
            b.textContent = name;
            b.setAttribute("aria-label", name);
            b.setAttribute("aria-keyshortcuts", key);
            b.title = `${name} (${key === " " ? "Space" : key})`;
            b.dataset.action = what;
            b.addEventListener("click", action);
            bar.append(b);
            return b;
        };
        this.playButton = button("Play", "Space", () => player.toggle(), "play");
        button("Slower", "[", () => player.slower(), "slower");
        button("Faster", "]", () => player.faster(), "faster");
        button("Stop", "q", () => player.stop(), "stop");
        button("Restart", "r", () => player.restart(), "restart");
        this.range = document.createElement("input");
        this.range.type = "range";
        this.range.min = "0";
        this.range.max = "0";
        this.range.value = "0";
        this.range.className = "ink-progress";
        // Ticks where the strokes begin, each named for assistive technology.
        this.ticks = document.createElement("datalist");
        this.ticks.id = `ink-player-strokes-${playerCount}`;
        this.range.setAttribute("list", this.ticks.id);
        this.range.addEventListener("input", () => {
            this.dragging = true;
            this.range.setAttribute("aria-valuetext", this.valueText(Number(this.range.value)));
        });
        this.range.addEventListener("change", () => {
            this.dragging = false;
            player.seek(Number(this.range.value));
        });
        bar.append(this.range, this.ticks);
        // The time; assistive technology hears it from the seek bar's value.
        this.readout = document.createElement("span");
        this.readout.className = "ink-readout";
        this.readout.setAttribute("aria-hidden", "true");
        // The speed is shown by the picture's own status line (its "*1"), which assistive
        // technology cannot read: it is told to it alone.
        this.speedTold = document.createElement("span");
        this.speedTold.className = "ink-described";
        bar.append(this.readout, this.speedTold);
        this.title = document.createElement("span");
        this.title.className = "ink-name";
        bar.append(this.title);
        button("Full screen", "f", () => player.fullscreen(), "fullscreen");
        this.exports = exportButtons(
            (kind, options, onProgress, signal) =>
                kind === "gif"
                    ? player.exportGif(options, { onProgress, signal })
                    : player.exportVideo({ ...options, format: kind }, { onProgress, signal }),
            () => player.name,
            (text) => this.say(`${text}.`),
            player.base,
        );
        bar.append(...this.exports);
        element.append(this.screen, this.bigPlay, bar, this.message, this.notice, keys);
        this.onKey = (ev) => this.shortcut(ev);
        // "page": the keys typed with nothing in focus (the page's body) are the player's too.
        this.onPageKey = (ev) => ev.target === document.body && this.shortcut(ev);
        if (options.keyboard) element.addEventListener("keydown", this.onKey);
        if (options.keyboard === "page") document.addEventListener("keydown", this.onPageKey);
        living.add(this);
        this.setName("");
        this.render();
    }

    setLength(total, strokes) {
        this.range.max = String(total);
        this.ticks.replaceChildren(
            ...strokes.map((sample, i) => {
                const tick = document.createElement("option");
                tick.value = String(sample);
                tick.label = `Stroke ${i + 1}`;
                return tick;
            }),
        );
    }

    // What is odd about the recording (null: nothing), shown while it plays.
    notify(notice, what = "This file") {
        this.note("recording", notice ? `${what} ${notice}.` : null);
    }

    // A line over the picture's foot about `topic`, in place of the one before (null: none).
    note(topic, text) {
        if (text) this.notes.set(topic, text);
        else this.notes.delete(topic);
        this.notice.textContent = [...this.notes.values()].join("\n");
        this.notice.hidden = this.notes.size === 0;
    }

    // The name of what plays, shown on the bar; the screen, the bar and the seek bar are named
    // after it for assistive technology, apart from every other player's of the page.
    setName(name) {
        this.title.textContent = name;
        this.title.title = name;
        this.label = nameOfItsOwn(this, name || "the pen recording");
        this.screenNames.label = `The replay of ${this.label}`;
        this.screen.querySelector("canvas")?.setAttribute("aria-label", this.screenNames.label);
        this.bar.setAttribute("aria-label", `Controls of ${this.label}`);
        this.range.setAttribute("aria-label", `Position in ${this.label}`);
    }

    // The seek bar's value in words: the time, and the stroke being drawn at `sample`.
    valueText(sample) {
        const p = this.player;
        const rate = p.facts ? p.facts.retraceHz : 0;
        const time = `${spokenTime(sample, rate)} of ${spokenTime(p.total, rate)}`;
        const strokes = p.strokeList;
        if (strokes.length === 0) return time;
        const n = strokes.filter((start) => start <= sample).length;
        return `${time}, ${n > 0 ? `stroke ${n}` : "before stroke 1"} of ${strokes.length}`;
    }

    say(message) {
        this.message.textContent = message;
        this.message.hidden = false;
    }

    seeking(taken, target) {
        this.readout.textContent = `seeking… ${taken}/${target}`;
    }

    // Keyboard shortcuts of the player. Keys typed on the screen itself go to inkshow, which
    // takes "]", "[" and "q" itself.
    shortcut(ev) {
        if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
        const p = this.player;
        if (!p.facts || p.state === "error") return;
        const onScreen = ev.target instanceof HTMLCanvasElement;
        const row = KEYS.find(
            (r) =>
                r.keys.includes(ev.key) &&
                !(r.inkshow && onScreen) &&
                !(r.paused && p.state === "playing"),
        );
        if (!row) return;
        if (ev.key === " " && ev.target instanceof HTMLButtonElement) return;
        ev.preventDefault();
        row.act(p, ev.key);
    }

    renderSoon() {
        if (this.drawPending) return;
        this.drawPending = true;
        requestAnimationFrame(() => {
            this.drawPending = false;
            this.render();
        });
    }

    render() {
        const p = this.player;
        const rate = p.facts ? p.facts.retraceHz : 0;
        if (!this.dragging) this.range.value = String(p.sample);
        const shown = this.dragging ? Number(this.range.value) : p.sample;
        this.range.setAttribute("aria-valuetext", this.valueText(shown));
        this.readout.textContent = `${spokenTime(p.sample, rate)} / ${spokenTime(p.total, rate)}`;
        this.speedTold.textContent = `Speed ×${p.speed}`;
        this.readout.title = `sample ${p.sample} of ${p.total}`;
        const playing = p.state === "playing";
        this.playButton.textContent = playing ? "Pause" : "Play";
        this.playButton.setAttribute("aria-label", playing ? "Pause" : "Play");
        this.playButton.title = `${playing ? "Pause" : "Play"} (Space)`;
        // Over the picture before play, and once play has ended or stopped.
        this.bigPlay.hidden = !["idle", "stopped", "ended"].includes(p.state);
        // A player that failed has nothing to play, to seek or to export (said once).
        const failed = p.state === "error";
        if (failed !== this.failed) {
            this.failed = failed;
            for (const control of this.bar.querySelectorAll("button, input")) {
                control.disabled = failed;
            }
            for (const e of this.exports) e.style.display = failed ? "none" : ""; // as styled
            this.note(
                "failed",
                failed ? "The controls are off: there is no recording to play." : null,
            );
        }
        this.element.dataset.state = p.state;
        this.element.dataset.sample = String(p.sample);
    }

    dispose() {
        living.delete(this);
        this.element.removeEventListener("keydown", this.onKey);
        document.removeEventListener("keydown", this.onPageKey);
    }
}

export const InkPlayer = {
    // `source`: a URL, or the recording's bytes (Uint8Array, ArrayBuffer or Blob).
    create(source, element, options = {}) {
        return new Player(source, element, options);
    },
    optionsFromQuery,
    // The player's link that holds `bytes` (a Promise): player.html beside `base`, by default
    // beside this file.
    shareLink: async (bytes, base = new URL(".", import.meta.url)) =>
        (await import("./share-link.js")).shareLink(bytes, base),
};

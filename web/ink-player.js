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
import { programFacts } from "./program-module.js";
import { ProgramRun, Screen, toggleFullscreen } from "./program-run.js";
import { decodeFragment, shareLink, ShareLinkError } from "./share-link.js";

const DEFAULTS = {
    autoplay: false,
    loop: false,
    speed: 1, // samples per frame, 1 to the replay's fastest
    startAt: 0, // a sample number, or a time: "12.5s", "1:05"
    idleTimeLimit: null, // seconds: longer pauses in which nothing changes are cut to this
    poster: false, // show the finished picture before play starts
    controls: true,
    keyboard: true,
    base: null, // where inkshow.js and inkshow.wasm are; default: beside this file
};

const SLOWEST = 1; // the slowest speed that plays: 0 is a pause
const PRESSED_KEYS_MS = 250; // how long speed keys pressed may wait to be taken
const SEEK_READOUT_MS = 200;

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

export function formatTime(sample, rate) {
    const seconds = sample > 0 && rate > 0 ? sample / rate : 0;
    const m = Math.floor(seconds / 60);
    const s = (seconds - m * 60).toFixed(2).padStart(5, "0");
    return `${m}:${s}`;
}

// Options from a link's query string: src, autoplay, loop, speed, t (start at), idle, poster.
export function optionsFromQuery(search) {
    const q = new URLSearchParams(search);
    const flag = (name) => q.has(name) && q.get(name) !== "0" && q.get(name) !== "false";
    const options = {};
    if (q.has("autoplay")) options.autoplay = flag("autoplay");
    if (q.has("loop")) options.loop = flag("loop");
    if (q.has("poster")) options.poster = flag("poster");
    if (q.has("speed")) options.speed = Number(q.get("speed"));
    if (q.has("t")) options.startAt = q.get("t");
    if (q.has("idle")) options.idleTimeLimit = Number(q.get("idle"));
    return { src: q.get("src"), options };
}

// One run of inkshow for the player, from its start to its disposal: the run, whether it shows
// the poster, the speed keys pressed that it has not taken yet, and the readout of a long seek.
class Replay {
    constructor(run, poster) {
        this.run = run;
        this.poster = poster;
        this.pressed = null; // { speed, until }: the speed the keys pressed will give
        this.seekWatch = 0;
    }

    // Presses "]" or "[" until the replay runs at `speed` (0 pauses). Keys are taken one per
    // frame, as inkshow reads them.
    speedToward(speed) {
        if (!this.run.running) return;
        const pending = this.pressed && performance.now() < this.pressed.until;
        const now = pending ? this.pressed.speed : this.run.progress().speed;
        const key = speed > now ? "]" : "[";
        for (let i = 0; i < Math.abs(speed - now); i++) this.run.press(key);
        this.pressed = { speed, until: performance.now() + PRESSED_KEYS_MS };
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

    dispose() {
        this.stopWatchingSeek();
        this.run.dispose();
    }
}

// A black screen, no run: what inkshow shows before its first frame.
class Blank {
    constructor(container, picture) {
        this.screen = new Screen(container, picture);
        this.screen.clear();
    }
    dispose() {
        this.screen.dispose();
    }
}

class Player extends EventTarget {
    constructor(source, element, options) {
        super();
        this.options = { ...DEFAULTS, ...options };
        this.element = element;
        this.base = this.options.base || new URL(".", import.meta.url).href;
        this.facts = null; // what inkshow's module says: picture, rate, fastest speed
        this.bytes = null;
        this.name = ""; // what the player plays: the recording's own name, or its file's
        // The player's state: what it does, where the replay stands and how fast it goes.
        this.state = "loading"; // loading, error, idle, playing, paused, ended
        this.total = 0;
        this.sample = 0;
        this.speed = 0; // the replay's own, as it reports it
        this.wantedSpeed = null; // the speed play goes at, from the options and the buttons
        this.shown = null; // what is on the screen: a Replay, a Blank, or nothing yet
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

    async play() {
        await this.ready;
        if (!this.bytes) return;
        if (this.state === "playing") return;
        // A held replay plays on from where it stands; the poster and the finished picture
        // play from the start.
        const replay = this.replay();
        if (replay && this.state === "paused" && replay.run.running && !replay.poster) {
            if (this.sample < this.total) {
                if (replay.run.holding) replay.run.hold(false);
                replay.speedToward(this.wantedSpeed);
                this.setState("playing");
                return;
            }
        }
        const fromStart = this.state === "ended" || this.sample >= this.total || replay?.poster;
        this.start(fromStart ? this.startSample() : this.sample, false);
    }

    async pause() {
        await this.ready;
        if (this.state !== "playing") return;
        this.replay()?.speedToward(0);
        this.setState("paused");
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
        if (sample === 0 && !playing) {
            this.blank();
            this.setState("paused");
            return;
        }
        this.start(sample, !playing);
    }

    async setSpeed(speed) {
        await this.ready;
        if (!this.bytes) return;
        const s = Math.round(Number(speed));
        if (!(s >= SLOWEST && s <= this.facts.speedMax)) return;
        this.wantedSpeed = s;
        if (this.state === "playing") this.replay()?.speedToward(s);
        this.controls.render();
    }

    async faster() {
        await this.ready;
        if (this.bytes) return this.setSpeed(Math.min(this.facts.speedMax, this.wantedSpeed + 1));
    }

    async slower() {
        await this.ready;
        if (this.bytes) return this.setSpeed(Math.max(SLOWEST, this.wantedSpeed - 1));
    }

    // Stops the replay as "q" does; the picture stays.
    stop() {
        this.replay()?.run.press("q");
    }

    restart() {
        this.start(this.startSample(), false);
    }

    destroy() {
        this.show(null);
        this.controls.dispose();
        this.element.replaceChildren();
    }

    // --- Loading --------------------------------------------------------------------------

    async load(source) {
        const facts = programFacts("inkshow", new URL("inkshow.js", this.base));
        let bytes;
        try {
            const recording = await recordingBytes(source);
            bytes = recording.bytes;
            this.facts = await facts;
            // A link's bytes are checked as a file's are.
            const problem = this.facts.recordingProblem(bytes);
            const what = recording.fromLink ? "This link's recording" : "This file";
            if (problem) throw new Error(`${what} ${problem}.`);
            this.total = this.facts.samples(bytes);
            this.controls.notify(this.facts.recordingNotice(bytes), what); // said, and played all the same
            this.name = this.facts.recordingName(bytes) || recording.fileName || "";
        } catch (e) {
            this.facts = await facts.catch(() => null);
            this.fail(e.message || String(e));
            return;
        }
        const speed = Math.round(Number(this.options.speed));
        this.wantedSpeed = speed >= SLOWEST && speed <= this.facts.speedMax ? speed : SLOWEST;
        this.bytes = bytes;
        this.controls.setLength(this.total);
        this.controls.setName(this.name);
        this.setState("idle");
        const start = this.startSample();
        if (this.options.autoplay) {
            this.start(start, false);
        } else if (this.options.poster) {
            this.start(this.total, true, true);
        } else if (start > 0) {
            this.start(start, true);
        } else {
            this.blank();
        }
        this.emit("ready");
    }

    startSample() {
        return Math.min(parseStartAt(this.options.startAt, this.facts.retraceHz), this.total);
    }

    fail(message) {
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
        if (before) before.dispose();
    }

    // Starts inkshow afresh, run ahead to `sample`; held there when `hold`.
    async start(sample, hold, poster = false) {
        this.sample = sample;
        this.setState(hold ? "paused" : "playing");
        const idle = Number(this.options.idleTimeLimit);
        let replay = null;
        let said = "";
        const run = new ProgramRun({
            program: "inkshow",
            container: this.controls.screen,
            picture: this.facts.picture,
            args: ["play.pen"],
            files: { "play.pen": this.bytes },
            base: new URL("inkshow.js", this.base),
            runAheadTo: { sample, hold },
            idleLimitMs: idle > 0 ? Math.round(idle * 1000) : 0,
            // What inkshow says is why it failed only when it fails: an odd recording's
            // line is the notice already shown.
            onOutput: (line, isError) => isError && (said = line),
            onRetrace: (ms, shown) => this.retrace(replay, shown),
            onReached: (s) => this.reached(replay, s, hold),
            onFullscreen: () => this.fullscreen(),
        });
        replay = new Replay(run, poster);
        this.show(replay);
        try {
            await run.started;
        } catch (e) {
            if (this.shown === replay) this.fail(`The player cannot start: ${e.message || e}`);
            return;
        }
        if (this.shown !== replay) return;
        if (sample === 0 && !hold) replay.speedToward(this.wantedSpeed);
        if (sample > 0) {
            replay.watchSeek(sample, (taken) => this.controls.seeking(taken, sample));
        }
        const status = await run.ended;
        if (this.shown !== replay) return;
        this.sample = run.progress().taken;
        if (status !== 0) {
            this.fail(said || `inkshow ended with status ${status}.`);
            return;
        }
        if (poster) return; // the finished picture stays until play
        this.emit("ended", { sample: this.sample });
        if (this.options.loop && this.state === "playing") {
            this.start(this.startSample(), false);
            return;
        }
        this.setState("ended");
    }

    reached(replay, sample, hold) {
        replay.stopWatchingSeek();
        this.sample = sample;
        this.emit("seeked", { sample });
        if (!hold) replay.speedToward(this.wantedSpeed);
        this.controls.render();
    }

    retrace(replay, shown) {
        if (!replay || !replay.run.running) return;
        const { taken, speed } = replay.run.progress();
        if (taken !== this.sample || speed !== this.speed || shown) {
            this.sample = taken;
            this.speed = speed;
            this.emit("frame", { sample: taken, time: taken / this.facts.retraceHz, speed });
            this.controls.renderSoon();
        }
    }

    // A black screen: what inkshow shows before its first frame.
    blank() {
        this.sample = 0;
        this.show(this.facts ? new Blank(this.controls.screen, this.facts.picture) : null);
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
        this.dispatchEvent(new CustomEvent(type, { detail }));
    }
}

// { bytes, fileName, fromLink } of the recording from a URL, a link that holds the recording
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
        throw new Error(`The recording ${url.href} cannot be loaded: the server did not answer.`);
    }
    if (!response.ok) {
        throw new Error(
            `The recording ${url.href} cannot be loaded: ${response.status} ${response.statusText}.`,
        );
    }
    return { bytes: new Uint8Array(await response.arrayBuffer()), fileName: fileNameOf(url) };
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
class Controls {
    constructor(player, element, options) {
        this.player = player;
        this.element = element;
        this.dragging = false; // the bar is held: the replay does not move it
        this.drawPending = false; // a render is asked for at the next animation frame
        element.classList.add("ink-player");
        element.replaceChildren();
        this.screen = document.createElement("div");
        this.screen.className = "ink-screen";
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
        bar.hidden = !options.controls;
        const button = (label, title, action, name) => {
            const b = document.createElement("button");
            b.type = "button";
            b.textContent = label;
            b.title = title;
            b.dataset.action = name;
            b.addEventListener("click", action);
            bar.append(b);
            return b;
        };
        this.playButton = button("▶", "Play / pause (Space)", () => player.toggle(), "play");
        button("[", "Slower ([)", () => player.slower(), "slower");
        button("]", "Faster (])", () => player.faster(), "faster");
        button("■", "Stop (q)", () => player.stop(), "stop");
        button("⟲", "Restart (r)", () => player.restart(), "restart");
        this.range = document.createElement("input");
        this.range.type = "range";
        this.range.min = "0";
        this.range.max = "0";
        this.range.value = "0";
        this.range.className = "ink-progress";
        this.range.setAttribute("aria-label", "Position in the recording");
        this.range.addEventListener("input", () => (this.dragging = true));
        this.range.addEventListener("change", () => {
            this.dragging = false;
            player.seek(Number(this.range.value));
        });
        bar.append(this.range);
        this.readout = document.createElement("span");
        this.readout.className = "ink-readout";
        bar.append(this.readout);
        this.title = document.createElement("span");
        this.title.className = "ink-name";
        bar.append(this.title);
        button("⛶", "Full screen (f)", () => player.fullscreen(), "fullscreen");
        element.append(this.screen, bar, this.message, this.notice);
        this.onKey = (ev) => this.shortcut(ev);
        if (options.keyboard) element.addEventListener("keydown", this.onKey);
        this.render();
    }

    setLength(total) {
        this.range.max = String(total);
    }

    // What is odd about the recording (null: nothing), shown while it plays.
    notify(notice, what = "This file") {
        this.notice.textContent = notice ? `${what} ${notice}.` : "";
        this.notice.hidden = !notice;
    }

    setName(name) {
        this.title.textContent = name;
        this.title.title = name;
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
        if (!p.facts) return;
        const onScreen = ev.target instanceof HTMLCanvasElement;
        const step = 5 * p.facts.retraceHz;
        const actions = {
            " ": () => p.toggle(),
            k: () => p.toggle(),
            ArrowLeft: () => p.seek(p.sample - step),
            ArrowRight: () => p.seek(p.sample + step),
            Home: () => p.seek(0),
            End: () => p.seek(p.total),
            f: () => p.fullscreen(),
            r: () => p.restart(),
        };
        for (let d = 0; d <= 9; d++) {
            actions[String(d)] = () => p.seek(Math.floor((p.total * d) / 10));
        }
        if (p.state !== "playing") {
            actions["."] = () => p.seek(p.sample + 1);
            actions[","] = () => p.seek(p.sample - 1);
        }
        if (!onScreen) {
            actions["]"] = () => p.faster();
            actions["["] = () => p.slower();
            actions.q = () => p.stop();
        }
        const action = actions[ev.key];
        if (!action) return;
        if (ev.key === " " && ev.target instanceof HTMLButtonElement) return;
        ev.preventDefault();
        action();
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
        const speed = p.state === "playing" ? p.wantedSpeed : p.speed;
        this.readout.textContent =
            `${p.sample}/${p.total} · ${formatTime(p.sample, rate)}/${formatTime(p.total, rate)}` +
            ` · ×${speed}`;
        this.playButton.textContent = p.state === "playing" ? "❚❚" : "▶";
        this.element.dataset.state = p.state;
        this.element.dataset.sample = String(p.sample);
    }

    dispose() {
        this.element.removeEventListener("keydown", this.onKey);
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
    shareLink: (bytes, base = new URL(".", import.meta.url)) => shareLink(bytes, base),
};

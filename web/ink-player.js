// The embeddable player: inkshow in a page, with the controls people expect of a web player.
//
//   import { InkPlayer } from "./ink-player.js";
//   const player = InkPlayer.create("hello.pen", element, { autoplay: true, loop: true });
//   player.addEventListener("ended", () => ...);
//
// The replay is inkshow's own, run in WebAssembly; the page presses its keys ("]" faster,
// "[" slower, "q" stop) and asks its machine to hold still or to run ahead (seeking). Every
// frame shown is the frame inkshow shows.
import { checker, makeCanvas, startProgram, toggleFullscreen } from "./machine.js";

const RATE = 60; // samples per second at speed 1: one per retrace

const DEFAULTS = {
    autoplay: false,
    loop: false,
    speed: 1, // samples per frame, 1 to 3
    startAt: 0, // a sample number, or a time: "12.5s", "1:05"
    idleTimeLimit: null, // seconds: longer pauses in which nothing changes are cut to this
    poster: false, // show the finished picture before play starts
    controls: true,
    keyboard: true,
    base: null, // where inkshow.js and inkshow.wasm are; default: beside this file
};

// A sample number from a number, "N" (sample), "Ns" (seconds) or "m:ss(.s)".
export function parseStartAt(value) {
    if (typeof value === "number") return Math.max(0, Math.floor(value));
    const text = String(value ?? "").trim();
    let m;
    if ((m = /^(\d+)$/.exec(text))) return Number(m[1]);
    if ((m = /^(\d+(?:\.\d+)?)s$/.exec(text))) return Math.round(Number(m[1]) * RATE);
    if ((m = /^(\d+):(\d{1,2}(?:\.\d+)?)$/.exec(text))) {
        return Math.round((Number(m[1]) * 60 + Number(m[2])) * RATE);
    }
    return 0;
}

export function formatTime(sample) {
    const seconds = sample / RATE;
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

class Player extends EventTarget {
    constructor(source, element, options) {
        super();
        this.options = { ...DEFAULTS, ...options };
        const speed = Math.round(Number(this.options.speed));
        this.wantedSpeed = speed >= 1 && speed <= 3 ? speed : 1;
        this.element = element;
        this.base = this.options.base || new URL(".", import.meta.url).href;
        this.bytes = null;
        this.total = 0;
        this.sample = 0;
        this.speed = 0;
        this.state = "loading"; // loading, error, idle, playing, paused, ended
        this.run = null;
        this.generation = 0;
        this.build();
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
        return this.sample / RATE;
    }
    get duration() {
        return this.total / RATE;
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
        const resumable = !this.showingPoster && this.sample < this.total;
        if (this.run && this.state === "paused" && !this.runEnded && resumable) {
            const m = this.run.module;
            if (m._ink_player_holding()) m._ink_player_hold(0);
            this.pressToward(this.wantedSpeed);
            this.setState("playing");
            return;
        }
        let from = this.state === "ended" || this.sample >= this.total ? this.startSample() : this.sample;
        if (this.showingPoster) from = this.startSample();
        this.start(from, false);
    }

    async pause() {
        await this.ready;
        if (this.state !== "playing") return;
        this.pressToward(0);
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
        let sample = inSeconds ? Math.round(Number(position) * RATE) : Math.floor(Number(position));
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
        const s = Math.round(Number(speed));
        if (!(s >= 1 && s <= 3)) return;
        this.wantedSpeed = s;
        if (this.state === "playing") this.pressToward(s);
        this.updateBar();
    }

    // Stops the replay as "q" does; the picture stays.
    stop() {
        if (this.run && !this.runEnded) this.run.module._ink_player_key("q".charCodeAt(0));
    }

    restart() {
        this.start(this.startSample(), false);
    }

    destroy() {
        this.generation++;
        this.endRun();
        this.element.replaceChildren();
    }

    // --- Loading --------------------------------------------------------------------------

    async load(source) {
        let bytes;
        try {
            if (source instanceof Uint8Array || source instanceof ArrayBuffer) {
                bytes = new Uint8Array(source);
            } else if (typeof Blob !== "undefined" && source instanceof Blob) {
                bytes = new Uint8Array(await source.arrayBuffer());
            } else {
                const url = new URL(String(source), document.baseURI);
                let response;
                try {
                    response = await fetch(url);
                } catch {
                    throw new Error(`The recording ${url.href} cannot be loaded: the server did not answer.`);
                }
                if (!response.ok) {
                    throw new Error(`The recording ${url.href} cannot be loaded: ${response.status} ${response.statusText}.`);
                }
                bytes = new Uint8Array(await response.arrayBuffer());
            }
            const check = await checker("inkshow", new URL("inkshow.js", this.base));
            const problem = check.recordingProblem(bytes);
            if (problem) throw new Error(`This file ${problem}.`);
            this.total = check.samples(bytes);
            const notice = check.recordingNotice(bytes); // said, and played all the same
            this.notice.textContent = notice ? `This file ${notice}.` : "";
            this.notice.hidden = !notice;
        } catch (e) {
            this.fail(e.message || String(e));
            return;
        }
        this.bytes = bytes;
        this.range.max = String(this.total);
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
        return Math.min(parseStartAt(this.options.startAt), this.total);
    }

    fail(message) {
        if (!this.screen.firstChild) this.blank(); // the player keeps its shape, black
        this.message.textContent = message;
        this.message.hidden = false;
        this.setState("error");
        this.emit("error", { message });
    }

    // --- Runs of inkshow --------------------------------------------------------------------

    // Starts inkshow afresh, run ahead to `sample`; held there when `hold`.
    async start(sample, hold, poster = false) {
        const generation = ++this.generation;
        this.endRun();
        this.runEnded = false;
        this.showingPoster = poster;
        this.sample = sample;
        this.setState(hold ? "paused" : "playing");
        const canvas = this.newCanvas();
        const idle = Number(this.options.idleTimeLimit);
        let run;
        let said = "";
        try {
            run = await startProgram({
                program: "inkshow",
                canvas,
                args: ["play.pen"],
                files: { "play.pen": this.bytes },
                base: new URL("inkshow.js", this.base),
                // What inkshow says is why it failed only when it fails: an odd recording's
                // line is the notice already shown.
                onOutput: (line, isError) => isError && generation === this.generation && (said = line),
                onRetrace: (ms, shown) => generation === this.generation && this.retrace(shown),
                onReached: (s) => generation === this.generation && this.reached(s, hold),
                onFullscreen: () => this.fullscreen(),
                beforeMain: (m) => {
                    m._ink_player_start_at(sample, hold ? 1 : 0);
                    if (idle > 0) m._ink_player_idle_limit_ms(Math.round(idle * 1000));
                },
            });
        } catch (e) {
            this.fail(`The player cannot start: ${e.message || e}`);
            return;
        }
        if (generation !== this.generation) {
            run.detach();
            run.close();
            return;
        }
        this.run = run;
        if (sample === 0 && !hold) this.pressToward(this.wantedSpeed);
        if (sample > 0) this.showSeeking(generation, sample);
        const status = await run.ended;
        if (generation !== this.generation) return;
        this.runEnded = true;
        this.sample = this.run.module._ink_player_taken();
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

    // A seek far into a long recording takes a while: the bar shows how far it has come.
    showSeeking(generation, target) {
        clearInterval(this.seekTimer);
        this.seekTimer = setInterval(() => {
            const m = this.run && this.run.module;
            if (generation !== this.generation || !m || this.runEnded || m._ink_player_holding() ||
                m._ink_player_taken() >= target) {
                clearInterval(this.seekTimer);
                return;
            }
            this.readout.textContent = `seeking… ${m._ink_player_taken()}/${target}`;
        }, 200);
    }

    reached(sample, hold) {
        clearInterval(this.seekTimer);
        this.sample = sample;
        this.emit("seeked", { sample });
        if (!hold) this.pressToward(this.wantedSpeed);
        this.updateBar();
    }

    retrace(shown) {
        const m = this.run && this.run.module;
        if (!m || this.runEnded) return;
        const sample = m._ink_player_taken();
        const speed = m._ink_player_speed();
        if (sample !== this.sample || speed !== this.speed || shown) {
            this.sample = sample;
            this.speed = speed;
            this.emit("frame", { sample, time: sample / RATE, speed });
            this.scheduleBar();
        }
    }

    // Presses "]" or "[" until the replay runs at `speed` (0 pauses). Keys are taken one per
    // frame, as inkshow reads them.
    pressToward(speed) {
        const m = this.run && this.run.module;
        if (!m || this.runEnded) return;
        const now = this.pendingSpeed ?? m._ink_player_speed();
        const key = speed > now ? "]" : "[";
        for (let i = 0; i < Math.abs(speed - now); i++) {
            m._ink_player_key(key.charCodeAt(0));
        }
        this.pendingSpeed = speed;
        clearTimeout(this.pendingTimer);
        this.pendingTimer = setTimeout(() => (this.pendingSpeed = undefined), 250);
    }

    // A black screen: what inkshow shows before its first frame.
    blank() {
        this.generation++;
        this.endRun();
        this.sample = 0;
        const canvas = this.newCanvas();
        const c = canvas.getContext("2d", { alpha: false });
        c.fillStyle = "#000";
        c.fillRect(0, 0, canvas.width, canvas.height);
        this.updateBar();
    }

    // The run on screen, if any, stops drawing and ends: a newer one, or none, takes over.
    endRun() {
        if (this.run) {
            this.run.detach();
            this.run.close();
        }
        this.run = null;
    }

    newCanvas() {
        const hadFocus = this.screen.contains(document.activeElement);
        const canvas = makeCanvas(this.screen);
        this.screen.replaceChildren(canvas);
        if (hadFocus) canvas.focus();
        return canvas;
    }

    fullscreen() {
        toggleFullscreen(this.element);
    }

    // --- The player's own controls --------------------------------------------------------

    build() {
        const e = this.element;
        e.classList.add("ink-player");
        e.replaceChildren();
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
        bar.hidden = !this.options.controls;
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
        this.playButton = button("▶", "Play / pause (Space)", () => this.toggle(), "play");
        button("[", "Slower ([)", () => this.setSpeed(Math.max(1, this.wantedSpeed - 1)), "slower");
        button("]", "Faster (])", () => this.setSpeed(Math.min(3, this.wantedSpeed + 1)), "faster");
        button("■", "Stop (q)", () => this.stop(), "stop");
        button("⟲", "Restart (r)", () => this.restart(), "restart");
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
            this.seek(Number(this.range.value));
        });
        bar.append(this.range);
        this.readout = document.createElement("span");
        this.readout.className = "ink-readout";
        bar.append(this.readout);
        button("⛶", "Full screen (f)", () => this.fullscreen(), "fullscreen");
        e.append(this.screen, bar, this.message, this.notice);
        if (this.options.keyboard) e.addEventListener("keydown", (ev) => this.shortcut(ev));
        this.updateBar();
    }

    // Keyboard shortcuts of the player. Keys typed on the screen itself go to inkshow, which
    // takes "]", "[" and "q" itself.
    shortcut(ev) {
        if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
        const onScreen = ev.target instanceof HTMLCanvasElement;
        const step = 5 * RATE;
        const actions = {
            " ": () => this.toggle(),
            k: () => this.toggle(),
            ArrowLeft: () => this.seek(this.sample - step),
            ArrowRight: () => this.seek(this.sample + step),
            Home: () => this.seek(0),
            End: () => this.seek(this.total),
            f: () => this.fullscreen(),
            r: () => this.restart(),
        };
        for (let d = 0; d <= 9; d++) actions[String(d)] = () => this.seek(Math.floor((this.total * d) / 10));
        if (this.state !== "playing") {
            actions["."] = () => this.seek(this.sample + 1);
            actions[","] = () => this.seek(this.sample - 1);
        }
        if (!onScreen) {
            actions["]"] = () => this.setSpeed(Math.min(3, this.wantedSpeed + 1));
            actions["["] = () => this.setSpeed(Math.max(1, this.wantedSpeed - 1));
            actions.q = () => this.stop();
        }
        const action = actions[ev.key];
        if (!action) return;
        if (ev.key === " " && ev.target instanceof HTMLButtonElement) return;
        ev.preventDefault();
        action();
    }

    scheduleBar() {
        if (this.barPending) return;
        this.barPending = true;
        requestAnimationFrame(() => {
            this.barPending = false;
            this.updateBar();
        });
    }

    updateBar() {
        if (!this.readout) return;
        if (!this.dragging) this.range.value = String(this.sample);
        const speed = this.state === "playing" ? this.wantedSpeed : this.speed;
        this.readout.textContent =
            `${this.sample}/${this.total} · ${formatTime(this.sample)}/${formatTime(this.total)}` +
            ` · ×${speed}`;
        this.playButton.textContent = this.state === "playing" ? "❚❚" : "▶";
        this.element.dataset.state = this.state;
        this.element.dataset.sample = String(this.sample);
    }

    setState(state) {
        const before = this.state;
        this.state = state;
        if (state === "playing" && before !== "playing") this.emit("play");
        if (state === "paused" && before === "playing") this.emit("pause");
        this.updateBar();
    }

    emit(type, detail = {}) {
        this.dispatchEvent(new CustomEvent(type, { detail }));
    }
}

export const InkPlayer = {
    // `source`: a URL, or the recording's bytes (Uint8Array, ArrayBuffer or Blob).
    create(source, element, options = {}) {
        return new Player(source, element, options);
    },
    optionsFromQuery,
};

globalThis.InkPlayer = InkPlayer;

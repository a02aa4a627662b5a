// One run of a program (inkcraft, inkshow, inkexport or any other) in the page: a fresh
// instance of its WebAssembly module, drawing on a canvas of its own when it has a screen. The
// program itself, its machine and its input handling live in the WebAssembly; this is only the
// glue. A run is disposed of when the page
// is done with it: the program is closed, and every listener and observer it added goes.
import { instantiate } from "./program-module.js";

let canvasCount = 0;

// A canvas for the picture (`picture`: its width and height, from the program's module) in
// `container`, in place of what it held: focusable for the keyboard, no pointer of its own
// (the programs draw theirs). It is as large as fits the container's box, whose size the page's
// CSS gives: scaled by whole numbers (`fit: "pixels"`, crisp) or by any factor (`fit:
// "contain"`, smoothed), never past the box; smaller than the picture only when the box is, and
// then smoothed. For assistive technology it is an application named `label`, its keys told by
// the element `describedBy` (an id) names.
export class Screen {
    constructor(
        container,
        picture,
        { label = "The program's screen", describedBy = "", fit: how = "pixels" } = {},
    ) {
        const canvas = document.createElement("canvas");
        canvas.width = picture.width;
        canvas.height = picture.height;
        canvas.id = `ink-canvas-${++canvasCount}`;
        canvas.tabIndex = 0;
        canvas.className = "ink-canvas";
        canvas.setAttribute("role", "application");
        canvas.setAttribute("aria-label", label);
        if (describedBy) canvas.setAttribute("aria-describedby", describedBy);
        // The canvas's own listeners go with it.
        canvas.addEventListener("contextmenu", (e) => e.preventDefault());
        canvas.addEventListener("mousedown", () => canvas.focus());
        canvas.addEventListener("touchstart", () => canvas.focus(), { passive: true });
        this.canvas = canvas;

        const fit = () => {
            const { width, height } = canvas;
            const scale = screenScale(
                canvas,
                container.clientWidth || width,
                container.clientHeight || height,
                how,
            );
            canvas.style.width = `${width * scale}px`;
            canvas.style.height = `${height * scale}px`;
            // Smaller than the picture (a phone), whole pixels would drop rows and columns.
            canvas.classList.toggle("smooth", how === "contain" || scale < 1);
        };
        this.observer = new ResizeObserver(fit);
        this.observer.observe(container);
        this.fit = fit;
        fit();

        const hadFocus = container.contains(document.activeElement);
        container.replaceChildren(canvas);
        if (hadFocus) canvas.focus();
    }

    // A picture of another size: the canvas takes it, black until drawn.
    resize({ width, height }) {
        this.canvas.width = width;
        this.canvas.height = height;
        this.fit();
    }

    // Black: what the programs show before their first frame.
    clear() {
        const c = this.canvas.getContext("2d", { alpha: false });
        c.fillStyle = "#000";
        c.fillRect(0, 0, this.canvas.width, this.canvas.height);
    }

    // The canvas keeps its last picture until something takes its place.
    dispose() {
        this.observer.disconnect();
    }
}

// The factor a picture is drawn at in a box `room` × `high` CSS pixels: the largest whole number
// that fits ("pixels"), or the largest that fits ("contain"); below 1 only when 1 does not fit.
export function screenScale({ width, height }, room, high, how = "pixels") {
    const most = Math.min(room / width, high / height);
    if (!(most > 0)) return 1;
    if (how === "contain" || most < 1) return most;
    return Math.floor(most);
}

export function toggleFullscreen(element) {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
    } else if (element.requestFullscreen) {
        element.requestFullscreen().catch(() => {});
    }
}

// The working directory of every run: the files given it, and what the program writes.
export const WORKING_DIRECTORY = "/rec";

// A run of `program` (its module <program>.js beside `base`) with `args`, in a new instance
// of its module: for a page's program on a new Screen in `container` (`picture`: its width and
// height; `screen`: the Screen's label, description and fit), for an export with no screen at
// all (no `container`). `files` (name → Uint8Array) are put in its working directory first.
// `settings` are the module's own, besides what every program's has: the hooks its code calls
// (Module.name, heard until the run is disposed of) and what it reads there. `prepare(module)`
// is called once the instance is there, before main runs.
// Hooks, heard until the run is disposed of: onOutput(line, isError), onRetrace(machineMs,
// shown), onFullscreen(), onFileWritten() (a file was written or renamed: the program's saves).
// `started` settles once the program's main runs: rejected when it cannot start, with an
// AbortError when the run was disposed of before. `ended` is a promise of its exit status, null
// when it never ran; it settles whatever happens, once the program has ended or cannot start.
export class ProgramRun {
    constructor({
        program,
        base = import.meta.url,
        args = [],
        files = {},
        container = null,
        picture = null,
        screen = {},
        settings = {},
        prepare = () => {},
        onOutput = () => {},
        onRetrace = () => {},
        onFullscreen = () => {},
        onFileWritten = null,
    }) {
        this.program = program;
        this.screen = container ? new Screen(container, picture, screen) : null;
        this.canvas = this.screen?.canvas ?? null;
        this.module = null;
        this.finished = false; // the program has ended
        this.disposed = false;
        this.ended = new Promise((resolve) => (this.resolveEnded = resolve));
        const heard =
            (hook) =>
            (...args) =>
                !this.disposed && hook(...args);
        const own = Object.fromEntries(
            Object.entries(settings).map(([name, v]) => [
                name,
                typeof v === "function" ? heard(v) : v,
            ]),
        );
        this.started = this.start({
            base,
            args,
            files,
            settings: own,
            prepare,
            onOutput: heard(onOutput),
            onRetrace: heard(onRetrace),
            onFullscreen: heard(onFullscreen),
            onFileWritten: onFileWritten && heard(onFileWritten),
        });
        // A run that never started has ended all the same (its failure is the started's).
        this.started.catch(() => this.end(null));
    }

    // The program's files, in its module's file system (its working directory the current one).
    get files() {
        return this.module.FS;
    }

    // The program is started and has not ended.
    get running() {
        return this.module !== null && !this.finished;
    }

    // --- Keys and buttons for a screen without a keyboard or a mouse -----------------------

    // Types `text` on the machine's keyboard, a key a character ("\n": Enter, "\b":
    // Backspace). The characters no key types are left out.
    type(text) {
        if (!this.running) return;
        for (const c of text) this.module._ink_key(c.codePointAt(0));
    }
    // Holds mouse button `bit` (0 left, 1 right) down or lets it go, where the pointer is.
    button(bit, down) {
        if (this.running) this.module._ink_mouse_button(bit, down ? 1 : 0);
    }

    // --- The run's end ---------------------------------------------------------------------

    // Asks the program to end, as closing its window does.
    close() {
        if (this.running) this.module._ink_close();
    }

    // Done with: the program stops drawing and is closed (one still starting never runs), no
    // hook is heard any more, and the screen lets go of the page. The canvas keeps its last
    // picture.
    dispose() {
        if (this.disposed) return;
        this.close();
        this.disposed = true;
        this.screen?.dispose();
    }

    async start({ base, args, files, settings, prepare, ...hooks }) {
        const canvas = this.canvas;
        const context = canvas?.getContext("2d", { alpha: false });
        let image = null;
        const made = instantiate(this.program, base, {
            ...settings,
            thisProgram: this.program, // the name the program gives its messages
            print: (line) => hooks.onOutput(line, false),
            printErr: (line) => hooks.onOutput(line, true),
            preRun: [
                (m) => {
                    if (canvas) m.ENV.INK_CANVAS = `#${canvas.id}`;
                    // A program's own files are already there when its module holds them.
                    if (!m.FS.analyzePath(WORKING_DIRECTORY).exists) m.FS.mkdir(WORKING_DIRECTORY);
                    for (const [name, bytes] of Object.entries(files)) {
                        m.FS.writeFile(`${WORKING_DIRECTORY}/${name}`, bytes);
                    }
                    m.FS.chdir(WORKING_DIRECTORY);
                    if (hooks.onFileWritten) watchWrites(m.FS, hooks.onFileWritten);
                },
            ],
            onExit: (status) => this.end(status),
            inkDraw: (rgba, w, h) => {
                if (this.disposed || this.finished || !canvas) return;
                if (w !== image?.width || h !== image?.height) {
                    // The first frame, or the program chose another mode: the canvas takes its
                    // size.
                    this.screen.resize({ width: w, height: h });
                    image = context.createImageData(w, h);
                }
                image.data.set(rgba);
                context.putImageData(image, 0, 0);
            },
            inkRetrace: (ms, shown) => hooks.onRetrace(ms, shown),
            inkFullscreen: () => hooks.onFullscreen(),
        });
        let module = null;
        let failure = null;
        try {
            module = await made;
        } catch (e) {
            failure = e;
        }
        // Let go of while its module came: the instance goes unused, its program never run.
        if (this.disposed) {
            throw new DOMException(`${this.program} was let go of as it started.`, "AbortError");
        }
        if (failure) throw failure;
        this.module = module;
        prepare(module);
        this.runMain(module, args, hooks.onOutput);
        if (this.disposed) module._ink_close(); // let go of by a hook as main began
    }

    end(status) {
        if (this.finished) return;
        this.finished = true;
        this.resolveEnded(status);
    }

    runMain(module, args, onOutput) {
        const words = [this.program, ...args];
        const argv = writeArgv(module, words);

        // The one call through ccall, asynchronous: the program sleeps in it. Every other call
        // into the module is a plain export call, since a second ccall made while main sleeps
        // would take over the promise that main's end resolves.
        const run = module.ccall("main", "number", ["number", "number"], [words.length, argv], {
            async: true,
        });
        Promise.resolve(run)
            .then((status) => {
                try {
                    module._ink_exit(status);
                } catch (e) {
                    if (!(e && e.name === "ExitStatus")) throw e;
                }
                this.end(status);
            })
            .catch((e) => {
                if (e && e.name === "ExitStatus") {
                    this.end(e.status);
                    return;
                }
                onOutput(`the program stopped: ${e && e.message ? e.message : e}`, true);
                this.end(-1);
            });
    }
}

// argv in `module`'s memory for main: `words` (the program's name, then its arguments).
function writeArgv(module, words) {
    const argv = module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => {
        const size = module.lengthBytesUTF8(word) + 1;
        const text = module._malloc(size);
        module.stringToUTF8(word, text, size);
        module.HEAP32[(argv >> 2) + i] = text;
    });
    module.HEAP32[(argv >> 2) + words.length] = 0;
    return argv;
}

// `told()` after every file the program wrote and closed, and every rename: told after the
// program's code has returned to the page, never inside it.
function watchWrites(FS, told) {
    const later = () => queueMicrotask(told);
    const { close, rename } = FS;
    FS.close = (stream) => {
        const wrote = (stream.flags & 3) !== 0; // O_WRONLY or O_RDWR
        const result = close.call(FS, stream);
        if (wrote) later();
        return result;
    };
    FS.rename = (from, to) => {
        const result = rename.call(FS, from, to);
        later();
        return result;
    };
}

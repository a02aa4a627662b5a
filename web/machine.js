// Runs one of the programs (inkcraft or inkshow) in the page: a fresh instance of its
// WebAssembly module for every run, drawing on its own canvas. The program itself, its
// machine and its input handling live in the WebAssembly; this is only the glue.

const WIDTH = 640;
const HEIGHT = 480;

// Each program's module is fetched and compiled once per page, then instantiated per run.
const factories = new Map();
const compiled = new Map();

function moduleUrl(program, base) {
    return new URL(`${program}.js`, base).href;
}

function load(program, base) {
    const key = moduleUrl(program, base);
    if (!factories.has(key)) {
        factories.set(key, import(key).then((m) => m.default));
        const wasmUrl = new URL(`${program}.wasm`, base).href;
        compiled.set(
            key,
            fetch(wasmUrl).then((response) => {
                if (!response.ok) throw new Error(`cannot load ${wasmUrl}: ${response.status}`);
                return WebAssembly.compileStreaming(response);
            }),
        );
    }
    return Promise.all([factories.get(key), compiled.get(key)]);
}

// The module's instantiation hook: a new instance of the module compiled once for the page.
function fromCompiled(wasmModule) {
    return (imports, receive) => {
        WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance, wasmModule));
        return {};
    };
}

// The checks of outside bytes and names, from the programs' own reader of recordings, in an
// instance of `program`'s module that runs no program.
const checkers = new Map();
export function checker(program, base = import.meta.url) {
    const key = moduleUrl(program, base);
    if (!checkers.has(key)) {
        checkers.set(
            key,
            load(program, base).then(([factory, wasmModule]) =>
                factory({
                    noInitialRun: true,
                    print: () => {},
                    printErr: () => {},
                    instantiateWasm: fromCompiled(wasmModule),
                }),
            ),
        );
    }
    const module = checkers.get(key);
    return module.then((m) => ({
        // Null for bytes the programs take, else one line saying why not.
        recordingProblem(bytes) {
            const problem = withBytes(m, bytes, m._ink_recording_problem);
            return problem ? m.UTF8ToString(problem) : null;
        },
        // Null for a plain recording, else one line of what is odd about one that is played.
        recordingNotice(bytes) {
            const notice = withBytes(m, bytes, m._ink_recording_notice);
            return notice ? m.UTF8ToString(notice) : null;
        },
        samples(bytes) {
            return withBytes(m, bytes, m._ink_recording_samples);
        },
        nameOk(name) {
            return m.ccall("ink_name_ok", "number", ["string"], [name]) === 1;
        },
    }));
}

// `check(address, size)` of a copy of `bytes` in the module's memory.
function withBytes(m, bytes, check) {
    const at = m._malloc(Math.max(1, bytes.length));
    try {
        m.HEAPU8.set(bytes, at);
        return check(at, bytes.length);
    } finally {
        m._free(at);
    }
}

let canvasCount = 0;

// A canvas for the picture: 640 × 480 picture pixels, focusable for the keyboard, no pointer of
// its own (the programs draw theirs), scaled by whole numbers to fit `container`.
export function makeCanvas(container) {
    const canvas = document.createElement("canvas");
    canvas.width = WIDTH;
    canvas.height = HEIGHT;
    canvas.id = `ink-canvas-${++canvasCount}`;
    canvas.tabIndex = 0;
    canvas.className = "ink-canvas";
    canvas.setAttribute("aria-label", "inkcraft screen");
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    canvas.addEventListener("mousedown", () => canvas.focus());
    canvas.addEventListener("touchstart", () => canvas.focus(), { passive: true });
    const fit = () => {
        const width = container.clientWidth || WIDTH;
        const fullscreen = document.fullscreenElement === container;
        // The whole picture stays in view: the screen's height, less room for the controls.
        const height = fullscreen ? container.clientHeight : Math.max(HEIGHT, window.innerHeight - 120);
        let scale = Math.min(Math.floor(width / WIDTH), Math.floor(height / HEIGHT));
        if (!(scale >= 1)) scale = Math.min(width / WIDTH, height / HEIGHT, 1);
        canvas.style.width = `${WIDTH * scale}px`;
        canvas.style.height = `${HEIGHT * scale}px`;
    };
    new ResizeObserver(fit).observe(container);
    window.addEventListener("resize", fit);
    document.addEventListener("fullscreenchange", fit);
    fit();
    return canvas;
}

export function toggleFullscreen(element) {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
    } else if (element.requestFullscreen) {
        element.requestFullscreen().catch(() => {});
    }
}

// Starts `program` with `args` on `canvas`. `files` (name → Uint8Array) are put in its working
// directory first. Returns the running instance: { module, ended (a promise of the exit
// status), close() }. Hooks: onOutput(line, isError), onRetrace(machineMs, shown),
// onReached(sample), onFullscreen(), onFileWritten() (a file was written or renamed: the
// program's saves), beforeMain(module).
export async function startProgram({
    program,
    canvas,
    args = [],
    files = {},
    base = import.meta.url,
    onOutput = () => {},
    onRetrace,
    onReached,
    onFullscreen,
    onFileWritten,
    beforeMain,
}) {
    const [factory, wasmModule] = await load(program, base);
    const context = canvas.getContext("2d", { alpha: false });
    const image = context.createImageData(WIDTH, HEIGHT);
    let live = true;
    let resolveEnded;
    const ended = new Promise((resolve) => (resolveEnded = resolve));
    const module = await factory({
        noInitialRun: true,
        thisProgram: program, // the name the program gives its messages
        instantiateWasm: fromCompiled(wasmModule),
        print: (line) => onOutput(line, false),
        printErr: (line) => onOutput(line, true),
        preRun: [
            (m) => {
                m.ENV.INK_CANVAS = `#${canvas.id}`;
                m.FS.mkdir("/rec");
                for (const [name, bytes] of Object.entries(files)) {
                    m.FS.writeFile(`/rec/${name}`, bytes);
                }
                m.FS.chdir("/rec");
                if (onFileWritten) {
                    // Told after the program's code has returned to the page, never inside it.
                    const told = () => queueMicrotask(onFileWritten);
                    const { close, rename } = m.FS;
                    m.FS.close = (stream) => {
                        const wrote = (stream.flags & 3) !== 0; // O_WRONLY or O_RDWR
                        const result = close.call(m.FS, stream);
                        if (wrote) told();
                        return result;
                    };
                    m.FS.rename = (from, to) => {
                        const result = rename.call(m.FS, from, to);
                        told();
                        return result;
                    };
                }
            },
        ],
        onExit: (status) => {
            live = false;
            resolveEnded(status);
        },
        inkDraw(rgba, width, height) {
            if (!live || width !== WIDTH || height !== HEIGHT) return;
            image.data.set(rgba);
            context.putImageData(image, 0, 0);
        },
        inkRetrace: (ms, shown) => onRetrace && onRetrace(ms, shown),
        inkReached: (sample) => onReached && onReached(sample),
        inkFullscreen: () => onFullscreen && onFullscreen(),
    });
    if (beforeMain) beforeMain(module);

    // argv in the module's memory: the program's name, then the arguments.
    const words = [program, ...args];
    const argv = module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => {
        const size = module.lengthBytesUTF8(word) + 1;
        const text = module._malloc(size);
        module.stringToUTF8(word, text, size);
        module.HEAP32[(argv >> 2) + i] = text;
    });
    module.HEAP32[(argv >> 2) + words.length] = 0;

    // The one call through ccall, asynchronous: the program sleeps in it. Every other call into
    // the module is a plain export call, since a second ccall made while main sleeps would take
    // over the promise that main's end resolves.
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
            resolveEnded(status);
        })
        .catch((e) => {
            if (e && e.name === "ExitStatus") {
                resolveEnded(e.status);
                return;
            }
            onOutput(`the program stopped: ${e && e.message ? e.message : e}`, true);
            resolveEnded(-1);
        });

    return {
        module,
        ended,
        close() {
            if (live) module._ink_close();
        },
        // Stops drawing: a newer run owns the screen now.
        detach() {
            live = false;
        },
    };
}

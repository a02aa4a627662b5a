// A recording as an animated GIF, made in the page by inkexport itself compiled to WebAssembly
// (its module is fetched when a GIF is first asked for): the same replay, frame sink and GIF
// writer as the native program, run from the same command line, so the bytes are the same.
// Videos run the same way (video-export.js).
import { fromCompiled, loadProgram, programFacts, writeArgv } from "./program-module.js";

// A Promise of inkexport's option table, as its module beside `base` gives it (read once):
// [{ name, value, use, page, help, label, kind, low, aboveLow, high, default, choices }] as
// apps/inkexport/options.h says, `page` the name of the page's option for it ("" for none).
export async function exportOptionTable(base = import.meta.url) {
    return (await programFacts("inkexport", base)).exportOptions;
}

// inkexport's arguments for the page's options (by the page names in `table`, as in
// { speed: 2, length: 15, frame: "9:16", crf: 30 }; any other key is not inkexport's): an option
// with a value is given it, one without is given when true; one left out is inkexport's default.
export function exportArgs(table, options = {}) {
    const args = [];
    for (const { name, value, page } of table) {
        const given = page ? options[page] : undefined;
        if (given === undefined || given === null) continue;
        if (value) args.push(name, String(given));
        else if (given) args.push(name);
    }
    return args;
}

// inkexport's status when it was cancelled (as for a signal): nothing was written.
const INTERRUPTED = 130;

// Runs inkexport in a module of its own on `bytes` with the page's `options`, into the file
// `output` of its file system (its ending says the format), and gives the module. `prepare(module)`
// is called before it runs. `onProgress`, `signal` and failures as for exportGif; `what` names
// the export in the AbortError's message ("GIF").
export async function runInkexport(bytes, options, output, settings = {}) {
    const { onProgress, signal, base, prepare, what = "export" } = settings;
    signal?.throwIfAborted();
    const [factory, wasmModule] = await loadProgram("inkexport", base ?? import.meta.url);
    signal?.throwIfAborted();
    let said = "";
    const module = await factory({
        noInitialRun: true,
        print: () => {},
        printErr: (line) => (said = line),
        instantiateWasm: fromCompiled(wasmModule),
        onExportProgress: (percent) => onProgress?.(percent / 100),
    });
    module.FS.mkdir("/export");
    module.FS.chdir("/export");
    module.FS.writeFile("in.pen", bytes);
    prepare?.(module);
    const cancel = () => module._inkexport_cancel();
    signal?.addEventListener("abort", cancel);
    let status;
    try {
        const args = exportArgs(await exportOptionTable(base ?? import.meta.url), options);
        status = await runMain(module, ["inkexport", ...args, "in.pen", output]);
    } finally {
        signal?.removeEventListener("abort", cancel);
    }
    if (status === INTERRUPTED && signal?.aborted) {
        throw new DOMException(`The ${what} was cancelled.`, "AbortError");
    }
    if (status !== 0)
        throw new Error(
            said.replace(/^inkexport: /, "") || `inkexport ended with status ${status}.`,
        );
    return module;
}

// A Promise of the GIF of `bytes` as a Blob. `onProgress(fraction)` is told how far it is
// (0 to 1); aborting `signal` ends the export at its next frame and rejects with an
// AbortError. Rejects with inkexport's own message when it fails.
export async function exportGif(bytes, options = {}, { onProgress, signal, base } = {}) {
    const module = await runInkexport(bytes, options, "out.gif", {
        onProgress,
        signal,
        base,
        what: "GIF",
    });
    return new Blob([module.FS.readFile("out.gif")], { type: "image/gif" });
}

// main(argc, argv) of `words`, asynchronous since the export yields to the page as it goes.
async function runMain(module, words) {
    const argv = writeArgv(module, words);
    try {
        return await module.ccall("main", "number", ["number", "number"], [words.length, argv], {
            async: true,
        });
    } catch (e) {
        if (e && e.name === "ExitStatus") return e.status;
        throw e;
    }
}

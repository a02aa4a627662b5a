// A recording as an animated GIF, made in the page by inkexport itself compiled to WebAssembly
// (its module is fetched when a GIF is first asked for): the same replay, frame sink and GIF
// writer as the native program, run from the same command line, so the bytes are the same.
// Videos run the same way (video-export.js).
import { programFacts } from "./program-module.js";
import { ProgramRun } from "./program-run.js";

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

// Runs inkexport on `bytes` with the page's `options`, into the file `output` of its working
// directory (its ending says the format), and gives its file system. `module` is what the
// module is given besides (ProgramRun's settings). `onProgress`, `signal` and failures as for
// exportGif; `what` names the export in the AbortError's message ("GIF").
export async function runInkexport(bytes, options, output, settings = {}) {
    const { onProgress, signal, base = import.meta.url, module = {}, what = "export" } = settings;
    signal?.throwIfAborted();
    const args = exportArgs(await exportOptionTable(base), options);
    signal?.throwIfAborted();
    let said = "";
    const run = new ProgramRun({
        program: "inkexport",
        base,
        args: [...args, "in.pen", output],
        files: { "in.pen": bytes },
        settings: { ...module, onExportProgress: (percent) => onProgress?.(percent / 100) },
        onOutput: (line, isError) => isError && (said = line),
    });
    // Cancelled as it starts, it never runs; as it runs, it ends at its next frame.
    const cancel = () => run.dispose();
    signal?.addEventListener("abort", cancel);
    let status;
    try {
        await run.started.catch((e) => {
            if (!signal?.aborted) throw e;
        });
        status = await run.ended;
    } finally {
        signal?.removeEventListener("abort", cancel);
    }
    if (signal?.aborted && (status === INTERRUPTED || status === null)) {
        throw new DOMException(`The ${what} was cancelled.`, "AbortError");
    }
    if (status !== 0)
        throw new Error(
            said.replace(/^inkexport: /, "") || `inkexport ended with status ${status}.`,
        );
    return run.files;
}

// A Promise of the GIF of `bytes` as a Blob. `onProgress(fraction)` is told how far it is
// (0 to 1); aborting `signal` ends the export at its next frame and rejects with an
// AbortError. Rejects with inkexport's own message when it fails.
export async function exportGif(bytes, options = {}, { onProgress, signal, base } = {}) {
    const files = await runInkexport(bytes, options, "out.gif", {
        onProgress,
        signal,
        base,
        what: "GIF",
    });
    return new Blob([files.readFile("out.gif")], { type: "image/gif" });
}

// "Download GIF", "Download MP4" and "Download WebM" for a recording, in the player's bar and in
// the maker's list: the file is made in the page, its progress shown in a bar beside a button
// that cancels it, then downloaded. A cancelled export is no download.
import { exportSettings } from "./export-settings.js";

// What each kind of export is called and how its file ends.
export const EXPORT_KINDS = {
    gif: { name: "GIF", ending: ".gif" },
    mp4: { name: "MP4", ending: ".mp4" },
    webm: { name: "WebM", ending: ".webm" },
};

// The button of `kind` (a key of EXPORT_KINDS) and its progress, in one element, whose classes
// are `export` and `KIND-export`, its parts' `KIND-download`, `KIND-progress` and
// `KIND-cancel`. `make(onProgress, signal)` gives a Promise of the file's Blob; `name()` the
// recording's name (the file is called after it, null: none); `say(text)` tells of a failure.
export function exportButton(kind, make, name, say) {
    const { name: shown, ending } = EXPORT_KINDS[kind];
    const box = document.createElement("span");
    box.className = `export ${kind}-export`;
    const start = document.createElement("button");
    start.type = "button";
    start.className = `${kind}-download`;
    start.textContent = `Download ${shown}`;
    const progress = document.createElement("progress");
    progress.className = `export-progress ${kind}-progress`;
    progress.max = 1;
    progress.value = 0;
    const cancel = document.createElement("button");
    cancel.type = "button";
    cancel.className = `${kind}-cancel`;
    cancel.textContent = `Cancel ${shown}`;
    const making = (on) => {
        start.hidden = on;
        progress.hidden = !on;
        cancel.hidden = !on;
    };
    making(false);
    start.addEventListener("click", async () => {
        const of = name() || "the recording";
        progress.setAttribute("aria-label", `The ${shown} of ${of}`);
        progress.value = 0;
        const controller = new AbortController();
        const stop = () => controller.abort();
        cancel.addEventListener("click", stop);
        making(true);
        cancel.focus();
        try {
            const file = await make((fraction) => (progress.value = fraction), controller.signal);
            // The download's code is fetched with the first file made, as the file's own is.
            const { download } = await import("./storage.js");
            download(`${(name() || "recording").replace(/\.pen$/i, "")}${ending}`, file);
        } catch (e) {
            if (e?.name !== "AbortError") {
                say(`The ${shown} of ${of} cannot be made: ${e.message || e}`);
            }
        } finally {
            cancel.removeEventListener("click", stop);
            making(false);
            start.focus();
        }
    });
    box.append(start, progress, cancel);
    return box;
}

// The export settings (export-settings.js), then the buttons of every kind, GIF first, each
// made with the settings chosen: `make(kind, options, onProgress, signal)` gives the file's
// Blob, `options` the page's options ({ length: "15", frame: "9:16" }). `base` is where
// inkexport's module is.
export function exportButtons(make, name, say, base) {
    const settings = exportSettings(base);
    return [
        settings.element,
        ...Object.keys(EXPORT_KINDS).map((kind) =>
            exportButton(
                kind,
                async (onProgress, signal) =>
                    make(kind, await settings.options(), onProgress, signal),
                name,
                say,
            ),
        ),
    ];
}

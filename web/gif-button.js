// "Download GIF" for a recording, in the player's bar and in the maker's list: the GIF is made
// in the page, its progress shown in a bar beside a button that cancels it, then downloaded.
// A cancelled GIF is no download.
import { download } from "./storage.js";

// The button and its progress, in one element. `make(onProgress, signal)` gives a Promise of
// the GIF's Blob; `name()` the recording's name (the GIF is called after it, null: none);
// `say(text)` tells of a failure.
export function gifButton(make, name, say) {
    const box = document.createElement("span");
    box.className = "gif-export";
    const start = document.createElement("button");
    start.type = "button";
    start.className = "gif-download";
    start.textContent = "Download GIF";
    const progress = document.createElement("progress");
    progress.className = "gif-progress";
    progress.max = 1;
    progress.value = 0;
    const cancel = document.createElement("button");
    cancel.type = "button";
    cancel.className = "gif-cancel";
    cancel.textContent = "Cancel GIF";
    const making = (on) => {
        start.hidden = on;
        progress.hidden = !on;
        cancel.hidden = !on;
    };
    making(false);
    start.addEventListener("click", async () => {
        const of = name() || "the recording";
        progress.setAttribute("aria-label", `The GIF of ${of}`);
        progress.value = 0;
        const controller = new AbortController();
        const stop = () => controller.abort();
        cancel.addEventListener("click", stop);
        making(true);
        cancel.focus();
        try {
            const gif = await make((fraction) => (progress.value = fraction), controller.signal);
            download(`${(name() || "recording").replace(/\.pen$/i, "")}.gif`, gif);
        } catch (e) {
            if (e?.name !== "AbortError") say(`The GIF of ${of} cannot be made: ${e.message || e}`);
        } finally {
            cancel.removeEventListener("click", stop);
            making(false);
            start.focus();
        }
    });
    box.append(start, progress, cancel);
    return box;
}

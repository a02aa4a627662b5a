// The maker's page: inkcraft on a canvas, and the recordings it keeps in the browser.
import { InkPlayer } from "./ink-player.js";
import { programFacts } from "./program-module.js";
import { ProgramRun, toggleFullscreen } from "./program-run.js";
import { exportGif } from "./gif-export.js";
import { exportVideo } from "./video-export.js";
import { exportButtons } from "./export-button.js";
import { askBeforeLeaving } from "./offline.js";
import { shareButtons } from "./share-buttons.js";
import { typeThrough } from "./type-field.js";
import {
    deleteRecording,
    download,
    getRecording,
    listRecordings,
    putRecording,
    storageProblem,
} from "./storage.js";

const screenBox = document.getElementById("screen");
const statusLine = document.getElementById("status");
const restartButton = document.getElementById("restart");
const list = document.getElementById("recordings");
const picker = document.getElementById("picker");
const messages = document.getElementById("messages");
const typing = document.getElementById("typing");
const typeField = document.getElementById("type-field");
const endSave = document.getElementById("end-save");
const clearButton = document.getElementById("clear");
const listPlayer = document.getElementById("list-player");

// The screen for assistive technology: what it is, and the keys the page tells of.
const SCREEN = { label: "inkcraft's screen", describedBy: "screen-keys" };

let run = null; // the run of inkcraft on the page
// The run whose working directory the page keeps in storage: the running one, until its last
// files are kept.
let watched = null;
// What the running program's working directory held when last looked at: name → "size:mtime".
let seen = new Map();
const stampOf = (stat) => `${stat.size}:${stat.mtime.getTime()}`;

// The maker takes samples now (its module's ink_recording): false before it runs and after.
function recording(run) {
    return Boolean(run?.running && run.module._ink_recording() === 1);
}

function say(text, kind = "info") {
    const p = document.createElement("p");
    p.className = kind;
    p.textContent = text;
    show(p);
}

function show(message) {
    messages.prepend(message);
    while (messages.children.length > 6) messages.lastChild.remove();
}

// A recording that could not be kept: said, and offered as a download.
function offerDownload(name, bytes, why) {
    const p = document.createElement("p");
    p.className = "error";
    p.textContent = `${name} could not be kept in the browser (${why}). `;
    const a = document.createElement("button");
    a.textContent = `Download ${name}`;
    a.addEventListener("click", () => download(name, bytes));
    p.append(a);
    messages.prepend(p);
}

async function showList() {
    let recordings;
    try {
        recordings = await listRecordings();
    } catch (e) {
        list.replaceChildren();
        say(`The recordings cannot be listed: ${storageProblem(e)}.`, "error");
        return [];
    }
    const facts = await programFacts("inkcraft").catch(() => null);
    list.replaceChildren(
        ...recordings.map(({ name, bytes, saved }) => {
            const li = document.createElement("li");
            li.dataset.name = name;
            const label = document.createElement("span");
            label.className = "name";
            label.textContent = name;
            const size = document.createElement("span");
            size.className = "size";
            if (facts) {
                const samples = facts.samples(bytes);
                const seconds = (samples / facts.retraceHz).toFixed(1);
                size.textContent = `${samples} samples · ${seconds} s`;
            }
            const when = document.createElement("time");
            when.className = "saved";
            if (Number.isFinite(saved)) {
                const date = new Date(saved);
                when.dateTime = date.toISOString();
                when.textContent = date.toLocaleString(undefined, {
                    dateStyle: "medium",
                    timeStyle: "short",
                });
            }
            const play = document.createElement("button");
            play.textContent = "Play";
            play.className = "play primary";
            play.setAttribute("aria-label", `Play ${name}`);
            play.addEventListener("click", () => playInList(name, bytes));
            const get = document.createElement("button");
            get.textContent = "Download";
            get.className = "download";
            get.setAttribute("aria-label", `Download ${name}`);
            get.addEventListener("click", () => download(name, bytes));
            const remove = document.createElement("button");
            remove.textContent = "Delete";
            remove.className = "delete";
            remove.setAttribute("aria-label", `Delete ${name}`);
            remove.addEventListener("click", () => remove_(name));
            const share = shareButtons(() => ({ bytes, name }));
            // Named, as the list's other buttons are, with the recording they act on.
            for (const b of share) b.setAttribute("aria-label", `${b.textContent} of ${name}`);
            const exports = exportButtons(
                (kind, options, onProgress, signal) =>
                    kind === "gif"
                        ? exportGif(bytes, options, { onProgress, signal })
                        : exportVideo(bytes, { ...options, format: kind }, { onProgress, signal }),
                () => name,
                (text) => say(`${text}.`, "error"),
            );
            for (const b of exports.flatMap((e) => [...e.querySelectorAll("button, summary")])) {
                b.setAttribute("aria-label", `${b.textContent} of ${name}`);
            }
            // Its actions in groups: Play, the files made of it, its links, and Delete.
            const group = (...buttons) => {
                const g = document.createElement("span");
                g.className = "group";
                g.append(...buttons);
                return g;
            };
            const actions = document.createElement("div");
            actions.className = "actions";
            actions.append(group(play), group(get, ...exports), group(...share), remove);
            li.append(label, size, when, actions);
            return li;
        }),
    );
    if (recordings.length === 0) {
        const li = document.createElement("li");
        li.className = "empty";
        li.textContent = "No recordings yet: make one, or add a .pen file.";
        list.append(li);
    }
    return recordings;
}

// The recording the last change replaced or deleted, which its notice's Undo puts back: kept
// until the next change.
let undoable = null; // { record, notice }

function forgetUndo() {
    if (undoable) undoable.notice.querySelector("button.undo")?.remove();
    undoable = null;
}

// Says `text` with an Undo that puts `record` back (null: the change replaced nothing).
function sayUndoable(text, record) {
    forgetUndo();
    const p = document.createElement("p");
    p.className = "info";
    p.textContent = `${text} `;
    if (record) {
        const undo = document.createElement("button");
        undo.type = "button";
        undo.className = "undo";
        undo.textContent = "Undo";
        undo.setAttribute("aria-label", `Undo: put ${record.name} back as it was`);
        undo.addEventListener("click", () => putBack(record));
        p.append(undo);
        undoable = { record, notice: p };
    }
    show(p);
}

async function putBack(record) {
    forgetUndo();
    const { name, bytes, saved } = record;
    try {
        await putRecording(name, bytes, saved ?? null);
    } catch (e) {
        offerDownload(name, bytes, storageProblem(e));
        return;
    }
    if (watched) {
        watched.files.writeFile(`/rec/${name}`, bytes);
        seen.set(name, stampOf(watched.files.stat(`/rec/${name}`)));
    }
    say(`${name} is back as it was.`);
    showList();
}

// What storage holds as `name` before a change (undefined: nothing, or it cannot be read).
function before(name) {
    return getRecording(name).catch(() => undefined);
}

// The recording played from the list, in a player under it.
let listed = null;
let listedName = null;
function playInList(name, bytes) {
    if (listed) listed.destroy();
    listedName = name;
    listPlayer.hidden = false;
    listed = InkPlayer.create(bytes, listPlayer.querySelector(".ink-player-box"), {
        autoplay: true,
    });
    listPlayer.querySelector("h3").textContent = `Playing ${name}`;
    listPlayer.scrollIntoView({ block: "nearest" });
}

async function remove_(name) {
    try {
        const old = await before(name);
        await deleteRecording(name);
        if (watched) {
            try {
                watched.files.unlink(`/rec/${name}`);
            } catch {
                // not in the program's folder
            }
            seen.delete(name);
        }
        // A deleted recording is not played on under its name.
        if (listed && listedName === name) {
            listed.destroy();
            listed = listedName = null;
            listPlayer.hidden = true;
        }
        sayUndoable(`${name} deleted.`, old);
    } catch (e) {
        say(`${name} could not be deleted: ${storageProblem(e)}.`, "error");
    }
    showList();
}

// Files the program wrote since the last look are kept in the browser's storage. The page is
// told of every save; a look every half second catches anything else.
let writes = 0; // storage writes under way
askBeforeLeaving(() => {
    if (writes > 0) return "A recording is still being stored in this browser.";
    if (recording(run)) return "A drawing is being recorded: it is lost if the page goes now.";
    return null;
});

async function keepNewFiles() {
    if (!watched) return;
    const FS = watched.files;
    let names;
    try {
        names = FS.readdir("/rec").filter((n) => n !== "." && n !== "..");
    } catch {
        return;
    }
    const changed = [];
    for (const name of names) {
        const stat = FS.stat(`/rec/${name}`);
        if (!FS.isFile(stat.mode)) continue;
        const stamp = stampOf(stat);
        if (seen.get(name) !== stamp) {
            seen.set(name, stamp);
            changed.push(name);
        }
    }
    for (const name of changed) {
        const path = `/rec/${name}`;
        let bytes;
        try {
            bytes = FS.readFile(path);
        } catch (e) {
            say(`${name} cannot be read from the program's folder: ${e.message || e}.`, "error");
            continue;
        }
        writes++;
        try {
            const old = await before(name);
            await putRecording(name, bytes);
            if (old)
                sayUndoable(`${name} is kept in this browser, in place of the one before.`, old);
            else sayUndoable(`${name} is kept in this browser.`, null);
        } catch (e) {
            offerDownload(name, bytes, storageProblem(e));
        } finally {
            writes--;
        }
    }
    if (changed.length) showList();
}

function keepNow() {
    return keepNewFiles().catch((e) =>
        say(`The recordings cannot be kept: ${e.message || e}.`, "error"),
    );
}

async function start() {
    // The screen takes the keyboard when the person asked for it, never on its own at load.
    const asked =
        document.activeElement === restartButton || screenBox.contains(document.activeElement);
    restartButton.hidden = true;
    statusLine.textContent = "Starting inkcraft…";
    let recordings = [];
    try {
        recordings = await listRecordings();
    } catch (e) {
        say(`The browser's storage cannot be read: ${storageProblem(e)}.`, "error");
    }
    const files = Object.fromEntries(recordings.map((r) => [r.name, r.bytes]));
    if (run) run.dispose();
    run = null;
    try {
        const facts = await programFacts("inkcraft");
        run = new ProgramRun({
            program: "inkcraft",
            container: screenBox,
            picture: facts.picture,
            screen: SCREEN,
            files,
            onOutput: (line, isError) => say(line, isError ? "error" : "info"),
            onFullscreen: () => toggleFullscreen(screenBox),
            onFileWritten: keepNow,
        });
        await run.started;
    } catch (e) {
        statusLine.textContent = `inkcraft cannot start: ${e.message || e}`;
        restartButton.hidden = false;
        return;
    }
    const canvas = run.canvas;
    watched = run;
    seen = new Map();
    for (const name of Object.keys(files)) {
        seen.set(name, stampOf(run.files.stat(`/rec/${name}`)));
    }
    statusLine.textContent =
        "inkcraft is running. Click the screen, or Tab to it, to use the keyboard there.";
    if (asked) canvas.focus();
    const status = await run.ended;
    await keepNow();
    watched = null;
    statusLine.textContent =
        status === 0 ? "inkcraft has ended." : `inkcraft has ended (status ${status}).`;
    restartButton.hidden = false;
    restartButton.focus();
}

// A .pen file from the picker or dropped on the page, or an export that carries one (a GIF, a
// PNG, an MP4, a WebM): checked, then kept and put where the maker's "view" finds it by name,
// an export's recording under the export's name ending in .pen.
async function addFiles(fileList) {
    for (const file of fileList) {
        const given = new Uint8Array(await file.arrayBuffer());
        const check = await programFacts("inkcraft");
        const bytes = check.recordingIn(given);
        const asked = bytes === given ? file.name : file.name.replace(/(\.[^.]*)?$/, ".pen");
        const { problem, notice } = await checkUpload(asked, given);
        if (problem) {
            say(`${file.name} was not added: ${problem}.`, "error");
            continue;
        }
        if (notice) say(`${file.name} ${notice}.`);
        let old, name;
        try {
            // Kept as the maker saves: over the recording of that name whatever its case.
            name = await keptName(asked);
            if (!name) {
                say(
                    `${file.name} was not added: several recordings have that name in other cases; delete all but one, or rename the file.`,
                    "error",
                );
                continue;
            }
            old = await before(name);
            await putRecording(name, bytes);
        } catch (e) {
            say(`${file.name} was not added: ${storageProblem(e)}.`, "error");
            continue;
        }
        if (watched) {
            watched.files.writeFile(`/rec/${name}`, bytes);
            seen.set(name, stampOf(watched.files.stat(`/rec/${name}`)));
        }
        const as = name === file.name ? "" : ` as ${name}`;
        const added = `${file.name} added${as}: choose "view a pen animation" (2) in the menu and type its name`;
        sayUndoable(old ? `${added}; it replaced the one before.` : `${added}.`, old);
    }
    showList();
}

// The name a file added as `name` is kept under, among those kept in the browser and in the
// program's folder: null when several differ from it only in case.
async function keptName(name) {
    const names = new Set((await listRecordings()).map((r) => r.name));
    if (watched) {
        for (const n of watched.files.readdir("/rec")) if (n !== "." && n !== "..") names.add(n);
    }
    return (await programFacts("inkcraft")).savingName(name, [...names]);
}

// The checks live in the WebAssembly, with the program's own reader of recordings.
async function checkUpload(name, bytes) {
    const check = await programFacts("inkcraft");
    if (!check.nameOk(name)) {
        return {
            problem:
                "a recording's name is 1 to 12 letters, digits, '.', '_' or '-', as the maker's prompt takes it",
        };
    }
    return { problem: check.recordingProblem(bytes), notice: check.recordingNotice(bytes) };
}

document.getElementById("add").addEventListener("click", () => picker.click());
picker.addEventListener("change", () => {
    addFiles(picker.files).finally(() => (picker.value = ""));
});
document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer && e.dataTransfer.files.length) addFiles(e.dataTransfer.files);
});
restartButton.addEventListener("click", start);

// For a screen without a keyboard or a mouse (a phone): the field typed on the machine's
// keyboard; "q" and the right button from buttons shown while the maker records.
typeThrough(typing, typeField, () => run);
endSave.addEventListener("click", () => run?.type("q"));
// The maker clears once for each press of the right button; it looks at the button between
// samples, so the press lasts a moment.
const CLEAR_HOLD_MS = 120;
clearButton.addEventListener("click", () => {
    const held = run;
    held?.button(1, true);
    setTimeout(() => held?.button(1, false), CLEAR_HOLD_MS);
});
function showButtons() {
    typing.hidden = !(run && run.running);
    endSave.hidden = clearButton.hidden = !recording(run);
}
setInterval(showButtons, 200);
document.getElementById("fullscreen").addEventListener("click", () => toggleFullscreen(screenBox));
setInterval(keepNow, 500);

showList();
start();

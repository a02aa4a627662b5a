// The maker's page: inkcraft on a canvas, and the recordings it keeps in the browser.
import { InkPlayer } from "./ink-player.js";
import { programFacts } from "./program-module.js";
import { ProgramRun, WORKING_DIRECTORY, toggleFullscreen } from "./program-run.js";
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

// The screen for assistive technology: what it is, and the keys the page tells of.
const SCREEN = { label: "inkcraft's screen", describedBy: "screen-keys" };

// The maker clears once for each press of the right button; it looks at the button between
// samples, so the press lasts a moment.
const CLEAR_HOLD_MS = 120;

// How often the page looks at the program's folder for files a save did not tell of, and at
// which buttons the program's state asks for.
const LOOK_EVERY_MS = 500;
const BUTTONS_EVERY_MS = 200;

const stampOf = (stat) => `${stat.size}:${stat.mtime.getTime()}`;

// Where `name` of the program's folder is in its file system.
const inFolder = (name) => `${WORKING_DIRECTORY}/${name}`;

// The maker takes samples now (its module's ink_recording): false before it runs and after.
function recording(run) {
    return Boolean(run?.running && run.module._ink_recording() === 1);
}

// Why `e` happened, in words.
const why = (e) => e?.message || String(e);

// Whether two recordings' bytes (Uint8Array) are the same.
function sameBytes(a, b) {
    return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

class MakerPage {
    // `page`: the document, whose elements it finds by their ids.
    constructor(page) {
        const $ = (id) => page.getElementById(id);
        this.screenBox = $("screen");
        this.statusLine = $("status");
        this.restartButton = $("restart");
        this.list = $("recordings");
        this.picker = $("picker");
        this.messages = $("messages");
        this.typing = $("typing");
        this.endSave = $("end-save");
        this.clearButton = $("clear");
        this.listPlayer = $("list-player");
        this.run = null; // the run of inkcraft on the page
        // The run whose working directory the page keeps in storage: the running one, until
        // its last files are kept.
        this.watched = null;
        // What the watched run's working directory held when last looked at: name →
        // "size:mtime".
        this.seen = new Map();
        // The recording the last change replaced or deleted, which its notice's Undo puts
        // back: kept until the next change ({ record, notice }).
        this.undoable = null;
        this.listed = null; // the player of the recording played from the list
        this.listedName = null;
        this.writes = 0; // storage writes under way
        // Each listed recording's row: name → { bytes, saved, li }, kept through the list's
        // redraws while the recording is the same, with what was chosen or runs in it (its
        // export settings, an export under way).
        this.rows = new Map();

        askBeforeLeaving(() => {
            if (this.writes > 0) return "A recording is still being stored in this browser.";
            if (recording(this.run)) {
                return "A drawing is being recorded: it is lost if the page goes now.";
            }
            return null;
        });
        $("add").addEventListener("click", () => this.picker.click());
        this.picker.addEventListener("change", () => {
            this.addFiles(this.picker.files).finally(() => (this.picker.value = ""));
        });
        page.addEventListener("dragover", (e) => {
            e.preventDefault();
            page.body.classList.add("dropping");
        });
        page.addEventListener("dragleave", () => page.body.classList.remove("dropping"));
        page.addEventListener("drop", (e) => {
            e.preventDefault();
            page.body.classList.remove("dropping");
            if (e.dataTransfer && e.dataTransfer.files.length) this.addFiles(e.dataTransfer.files);
        });
        this.restartButton.addEventListener("click", () => this.start());
        // For a screen without a keyboard or a mouse (a phone): the field typed on the
        // machine's keyboard; "q" and the right button from buttons shown while the maker
        // records.
        typeThrough(this.typing, $("type-field"), () => this.run);
        this.endSave.addEventListener("click", () => this.run?.type("q"));
        this.clearButton.addEventListener("click", () => {
            const held = this.run;
            held?.button(1, true);
            setTimeout(() => held?.button(1, false), CLEAR_HOLD_MS);
        });
        $("fullscreen").addEventListener("click", () => toggleFullscreen(this.screenBox));
        setInterval(() => this.showButtons(), BUTTONS_EVERY_MS);
        // Files the program wrote since the last look are kept in the browser's storage. The
        // page is told of every save; a look now and then catches anything else.
        setInterval(() => this.keepNow(), LOOK_EVERY_MS);
    }

    say(text, kind = "info") {
        const p = document.createElement("p");
        p.className = kind;
        p.textContent = text;
        this.show(p);
    }

    show(message) {
        this.messages.prepend(message);
        while (this.messages.children.length > 6) this.messages.lastChild.remove();
    }

    // A recording that could not be kept: said, and offered as a download.
    offerDownload(name, bytes, problem) {
        const p = document.createElement("p");
        p.className = "error";
        p.textContent = `${name} could not be kept in the browser (${problem}). `;
        const a = document.createElement("button");
        a.textContent = `Download ${name}`;
        a.addEventListener("click", () => download(name, bytes));
        p.append(a);
        this.messages.prepend(p);
    }

    // The list of recordings kept, shown afresh; a failure is said, never thrown.
    showList() {
        return this.listKept().catch((e) => {
            this.say(`The recordings cannot be shown: ${why(e)}.`, "error");
            return [];
        });
    }

    async listKept() {
        let recordings;
        try {
            recordings = await listRecordings();
        } catch (e) {
            this.rows = new Map();
            this.list.replaceChildren();
            this.say(`The recordings cannot be listed: ${storageProblem(e)}.`, "error");
            return [];
        }
        const facts = await programFacts("inkcraft").catch(() => null);
        const rows = new Map();
        for (const r of recordings) {
            const kept = this.rows.get(r.name);
            const same = kept && kept.saved === r.saved && sameBytes(kept.bytes, r.bytes);
            rows.set(r.name, {
                bytes: r.bytes,
                saved: r.saved,
                li: same ? kept.li : this.listItem(r, facts),
            });
        }
        this.rows = rows;
        this.list.replaceChildren(...[...rows.values()].map((row) => row.li));
        if (recordings.length === 0) {
            const li = document.createElement("li");
            li.className = "empty";
            li.textContent = "No recordings yet: make one, or add a .pen file.";
            this.list.append(li);
        }
        return recordings;
    }

    listItem({ name, bytes, saved }, facts) {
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
        play.addEventListener("click", () => this.playInList(name, bytes));
        const get = document.createElement("button");
        get.textContent = "Download";
        get.className = "download";
        get.setAttribute("aria-label", `Download ${name}`);
        get.addEventListener("click", () => download(name, bytes));
        const remove = document.createElement("button");
        remove.textContent = "Delete";
        remove.className = "delete";
        remove.setAttribute("aria-label", `Delete ${name}`);
        remove.addEventListener("click", () => this.remove(name));
        const share = shareButtons(() => ({ bytes, name }));
        // Named, as the list's other buttons are, with the recording they act on.
        for (const b of share) b.setAttribute("aria-label", `${b.textContent} of ${name}`);
        const exports = exportButtons(
            (kind, options, onProgress, signal) =>
                kind === "gif"
                    ? exportGif(bytes, options, { onProgress, signal })
                    : exportVideo(bytes, { ...options, format: kind }, { onProgress, signal }),
            () => name,
            (text) => this.say(`${text}.`, "error"),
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
    }

    forgetUndo() {
        if (this.undoable) this.undoable.notice.querySelector("button.undo")?.remove();
        this.undoable = null;
    }

    // Says `text` with an Undo that puts `record` back (null: the change replaced nothing).
    sayUndoable(text, record) {
        this.forgetUndo();
        const p = document.createElement("p");
        p.className = "info";
        p.textContent = `${text} `;
        if (record) {
            const undo = document.createElement("button");
            undo.type = "button";
            undo.className = "undo";
            undo.textContent = "Undo";
            undo.setAttribute("aria-label", `Undo: put ${record.name} back as it was`);
            undo.addEventListener("click", () =>
                this.putBack(record).catch((e) =>
                    this.say(`${record.name} cannot be put back: ${why(e)}.`, "error"),
                ),
            );
            p.append(undo);
            this.undoable = { record, notice: p };
        }
        this.show(p);
    }

    async putBack(record) {
        this.forgetUndo();
        const { name, bytes, saved } = record;
        try {
            await putRecording(name, bytes, saved ?? null);
        } catch (e) {
            this.offerDownload(name, bytes, storageProblem(e));
            return;
        }
        this.putInFolder(name, bytes);
        this.say(`${name} is back as it was.`);
        this.showList();
    }

    // `bytes` as `name` in the watched run's folder, where the maker's "view" finds them.
    putInFolder(name, bytes) {
        if (!this.watched) return;
        this.watched.files.writeFile(inFolder(name), bytes);
        this.seen.set(name, stampOf(this.watched.files.stat(inFolder(name))));
    }

    // The recording played from the list, in a player under it.
    playInList(name, bytes) {
        if (this.listed) this.listed.destroy();
        this.listedName = name;
        this.listPlayer.hidden = false;
        this.listed = InkPlayer.create(bytes, this.listPlayer.querySelector(".ink-player-box"), {
            autoplay: true,
        });
        this.listPlayer.querySelector("h3").textContent = `Playing ${name}`;
        this.listPlayer.scrollIntoView({ block: "nearest" });
    }

    async remove(name) {
        try {
            const old = await before(name);
            await deleteRecording(name);
            if (this.watched) {
                try {
                    this.watched.files.unlink(inFolder(name));
                } catch {
                    // not in the program's folder
                }
                this.seen.delete(name);
            }
            // A deleted recording is not played on under its name.
            if (this.listed && this.listedName === name) {
                this.listed.destroy();
                this.listed = this.listedName = null;
                this.listPlayer.hidden = true;
            }
            this.sayUndoable(`${name} deleted.`, old);
        } catch (e) {
            this.say(`${name} could not be deleted: ${storageProblem(e)}.`, "error");
        }
        this.showList();
    }

    // Files the watched run wrote since the last look, kept in the browser's storage.
    async keepNewFiles() {
        if (!this.watched) return;
        const FS = this.watched.files;
        let names;
        try {
            names = FS.readdir(WORKING_DIRECTORY).filter((n) => n !== "." && n !== "..");
        } catch {
            return;
        }
        const changed = [];
        for (const name of names) {
            const stat = FS.stat(inFolder(name));
            if (!FS.isFile(stat.mode)) continue;
            const stamp = stampOf(stat);
            if (this.seen.get(name) !== stamp) {
                this.seen.set(name, stamp);
                changed.push(name);
            }
        }
        for (const name of changed) {
            let bytes;
            try {
                bytes = FS.readFile(inFolder(name));
            } catch (e) {
                this.say(`${name} cannot be read from the program's folder: ${why(e)}.`, "error");
                continue;
            }
            this.writes++;
            try {
                const old = await before(name);
                await putRecording(name, bytes);
                if (old) {
                    this.sayUndoable(
                        `${name} is kept in this browser, in place of the one before.`,
                        old,
                    );
                } else this.sayUndoable(`${name} is kept in this browser.`, null);
            } catch (e) {
                this.offerDownload(name, bytes, storageProblem(e));
            } finally {
                this.writes--;
            }
        }
        if (changed.length) this.showList();
    }

    keepNow() {
        return this.keepNewFiles().catch((e) =>
            this.say(`The recordings cannot be kept: ${why(e)}.`, "error"),
        );
    }

    // Starts inkcraft afresh with the recordings kept; settles once it has ended (or cannot
    // start), its failures said on the status line, never thrown.
    start() {
        return this.startInkcraft().catch((e) => this.cannotStart(e));
    }

    cannotStart(e) {
        this.statusLine.textContent = `inkcraft cannot start: ${why(e)}`;
        this.restartButton.hidden = false;
    }

    async startInkcraft() {
        // The screen takes the keyboard when the person asked for it, never on its own at load.
        const asked =
            document.activeElement === this.restartButton ||
            this.screenBox.contains(document.activeElement);
        this.restartButton.hidden = true;
        this.statusLine.textContent = "Starting inkcraft…";
        let recordings = [];
        try {
            recordings = await listRecordings();
        } catch (e) {
            this.say(`The browser's storage cannot be read: ${storageProblem(e)}.`, "error");
        }
        const files = Object.fromEntries(recordings.map((r) => [r.name, r.bytes]));
        this.run?.dispose();
        this.run = null;
        let run;
        try {
            const facts = await programFacts("inkcraft");
            run = new ProgramRun({
                program: "inkcraft",
                container: this.screenBox,
                picture: facts.picture,
                screen: SCREEN,
                files,
                onOutput: (line, isError) => this.say(line, isError ? "error" : "info"),
                onFullscreen: () => toggleFullscreen(this.screenBox),
                onFileWritten: () => this.keepNow(),
            });
            this.run = run;
            await run.started;
        } catch (e) {
            if (run && this.run !== run) return; // a later start took its place
            this.cannotStart(e);
            return;
        }
        this.watched = run;
        this.seen = new Map();
        for (const name of Object.keys(files)) {
            this.seen.set(name, stampOf(run.files.stat(inFolder(name))));
        }
        this.statusLine.textContent =
            "inkcraft is running. Click the screen, or Tab to it, to use the keyboard there.";
        if (asked) run.canvas.focus();
        const status = await run.ended;
        await this.keepNow();
        if (this.watched === run) this.watched = null;
        if (this.run !== run) return;
        this.statusLine.textContent =
            status === 0 ? "inkcraft has ended." : `inkcraft has ended (status ${status}).`;
        this.restartButton.hidden = false;
        this.restartButton.focus();
    }

    // A .pen file from the picker or dropped on the page, or an export that carries one (a
    // GIF, a PNG, an MP4, a WebM): checked, then kept and put where the maker's "view" finds
    // it by name, an export's recording under the export's name ending in .pen. A failure is
    // said, never thrown.
    addFiles(fileList) {
        return this.addEach([...fileList]).catch((e) => {
            this.say(`The files cannot be added: ${why(e)}.`, "error");
            this.showList();
        });
    }

    async addEach(files) {
        const check = await programFacts("inkcraft");
        for (const file of files) {
            const given = new Uint8Array(await file.arrayBuffer());
            const bytes = check.recordingIn(given);
            const asked = bytes === given ? file.name : file.name.replace(/(\.[^.]*)?$/, ".pen");
            const { problem, notice } = uploadCheck(check, asked, given);
            if (problem) {
                this.say(`${file.name} was not added: ${problem}.`, "error");
                continue;
            }
            if (notice) this.say(`${file.name} ${notice}.`);
            let old, name;
            try {
                // Kept as the maker saves: over the recording of that name whatever its case.
                name = await this.keptName(check, asked);
                if (!name) {
                    this.say(
                        `${file.name} was not added: several recordings have that name in other cases; delete all but one, or rename the file.`,
                        "error",
                    );
                    continue;
                }
                old = await before(name);
                await putRecording(name, bytes);
            } catch (e) {
                this.say(`${file.name} was not added: ${storageProblem(e)}.`, "error");
                continue;
            }
            this.putInFolder(name, bytes);
            const as = name === file.name ? "" : ` as ${name}`;
            const added = `${file.name} added${as}: choose "view a pen animation" (2) in the menu and type its name`;
            this.sayUndoable(old ? `${added}; it replaced the one before.` : `${added}.`, old);
        }
        this.showList();
    }

    // The name a file added as `name` is kept under, among those kept in the browser and in
    // the program's folder: null when several differ from it only in case.
    async keptName(check, name) {
        const names = new Set((await listRecordings()).map((r) => r.name));
        if (this.watched) {
            for (const n of this.watched.files.readdir(WORKING_DIRECTORY)) {
                if (n !== "." && n !== "..") names.add(n);
            }
        }
        return check.savingName(name, [...names]);
    }

    showButtons() {
        this.typing.hidden = !this.run?.running;
        this.endSave.hidden = this.clearButton.hidden = !recording(this.run);
    }
}

// What storage holds as `name` before a change (undefined: nothing, or it cannot be read).
function before(name) {
    return getRecording(name).catch(() => undefined);
}

// The checks live in the WebAssembly (`check`: inkcraft's facts), with the program's own
// reader of recordings.
function uploadCheck(check, name, bytes) {
    if (!check.nameOk(name)) {
        return {
            problem:
                "a recording's name is 1 to 12 letters, digits, '.', '_' or '-', as the maker's prompt takes it",
        };
    }
    return { problem: check.recordingProblem(bytes), notice: check.recordingNotice(bytes) };
}

const maker = new MakerPage(document);
maker.showList();
maker.start();

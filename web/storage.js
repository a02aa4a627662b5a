// Recordings kept in the browser's storage (IndexedDB): name → bytes. Every operation reports
// its failure, so that the page can say so and nothing is lost silently.

const DB_NAME = "inkcraft";
const STORE = "recordings";

function request(r) {
    return new Promise((resolve, reject) => {
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
    });
}

let opened = null;

function open() {
    if (!opened) {
        opened = new Promise((resolve, reject) => {
            if (!globalThis.indexedDB) {
                reject(new Error("this browser keeps no storage for the page"));
                return;
            }
            const r = indexedDB.open(DB_NAME, 1);
            r.onupgradeneeded = () => r.result.createObjectStore(STORE, { keyPath: "name" });
            r.onsuccess = () => resolve(r.result);
            r.onerror = () => reject(r.error);
            r.onblocked = () => reject(new Error("the page's storage is held by another tab"));
        });
        opened.catch(() => (opened = null));
    }
    return opened;
}

async function transaction(mode, work) {
    const db = await open();
    return new Promise((resolve, reject) => {
        let result;
        let t;
        try {
            t = db.transaction(STORE, mode);
            result = work(t.objectStore(STORE));
        } catch (e) {
            reject(e);
            return;
        }
        t.oncomplete = () => resolve(result);
        t.onerror = () => reject(t.error);
        t.onabort = () => reject(t.error || new Error("the write was not completed"));
    });
}

// Every recording: [{ name, bytes, saved }], sorted by name.
export async function listRecordings() {
    const db = await open();
    const all = await request(db.transaction(STORE).objectStore(STORE).getAll());
    return all.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

// The recording named `name` ({ name, bytes, saved }), or undefined.
export async function getRecording(name) {
    const db = await open();
    return request(db.transaction(STORE).objectStore(STORE).get(name));
}

// Keeps `bytes` as `name`, saved now or at `saved` (a time in ms, as Date.now() gives it); a
// record from before the page kept the time has none.
export function putRecording(name, bytes, saved = Date.now()) {
    const record = { name, bytes: new Uint8Array(bytes) };
    if (saved !== undefined && saved !== null) record.saved = saved;
    return transaction("readwrite", (store) => store.put(record));
}

export function deleteRecording(name) {
    return transaction("readwrite", (store) => store.delete(name));
}

// Why a storage error happened, in words a person understands.
export function storageProblem(error) {
    const name = error && error.name;
    if (name === "QuotaExceededError") return "the browser's storage for this page is full";
    return (error && error.message) || String(error);
}

// Offers `bytes` as a file download named `name`.
export function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A program's WebAssembly module (inkcraft's, inkshow's or any other program's on the library)
// in the page: fetched and compiled once, instantiated for every run, and one instance that
// runs no program, which answers what the page asks besides running it: the facts the page
// must not state itself (the picture's size, the retrace rate, the recording's layout) and the
// checks of outside bytes and names.

const factories = new Map();
const compiled = new Map();

function moduleUrl(program, base) {
    return new URL(`${program}.js`, base).href;
}

// [the module's factory, the compiled WebAssembly] of `program`, from beside `base`.
function loadProgram(program, base) {
    const key = moduleUrl(program, base);
    if (!factories.has(key)) {
        factories.set(
            key,
            forgetFailure(factories, key, () => import(key).then((m) => m.default)),
        );
    }
    if (!compiled.has(key)) {
        const wasmUrl = new URL(`${program}.wasm`, base).href;
        compiled.set(
            key,
            forgetFailure(compiled, key, () =>
                fetch(wasmUrl).then((response) => {
                    if (!response.ok) {
                        throw new Error(`cannot load ${wasmUrl}: ${response.status}`);
                    }
                    return WebAssembly.compileStreaming(response);
                }),
            ),
        );
    }
    return Promise.all([factories.get(key), compiled.get(key)]);
}

// `load()`, kept in `cache` under `key` only while it has not failed: a load that failed is
// tried again when asked again (the network back, the file put in place).
function forgetFailure(cache, key, load) {
    const loading = load();
    loading.catch(() => {
        if (cache.get(key) === loading) cache.delete(key);
    });
    return loading;
}

// A new instance of `program`'s module from beside `base`, the module compiled once for the
// page: `settings` are the module's (its hooks, its preRun), and it runs nothing of its own.
export async function instantiate(program, base, settings = {}) {
    const [factory, wasmModule] = await loadProgram(program, base);
    // The factory's promise never settles when the instance cannot be made (no memory for it):
    // that failure is the answer then.
    let refused;
    const failure = new Promise((_, reject) => {
        refused = reject;
    });
    const made = factory({
        noInitialRun: true,
        print: () => {},
        printErr: () => {},
        ...settings,
        instantiateWasm: (imports, receive) => {
            WebAssembly.instantiate(wasmModule, imports).then(
                (instance) => receive(instance, wasmModule),
                refused,
            );
            return {};
        },
    });
    return Promise.race([made, failure]);
}

// What `program`'s module answers without running the program, read once per page.
const answers = new Map();
export function programFacts(program, base = import.meta.url) {
    const key = moduleUrl(program, base);
    if (!answers.has(key)) {
        answers.set(
            key,
            forgetFailure(answers, key, () => instantiate(program, base).then(factsOf)),
        );
    }
    return answers.get(key);
}

function factsOf(m) {
    const optional = (name) => (m[name] ? m[name]() : null);
    const facts = {
        picture: { width: m._ink_picture_width(), height: m._ink_picture_height() },
        retraceHz: m._ink_retrace_hz(),
        // The fastest replay, in samples a frame: the player's module only.
        speedMax: optional("_ink_player_speed_max"),
        // inkexport's option table (web/gif-export.js): inkexport's module only.
        exportOptions: m._inkexport_options
            ? JSON.parse(m.UTF8ToString(m._inkexport_options()))
            : null,
    };
    // The maker's: the name a recording added to `names` (the names kept) is kept under, by the
    // rule the maker saves by; null when several differ from it only in case.
    if (m._ink_saving_name) {
        facts.savingName = (name, names) =>
            m.UTF8ToString(withText(m, [name, names.join("\n")], m._ink_saving_name)) || null;
    }
    // The rest: inkcraft's, inkshow's and inkexport's modules, which know recordings.
    return m._ink_recording_problem ? Object.assign(facts, recordingFacts(m)) : facts;
}

function recordingFacts(m) {
    return {
        recording: {
            headerBytes: m._ink_recording_header_bytes(),
            countOffset: m._ink_recording_count_offset(),
            sampleBytes: m._ink_recording_sample_bytes(),
            samplesMax: m._ink_recording_samples_max(),
        },
        // The recording the bytes carry when they are a GIF, PNG, MP4 or WebM an export wrote,
        // else the bytes as they are; ask recordingProblem first, of the bytes as they came.
        recordingIn(bytes) {
            const n = withBytes(m, bytes, m._ink_recording_carried);
            if (n === 0) return bytes;
            const at = m._ink_recording_carried_bytes();
            return m.HEAPU8.slice(at, at + n);
        },
        // The tag a video made in the page carries the bytes in (video-export.js).
        recordingTag: (bytes) => recordingTag(m, bytes),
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
        // The samples a replay of the bytes takes (0 when they are not played).
        samples(bytes) {
            return withBytes(m, bytes, m._ink_recording_samples);
        },
        // Where the strokes (runs of pen-down samples) of the samples that play begin.
        strokeStarts(bytes) {
            const n = withBytes(m, bytes, m._ink_recording_strokes);
            const at = m._ink_recording_stroke_list() / 4;
            return Array.from(m.HEAPU32.subarray(at, at + n));
        },
        // The whole samples a recording of `size` bytes holds after its header.
        samplesHeld(size) {
            return m._ink_recording_samples_held(size);
        },
        // The name a recording's header holds when it is one the programs take, else null.
        recordingName(bytes) {
            const name = m.UTF8ToString(withBytes(m, bytes, m._ink_recording_name));
            return this.nameOk(name) ? name : null;
        },
        nameOk(name) {
            return m.ccall("ink_name_ok", "number", ["string"], [name]) === 1;
        },
    };
}

// `call(...addresses)` of copies of the strings `texts` in the module's memory.
function withText(m, texts, call) {
    const at = texts.map((t) => {
        const size = m.lengthBytesUTF8(t) + 1;
        const p = m._malloc(size);
        m.stringToUTF8(t, p, size);
        return p;
    });
    try {
        return call(...at);
    } finally {
        for (const p of at) m._free(p);
    }
}

// The metadata tag ({ name, text }) in which a video made in the page carries the recording
// `bytes`, as inkexport's MP4 and WebM carry it, from any of the programs' modules `m`.
function recordingTag(m, bytes) {
    const text = m.UTF8ToString(withBytes(m, bytes, m._ink_recording_tag));
    return { name: m.UTF8ToString(m._ink_recording_tag_name()), text };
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

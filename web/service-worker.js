// Keeps the site in the browser, so that a page once visited opens again without a network.
// The build writes its id and the site's files over the three lines below: FILES, kept from the
// first visit on, and FOLDERS, the files of each folder of the site, kept once a page has used
// one of them (the gallery's examples, kept when the gallery is visited). A new id is a new
// worker, which fills a cache of its own and waits until the page says to take over (a reload
// the user asked for), so that nothing is replaced under a program that is drawing.
const BUILD = "unbuilt";
const FILES = [];
const FOLDERS = {};

const PREFIX = "inkcraft-";
const CACHE = PREFIX + BUILD;

const here = (name) => new URL(name, self.location).href;
const BUILT = new Set([...FILES, ...Object.values(FOLDERS).flat()].map(here));

// The file of the site an address names: its query names what a page shows, not another file,
// and a folder's address is its index.html.
function fileOf(address) {
    const url = new URL(address);
    url.search = "";
    url.hash = "";
    if (url.pathname.endsWith("/")) url.pathname += "index.html";
    return url.href;
}

// The build's file `file` fetched from the address `asked`, once however many ask for it at a
// time: { response, stored }, `stored` the put of it into `cache`. The browser is asked only
// whether its own copy changed, when it has one (a file a page loaded before the worker was
// there), so that nothing comes twice and nothing of another build is kept.
const fetching = new Map();
function fetchInto(cache, file, asked) {
    if (!fetching.has(file)) {
        const coming = fetch(new Request(asked, { cache: "no-cache" })).then((response) => {
            const stored = response.ok ? cache.put(file, response.clone()) : Promise.resolve();
            stored.catch(() => {}).then(() => fetching.delete(file));
            return { response, stored };
        });
        coming.catch(() => fetching.delete(file));
        fetching.set(file, coming);
    }
    return fetching
        .get(file)
        .then(({ response, stored }) => ({ response: response.clone(), stored }));
}

// Every file of `names` in this build's cache. A page open now was loaded by its own address
// (with its query, or its folder's), under which the browser keeps it: that is the one asked.
async function keep(names) {
    const cache = await caches.open(CACHE);
    const pages = await self.clients.matchAll({ includeUncontrolled: true, type: "window" });
    await Promise.all(
        names.map(here).map(async (file) => {
            if (await cache.match(file)) return;
            const page = pages.find((p) => fileOf(p.url) === file);
            const { response, stored } = await fetchInto(cache, file, page ? page.url : file);
            if (!response.ok) throw new Error(`cannot keep ${file}: ${response.status}`);
            await stored;
        }),
    );
}

// The files of the folders that the addresses `used` lie in.
function foldersOf(used) {
    return Object.entries(FOLDERS)
        .filter(([folder]) => used.some((address) => address.startsWith(here(folder))))
        .flatMap(([, names]) => names);
}

// The names of the caches of the site's other builds.
async function otherBuilds() {
    return (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== CACHE);
}

// The addresses an earlier build's cache holds: the folders a page used then are kept again.
async function keptBefore() {
    const held = [];
    for (const name of await otherBuilds()) {
        for (const request of await (await caches.open(name)).keys()) held.push(request.url);
    }
    return held;
}

self.addEventListener("install", (event) => {
    event.waitUntil(keptBefore().then((held) => keep([...FILES, ...foldersOf(held)])));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        otherBuilds()
            .then((names) => Promise.all(names.map((name) => caches.delete(name))))
            .then(() => self.clients.claim()),
    );
});

// The page's word that the user asked for the new version, or the addresses it fetched.
self.addEventListener("message", (event) => {
    if (event.data === "take-over") self.skipWaiting();
    const kept = Array.isArray(event.data?.used) ? foldersOf(event.data.used) : [];
    if (kept.length) event.waitUntil(keep(kept));
});

// The site's own files from the cache; one of the build's that the cache lacks yet is kept as
// it comes (a folder's file, before the page has said it used the folder); anything else from
// the network.
self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    const file = fileOf(request.url);
    event.respondWith(
        caches.open(CACHE).then(async (cache) => {
            const found = await cache.match(file);
            if (found) return found;
            if (!BUILT.has(file)) return fetch(request);
            const { response, stored } = await fetchInto(cache, file, request.url);
            event.waitUntil(stored.catch(() => {}));
            return response;
        }),
    );
});

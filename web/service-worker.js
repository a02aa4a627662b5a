// Keeps the site in the browser, so that a page once visited opens again without a network.
// The build writes its id and the site's files over the two lines below; a new id is a new
// worker, which fills a cache of its own and waits until the page says to take over (a reload
// the user asked for), so that nothing is replaced under a program that is drawing.
const BUILD = "unbuilt";
const FILES = [];

const PREFIX = "inkcraft-";
const CACHE = PREFIX + BUILD;

self.addEventListener("install", (event) => {
    event.waitUntil(
        caches
            .open(CACHE)
            .then((cache) =>
                cache.addAll(FILES.map((name) => new Request(name, { cache: "reload" }))),
            ),
    );
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) =>
                Promise.all(
                    names
                        .filter((name) => name.startsWith(PREFIX) && name !== CACHE)
                        .map((name) => caches.delete(name)),
                ),
            )
            .then(() => self.clients.claim()),
    );
});

// The page's word that the user asked for the new version.
self.addEventListener("message", (event) => {
    if (event.data === "take-over") self.skipWaiting();
});

// The site's own files from the cache (a page's query names what it shows, not another
// file); anything else, or a file the cache lacks, from the network.
self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(
        caches
            .open(CACHE)
            .then((cache) => cache.match(request, { ignoreSearch: true }))
            .then((found) => found || fetch(request)),
    );
});

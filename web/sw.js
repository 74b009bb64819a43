// The site's service worker: after one visit the whole site answers from the
// cache, with the network off. offline.py writes the two lines above this one
// (the build's identifier and its files) when the site is made.
//
// Each build is cached whole under its own name before it takes over, and an
// older build's cache is dropped only when this one takes over: a page is
// always made of one build's files. A new build found on a visit waits, cached
// whole, while that visit's page goes on with the old one. The next visit
// lets it take over before any of the old build's page is loaded: the old
// worker answers that visit with a bare page that asks the new one to take
// over and loads again, from the new cache alone. While another page of the
// old build is open (another tab), the visit gets the old build instead: the
// new build takes over when that page is gone.
//
// The new worker takes over only once the old one has stopped, which it does
// as soon as it is idle. A page of the old build would keep it busy, for the
// browser fetches its manifest and icon after it loads, and those fetches
// restart a stopped worker, which then idles for the usual 30 s before it
// stops again. The bare page asks for nothing: the old worker stops at once.
"use strict";

const cacheName = "cast-" + build;

self.addEventListener("install", (event) => {
    // "reload": from the server, never the browser's HTTP cache, which may
    // still hold an older build's file.
    event.waitUntil(caches.open(cacheName).then(
        (cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" })))));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((n) => n.startsWith("cast-") && n !== cacheName)
            .map((n) => caches.delete(n))))
        .then(() => self.clients.claim()));
});

// Addresses whose next visit gets this build's page although a newer build
// waits: another page of this build is still open, and it would be left
// with the new build's files for whatever it fetches later.
const staying = new Set();

self.addEventListener("message", (event) => {
    if (event.data === "take over") {
        // The newer build, asked by the bare page below.
        self.skipWaiting();
    } else if (event.data === "may the new build take over?") {
        // This build, asked by that page.
        event.waitUntil(self.clients.matchAll({ type: "window" }).then((pages) => {
            if (pages.every((page) => page.id === event.source.id)) {
                event.source.postMessage("take over");
            } else {
                staying.add(event.source.url.split("#")[0]);
                event.source.postMessage("stay");
            }
        }));
    }
});

// No icon, no manifest, no style sheet: nothing that the old worker would
// have to fetch. It asks the old worker whether the new build may take over,
// has it take over and loads again once the new worker controls it; or, when
// another page of the old build is open, loads again with the old build. With
// no new build left waiting (another tab let it take over), it loads again.
const takeOverPage = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Ray casting, nine ways</title>
<link rel="icon" href="data:,"><style>html { background: #16161a; }</style>
<script>
"use strict";
const workers = navigator.serviceWorker;
workers.addEventListener("controllerchange", () => location.reload());
workers.getRegistration().then((registration) => {
    if (!registration || !registration.waiting || !workers.controller) {
        location.reload();
        return;
    }
    workers.addEventListener("message", (event) => {
        if (event.data === "take over" && registration.waiting) {
            registration.waiting.postMessage("take over");
        } else {
            location.reload();
        }
    });
    workers.controller.postMessage("may the new build take over?");
});
</script></head><body></body></html>
`;

// The site's own files from this build's cache (the query, ?seed=1 and the
// like, names no other file); anything else from the network. A visit while
// a newer build waits gets the page that lets it take over.
self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
    if (request.mode === "navigate" && self.registration.waiting !== null
        && !staying.delete(request.url.split("#")[0])) {
        event.respondWith(new Response(takeOverPage,
            { headers: { "Content-Type": "text/html; charset=utf-8" } }));
        return;
    }
    event.respondWith(caches.open(cacheName)
        .then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((cached) => cached || fetch(request)));
});

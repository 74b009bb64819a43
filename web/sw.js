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
// over and loads again, from the new cache alone.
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

self.addEventListener("message", (event) => {
    if (event.data === "take over") self.skipWaiting();
});

// No icon, no manifest, no style sheet: nothing that the old worker would
// have to fetch. It loads again once the new worker controls it, or at once
// if that worker has already taken over (from another tab).
const takeOverPage = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Ray casting, nine ways</title>
<link rel="icon" href="data:,"><style>html { background: #16161a; }</style>
<script>
"use strict";
navigator.serviceWorker.addEventListener("controllerchange", () => location.reload());
navigator.serviceWorker.getRegistration().then((registration) => {
    if (registration && registration.waiting) registration.waiting.postMessage("take over");
    else location.reload();
});
</script></head><body></body></html>
`;

// The site's own files from this build's cache (the query, ?seed=1 and the
// like, names no other file); anything else from the network. A visit while
// a newer build waits gets the page that lets it take over.
self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
    if (request.mode === "navigate" && self.registration.waiting !== null) {
        event.respondWith(new Response(takeOverPage,
            { headers: { "Content-Type": "text/html; charset=utf-8" } }));
        return;
    }
    event.respondWith(caches.open(cacheName)
        .then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((cached) => cached || fetch(request)));
});

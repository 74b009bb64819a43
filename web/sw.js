// The site's service worker: after one visit the whole site answers from the
// cache, with the network off. offline.py writes the two lines above this one
// (the build's identifier and its files) when the site is made.
//
// Each build is cached whole under its own name before it takes over, and an
// older build's cache is dropped only when this one takes over: a page is
// always made of one build's files. A new build waits while a page of the old
// one is open; the page's next load (offline.js) lets it take over and loads
// again, from the new cache alone.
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

// The site's own files from this build's cache (the query, ?seed=1 and the
// like, names no other file); anything else from the network.
self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
    event.respondWith(caches.open(cacheName)
        .then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((cached) => cached || fetch(request)));
});

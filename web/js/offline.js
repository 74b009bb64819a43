// The page as a web app that keeps working offline: it registers the service
// worker (sw.js), which keeps the whole site of one build in its cache.
//
// A newer build found on an earlier visit waits, cached whole, until a page
// loads: then, before anything else of this load is fetched, it takes over
// and the page loads again from it, so no page mixes two builds' files.

// Resolves when the page may go on; never when it is about to load again.
export function whenCurrent() {
    const workers = navigator.serviceWorker;
    // None on file:// or plain HTTP other than localhost: the page still
    // plays, with the network.
    if (!workers || !window.isSecureContext) return Promise.resolve();
    return workers.register("sw.js").then((registration) => {
        if (registration.waiting === null || workers.controller === null) return undefined;
        workers.addEventListener("controllerchange", () => location.reload());
        registration.waiting.postMessage("take over");
        return new Promise(() => {});
    }, (error) => {
        console.warn("No offline copy: " + error);
    });
}

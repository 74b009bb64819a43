// The page as a web app that keeps working offline: it registers the service
// worker (sw.js), which keeps the whole site of one build in its cache.
//
// The page needs do nothing more for a new build: registering looks for one,
// which is cached whole while this page goes on with its own build, and the
// worker lets it take over at the next visit, before that visit's page loads.
export function keepOffline() {
    const workers = navigator.serviceWorker;
    // None on file:// or plain HTTP other than localhost: the page still
    // plays, with the network.
    if (!workers || !window.isSecureContext) return;
    workers.register("sw.js").catch((error) => {
        console.warn("No offline copy: " + error);
    });
}

// Puts the site's worker in place, and says when a newer version of the site is ready: the
// reload is the user's to ask for, never done in the middle of a drawing.
const NOTICE_TEXT = "A new version of inkcraft is ready.";

// What the page would lose if it went now, in a sentence (null: nothing), as the page tells
// it: the browser asks before the page goes then, and so does the notice's Reload.
let unsaved = () => null;
export function askBeforeLeaving(whatWouldBeLost) {
    unsaved = whatWouldBeLost;
}
let mayLeave = false; // the person said the page may go all the same
window.addEventListener("beforeunload", (e) => {
    if (!mayLeave && unsaved()) e.preventDefault();
});

function showUpdate(waiting) {
    if (document.getElementById("update")) return;
    const notice = document.createElement("p");
    notice.id = "update";
    notice.setAttribute("role", "status");
    notice.textContent = NOTICE_TEXT + " ";
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Reload";
    button.addEventListener("click", () => {
        const lost = unsaved();
        if (lost && !confirm(`${lost} Reload all the same?`)) return;
        mayLeave = true;
        button.disabled = true;
        navigator.serviceWorker.addEventListener("controllerchange", () => location.reload());
        waiting.postMessage("take-over");
    });
    notice.append(button);
    // In the page's banner, where its landmarks hold it.
    (document.querySelector("body > header") || document.body).append(notice);
}

// A worker that has installed while another one serves the page is a new version.
function watch(registration) {
    if (registration.waiting && navigator.serviceWorker.controller) {
        showUpdate(registration.waiting);
    }
    registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        worker.addEventListener("statechange", () => {
            if (worker.state === "installed" && navigator.serviceWorker.controller) {
                showUpdate(worker);
            }
        });
    });
}

// What the page fetches, told to the worker as it comes, however early: the worker keeps the
// files of a folder of the site (the gallery's examples) once a page has used one of them.
function tellWhatIsUsed(registration) {
    new PerformanceObserver((list) => {
        const used = list.getEntries().map((entry) => entry.name);
        registration.active?.postMessage({ used });
    }).observe({ type: "resource", buffered: true });
}

if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("service-worker.js").then(watch, (e) => {
        // Without it the pages still work, only not offline (a file:// page has none).
        console.warn("the site cannot be kept for offline use:", e);
    });
    navigator.serviceWorker.ready.then(tellWhatIsUsed);
}

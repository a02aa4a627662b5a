// The player's page: the recording named by the link, or held in it (its fragment), or the
// demo; or one opened or dropped. Any of them can be shared by a link of its own.
import { InkPlayer, writeKeys } from "./ink-player.js";
import { shareButtons } from "./share-buttons.js";

const element = document.getElementById("player");
writeKeys(document.querySelector("#keys tbody"));
const query = InkPlayer.optionsFromQuery(location.search);
const src = query.src;
// The page is the player's: its keys work before anything is clicked.
const options = { keyboard: "page", ...query.options };
const linked = () => (location.hash.length > 1 ? location.href : null);
// What the page's address plays.
const addressed = () => linked() || src || "hello.pen";
let player = InkPlayer.create(addressed(), element, options);

// The player now on the page (a file opened replaces it).
export function currentPlayer() {
    return player;
}

function open(source, more = {}) {
    player.destroy();
    player = InkPlayer.create(source, element, { ...options, ...more });
}

document
    .getElementById("open")
    .addEventListener("click", () => document.getElementById("picker").click());
document.getElementById("picker").addEventListener("change", (e) => {
    if (e.target.files.length) open(e.target.files[0], { autoplay: true });
    e.target.value = "";
});
document.addEventListener("dragover", (e) => e.preventDefault());
document.addEventListener("drop", (e) => {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length) {
        open(e.dataTransfer.files[0], { autoplay: true });
    }
});
// Another link pasted into this tab changes only the fragment, and so does Back to the address
// before it: the page is not loaded again, the recording the address names is played.
window.addEventListener("hashchange", () => open(addressed()));

const recording = () =>
    player.bytes ? { bytes: player.bytes, name: player.name, url: player.url } : null;
document.getElementById("share").prepend(...shareButtons(recording));

// The player's page: the recording named by the link (or the demo), or one opened or dropped.
import { InkPlayer } from "./ink-player.js";

const element = document.getElementById("player");
const { src, options } = InkPlayer.optionsFromQuery(location.search);
let player = InkPlayer.create(src || "hello.pen", element, options);

// The player now on the page (a file opened replaces it).
export function currentPlayer() {
    return player;
}

function open(file) {
    player.destroy();
    player = InkPlayer.create(file, element, { ...options, autoplay: true });
}

document.getElementById("picker").addEventListener("change", (e) => {
    if (e.target.files.length) open(e.target.files[0]);
    e.target.value = "";
});
document.addEventListener("dragover", (e) => e.preventDefault());
document.addEventListener("drop", (e) => {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length) open(e.dataTransfer.files[0]);
});

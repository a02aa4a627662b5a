// The player as an element of the page, for pages that load no script of their own but this:
//
//   <script type="module" src="ink-player-element.js"></script>
//   <ink-player src="hello.pen" autoplay loop speed="2" start-at="5s"></ink-player>
//
// Its attributes are the player's options; a change of one starts the player afresh. The
// element sends the player's events and has its API through `player`.
import { InkPlayer } from "./ink-player.js";

// attribute → [option, what its text is]
const ATTRIBUTES = {
    autoplay: ["autoplay", "flag"],
    loop: ["loop", "flag"],
    poster: ["poster", "flag"],
    controls: ["controls", "flag"],
    keyboard: ["keyboard", "flag"],
    speed: ["speed", "number"],
    "start-at": ["startAt", "text"],
    "idle-time-limit": ["idleTimeLimit", "number"],
    fit: ["fit", "text"],
    base: ["base", "url"],
};
const EVENTS = ["ready", "play", "pause", "frame", "seeked", "stop", "ended", "error"];

// The options an element's attributes give: a flag is on unless it says "false" or "0".
export function optionsFromAttributes(element) {
    const options = {};
    for (const [attribute, [option, kind]] of Object.entries(ATTRIBUTES)) {
        if (!element.hasAttribute(attribute)) continue;
        const text = element.getAttribute(attribute);
        if (kind === "flag") options[option] = text !== "false" && text !== "0";
        else if (kind === "number") options[option] = Number(text);
        else if (kind === "url") options[option] = new URL(text, document.baseURI).href;
        else options[option] = text;
    }
    return options;
}

export class InkPlayerElement extends HTMLElement {
    static observedAttributes = ["src", ...Object.keys(ATTRIBUTES)];

    constructor() {
        super();
        this.player = null;
    }

    connectedCallback() {
        this.restart();
    }

    disconnectedCallback() {
        this.player?.destroy();
        this.player = null;
    }

    attributeChangedCallback() {
        if (this.player) this.restart();
    }

    restart() {
        this.player?.destroy();
        this.player = null;
        const src = this.getAttribute("src");
        if (!src || !this.isConnected) return;
        const player = InkPlayer.create(src, this, optionsFromAttributes(this));
        for (const type of EVENTS) {
            player.addEventListener(type, (e) => {
                if (this.player === player) {
                    this.dispatchEvent(new CustomEvent(type, { detail: e.detail }));
                }
            });
        }
        this.player = player;
    }
}

if (!customElements.get("ink-player")) customElements.define("ink-player", InkPlayerElement);

// The player as an element of the page, for pages that load no script of their own but this:
//
//   <script type="module" src="ink-player-element.js"></script>
//   <ink-player src="hello.pen" autoplay loop speed="2" start-at="5s"></ink-player>
//
// Its attributes are the player's options; a change of one starts the player afresh. The
// element sends the player's events and has its API through `player`.
import { InkPlayer, OPTIONS, optionsFromText } from "./ink-player.js";

const EVENTS = ["ready", "play", "pause", "frame", "seeked", "stop", "ended", "error"];

// The options an element's attributes give, read as the player's schema says.
export function optionsFromAttributes(element) {
    return optionsFromText((attribute) => element.getAttribute(attribute), "attribute");
}

export class InkPlayerElement extends HTMLElement {
    static observedAttributes = ["src", ...OPTIONS.map((o) => o.attribute).filter(Boolean)];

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

// The embedding page's two players, each with its own recording and its own machine.
import { InkPlayer } from "./ink-player.js";

export const players = [
    InkPlayer.create("hello.pen", document.getElementById("first"), {
        autoplay: true,
        loop: true,
        speed: 2,
    }),
    InkPlayer.create("hello.pen", document.getElementById("second"), {
        poster: true,
        idleTimeLimit: 0.5,
    }),
];

// A page's one program at a time: run on a screen with a line that says how it stands and a
// button that starts it again once it has ended. The examples' gallery shows each example
// through it, and so does the page inkcraft_add_web_program(... PAGE) writes beside a program
// of one's own (program.html.in).
import { programFacts } from "./program-module.js";
import { ProgramRun, toggleFullscreen } from "./program-run.js";
import { typeThrough } from "./type-field.js";

export class ProgramPage {
    // The elements of the page: `container` (the screen's box), `statusLine`, `restartButton`
    // (shown once the program has ended), `fullscreenButton`, `typing` (a form, shown while the
    // program runs) and its `typeField`, typed on the machine's keyboard for a screen without
    // one; `describedBy`, the id of what tells the screen's keys.
    constructor({
        container,
        statusLine,
        restartButton,
        fullscreenButton,
        typing,
        typeField,
        describedBy = "",
    }) {
        Object.assign(this, { container, statusLine, restartButton, typing, describedBy });
        this.run = null;
        this.again = null;
        restartButton.addEventListener("click", () => this.again?.());
        fullscreenButton.addEventListener("click", () => toggleFullscreen(container));
        typeThrough(typing, typeField, () => this.run);
    }

    // Runs `program` (its module <program>.js beside `base`), `files` (name → Uint8Array) in its
    // working directory, in place of what ran before; settles when it has ended.
    async start(program, base, files = {}) {
        this.again = () => this.start(program, base, files).catch((e) => this.failed(e));
        if (this.run) this.run.dispose();
        this.restartButton.hidden = this.typing.hidden = true;
        this.statusLine.textContent = `Starting ${program}…`;
        const moduleBase = new URL(`${program}.js`, base);
        const { picture } = await programFacts(program, moduleBase);
        const current = new ProgramRun({
            program,
            container: this.container,
            picture,
            screen: { label: `The screen of ${program}`, describedBy: this.describedBy },
            files,
            base: moduleBase,
            onOutput: (line, isError) => (isError ? console.warn : console.log)(line),
        });
        this.run = current;
        current.screen.clear();
        // A run another has replaced says nothing more.
        const replaced = () => this.run !== current;
        await current.started.catch((e) => {
            if (!replaced()) throw e;
        });
        if (replaced()) return;
        this.statusLine.textContent = `${program} is running.`;
        this.typing.hidden = false;
        const status = await current.ended;
        if (replaced()) return;
        this.statusLine.textContent = `${program} has ended (exit status ${status}).`;
        this.typing.hidden = true;
        this.restartButton.hidden = false;
    }

    failed(e) {
        this.statusLine.textContent = `The program cannot run: ${e.message || e}`;
        console.error(e);
    }
}

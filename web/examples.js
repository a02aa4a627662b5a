// The gallery: one example at a time (examples.html?example=NAME) running on a canvas, its
// source beside it. The list of examples and the files each reads come from the build
// (examples/examples.json); the sources are copied there as they are.
import { programFacts } from "./program-module.js";
import { ProgramRun, toggleFullscreen } from "./program-run.js";

const folder = new URL("examples/", document.baseURI);
const list = document.getElementById("examples");
const heading = document.getElementById("example-name");
const about = document.getElementById("example-about");
const screenBox = document.getElementById("screen");
const statusLine = document.getElementById("status");
const restartButton = document.getElementById("restart");
const sourceHeading = document.getElementById("source-name");
const sourceBox = document.getElementById("source");

let run = null;

async function fetched(name, as) {
    const response = await fetch(new URL(name, folder));
    if (!response.ok) throw new Error(`cannot load ${name}: ${response.status}`);
    return as === "text" ? response.text() : new Uint8Array(await response.arrayBuffer());
}

// What the source's opening comment says of it, as one paragraph.
function summary(source) {
    const lines = [];
    for (const line of source.split("\n")) {
        if (!line.startsWith("//")) break;
        lines.push(line.replace(/^\/\/\s?/, ""));
    }
    return lines.join(" ");
}

async function start(example, files) {
    if (run) run.dispose();
    restartButton.hidden = true;
    statusLine.textContent = `Starting ${example.name}…`;
    const base = new URL(`${example.name}.js`, folder);
    const { picture } = await programFacts(example.name, base);
    const current = new ProgramRun({
        program: example.name,
        container: screenBox,
        picture,
        screen: { label: `The screen of ${example.name}`, describedBy: "example-about" },
        files,
        base,
        onOutput: (line, isError) => (isError ? console.warn : console.log)(line),
    });
    run = current;
    current.screen.clear();
    await current.started;
    statusLine.textContent = `${example.name} is running.`;
    const status = await current.ended;
    if (run !== current) return;
    statusLine.textContent = `${example.name} has ended (exit status ${status}).`;
    restartButton.hidden = false;
}

async function main() {
    const examples = JSON.parse(await fetched("examples.json", "text"));
    const wanted = new URLSearchParams(location.search).get("example");
    const example = examples.find((e) => e.name === wanted) || examples[0];
    for (const e of examples) {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = `?example=${encodeURIComponent(e.name)}`;
        link.textContent = e.name;
        if (e === example) link.setAttribute("aria-current", "page");
        item.append(link);
        list.append(item);
    }
    document.title = `inkcraft examples: ${example.name}`;
    heading.textContent = example.name;
    const sourceName = `${example.name}.cpp`;
    sourceHeading.textContent = sourceName;
    const source = await fetched(sourceName, "text");
    sourceBox.textContent = source; // shown as text, never read as markup
    about.textContent = summary(source);
    const files = {};
    for (const name of example.files) files[name] = await fetched(name);
    restartButton.addEventListener("click", () => start(example, files).catch(failed));
    document
        .getElementById("fullscreen")
        .addEventListener("click", () => toggleFullscreen(screenBox));
    await start(example, files);
}

function failed(e) {
    statusLine.textContent = `The example cannot run: ${e.message || e}`;
    console.error(e);
}

main().catch(failed);

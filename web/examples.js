// The gallery: one example at a time (examples.html?example=NAME) running on a canvas, its
// source beside it. The list of examples and the files each reads come from the build
// (examples/examples.json); the sources are copied there as they are.
import { ProgramPage } from "./program-page.js";

const folder = new URL("examples/", document.baseURI);
const list = document.getElementById("examples");
const heading = document.getElementById("example-name");
const about = document.getElementById("example-about");
const sourceHeading = document.getElementById("source-name");
const sourceBox = document.getElementById("source");
const page = new ProgramPage({
    container: document.getElementById("screen"),
    statusLine: document.getElementById("status"),
    restartButton: document.getElementById("restart"),
    fullscreenButton: document.getElementById("fullscreen"),
    typing: document.getElementById("typing"),
    typeField: document.getElementById("type-field"),
    describedBy: "example-about",
});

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
    await page.start(example.name, folder, files);
}

main().catch((e) => page.failed(e));

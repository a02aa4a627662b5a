// "Export settings" beside the export buttons: the length of the drawing, the finished picture
// first, the frame and its background, chosen once for the GIF, the MP4 and the WebM alike. Its
// fields are the options of inkexport's table that carry a label, with the table's kinds,
// limits and defaults, read from inkexport's module when the settings are first opened; a
// field left empty is inkexport's default.

let settingsCount = 0;

// The field for `option` (a row of the table) in a line of its own with its label and help:
// [the line, the field].
function field(option, id) {
    const line = document.createElement("p");
    line.className = "export-field";
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = option.label;
    let input;
    if (option.kind === "ratio") {
        input = document.createElement("select");
        input.append(new Option(option.default, ""), ...option.choices.map((c) => new Option(c)));
    } else {
        input = document.createElement("input");
        if (option.kind === "none") {
            input.type = "checkbox";
        } else {
            input.type = "number";
            input.min = String(option.low);
            input.max = String(Math.min(...Object.values(option.high)));
            input.step = option.kind === "whole" ? "1" : "any";
            input.inputMode = option.kind === "whole" ? "numeric" : "decimal";
            input.placeholder = option.default;
        }
    }
    input.id = id;
    input.name = option.page;
    const help = document.createElement("small");
    help.id = `${id}-help`;
    help.textContent = option.help;
    input.setAttribute("aria-describedby", help.id);
    line.append(...(option.kind === "none" ? [input, label] : [label, input]), help);
    return [line, input];
}

// The settings, as { element, options() }: `element` a <details> of class `export-settings`,
// `options()` a Promise of the page's options chosen in it ({ length: "15", resultFirst: "1",
// frame: "9:16" }), rejected with the field's label and limits when a field holds a value out
// of them. `base` is where inkexport's module is (as for exportGif).
export function exportSettings(base) {
    const n = (settingsCount += 1);
    const details = document.createElement("details");
    details.className = "export-settings";
    // Its name in a span of its own, which the player's narrow bar shows as a symbol (ink.css).
    const summary = document.createElement("summary");
    summary.setAttribute("aria-label", "Export settings");
    const shown = document.createElement("span");
    shown.className = "export-settings-name";
    shown.textContent = "Export settings";
    summary.append(shown);
    details.append(summary);
    let fields = []; // [{ option, input }]
    let made = null;
    const make = () =>
        // The table comes with the GIF's code, fetched when the settings are first opened.
        (made ??= import("./gif-export.js")
            .then((m) => m.exportOptionTable(base))
            .then(
                (table) => {
                    fields = table
                        .filter((option) => option.label && option.page)
                        .map((option) => {
                            const [line, input] = field(option, `export-${n}-${option.page}`);
                            details.append(line);
                            return { option, input };
                        });
                },
                (e) => {
                    made = null;
                    const line = document.createElement("p");
                    line.className = "export-field";
                    line.textContent = `The export settings cannot be loaded: ${e.message || e}.`;
                    details.append(line);
                    throw e;
                },
            ));
    details.addEventListener("toggle", () => details.open && make().catch(() => {}));
    const options = async () => {
        if (!made) return {};
        await made;
        const chosen = {};
        for (const { option, input } of fields) {
            if (!input.validity.valid) throw new Error(`${option.label}: ${option.help}`);
            if (input.type === "checkbox") {
                if (input.checked) chosen[option.page] = true;
            } else if (input.value !== "") {
                chosen[option.page] = input.value;
            }
        }
        return chosen;
    };
    return { element: details, options };
}

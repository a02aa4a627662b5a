// "Copy link" and "Copy embed code" for a recording, on the player's page and in the maker's
// list: the link or the HTML goes to the clipboard and is shown to be copied by hand where the
// browser does not let the page write there; a link too long to share is not offered, the
// file is.
import { download } from "./storage.js";
import { embedCode, LINK_CHARS_MAX, shareLink } from "./share-link.js";

// The two buttons for the recording `recording()` gives ({ bytes, name }, or null when there
// is none); what they do is said by `show(element)`. Links lead to player.html beside `base`.
export function shareButtons(recording, show, base = document.baseURI) {
    const button = (label, kind) => {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.className = `share-${kind}`;
        b.addEventListener("click", () => share(kind, recording(), show, base));
        return b;
    };
    return [button("Copy link", "link"), button("Copy embed code", "embed")];
}

async function share(kind, recording, show, base) {
    const out = document.createElement("div");
    out.className = "share-out";
    out.dataset.kind = kind;
    const text = (t) =>
        out.append(Object.assign(document.createElement("span"), { textContent: t }));
    if (!recording) {
        text("There is no recording to share.");
        show(out);
        return;
    }
    const { bytes, name } = recording;
    let link;
    try {
        link = await shareLink(bytes, base);
    } catch (e) {
        text(`${name || "The recording"} cannot be shared by a link: ${e.message || e}.`);
        show(out);
        return;
    }
    if (link.length > LINK_CHARS_MAX) {
        out.classList.add("error");
        text(
            `The link to ${name || "this recording"} would be ${link.length.toLocaleString("en")} ` +
                `characters long, more than the ${LINK_CHARS_MAX.toLocaleString("en")} that ` +
                `chat programs keep whole: share the file instead.`,
        );
        const get = document.createElement("button");
        get.type = "button";
        get.textContent = `Download ${name || "the recording"}`;
        get.addEventListener("click", () => download(name || "recording.pen", bytes));
        out.append(get);
        show(out);
        return;
    }
    const copied = kind === "link" ? link : embedCode(link);
    const field = document.createElement("textarea");
    field.readOnly = true;
    field.rows = kind === "link" ? 2 : 6;
    field.value = copied;
    field.className = "share-text";
    field.setAttribute("aria-label", kind === "link" ? "The link" : "The embed code");
    const of = name || "the recording";
    let said =
        kind === "link"
            ? `The link to ${of} (${link.length} characters)`
            : `The embed code of ${of} (its link: ${link.length} characters)`;
    try {
        await navigator.clipboard.writeText(copied);
        said += " is copied.";
    } catch {
        said += ": select it and copy it.";
    }
    text(said);
    out.append(field);
    show(out);
    field.select();
}

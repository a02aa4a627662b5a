// "Copy link" and "Copy embed code" for a recording, on the player's page and in the maker's
// list: the link or the HTML goes to the clipboard and is shown to be copied by hand where the
// browser does not let the page write there; a link too long to share is not offered, the
// file is, unless the recording came from an address, which a link then names. What they do is
// said beside them, in view.

// The two buttons for the recording `recording()` gives ({ bytes, name, url }, or null when
// there is none; `url`: the address it was fetched from, if it was). Links lead to player.html
// beside `base`.
export function shareButtons(recording, base = document.baseURI) {
    const button = (label, kind) => {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.className = `share-${kind}`;
        // A failure (the link's code not to be had, offline) is said where a result would be.
        b.addEventListener("click", () =>
            share(kind, recording(), b, base).catch((e) => {
                const out = shareOut(kind);
                out.classList.add("error");
                out.textContent = `${label} cannot be done: ${e.message || e}.`;
                show(out, b);
            }),
        );
        return b;
    };
    return [button("Copy link", "link"), button("Copy embed code", "embed")];
}

// The player's link that plays the recording at `url` from there.
function addressLink(url, base) {
    return `${new URL("player.html", base).href}?src=${encodeURIComponent(url)}`;
}

// What the buttons say goes after the last of the row `button` is in, in place of what they
// said before, and is scrolled into view.
function show(out, button) {
    const row = button.parentElement;
    for (const before of row.querySelectorAll(":scope > .share-out")) before.remove();
    row.append(out);
    out.scrollIntoView({ block: "nearest" });
}

// The element that says what a button of `kind` did.
function shareOut(kind) {
    const out = document.createElement("span");
    out.className = "share-out";
    out.dataset.kind = kind;
    out.setAttribute("role", "status");
    return out;
}

async function share(kind, recording, button, base) {
    const out = shareOut(kind);
    const text = (t) =>
        out.append(Object.assign(document.createElement("span"), { textContent: t }));
    if (!recording) {
        text("There is no recording to share.");
        show(out, button);
        return;
    }
    const { bytes, name, url } = recording;
    // Fetched when asked: a page that only plays does not load it.
    const [{ embedCode, LINK_CHARS_MAX, shareLink }, { download }] = await Promise.all([
        import("./share-link.js"),
        import("./storage.js"),
    ]);
    let link;
    try {
        link = await shareLink(bytes, base);
    } catch (e) {
        if (!url) {
            text(`${name || "The recording"} cannot be shared by a link: ${e.message || e}.`);
            show(out, button);
            return;
        }
        link = null; // too large for a link to hold: its address is shared
    }
    // A recording that came from an address is shared by it when a link holding it is too long.
    const byAddress = url && (link === null || link.length > LINK_CHARS_MAX);
    if (byAddress) link = addressLink(url, base);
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
        show(out, button);
        return;
    }
    const copied = kind === "link" ? link : embedCode(byAddress ? url : link, link);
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
    if (byAddress) said += ` It plays the file from ${url}, which must stay there.`;
    text(said);
    out.append(field);
    show(out, button);
    field.select();
}

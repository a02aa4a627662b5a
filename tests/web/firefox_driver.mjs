// Firefox ESR for the browser tests, driven over WebDriver BiDi by puppeteer-core: one request
// a line on stdin ({id, cmd, ...}), one answer a line on stdout ({id, value} or {id, error,
// message}). tests/web/firefox.py speaks it behind Selenium's driver interface, so that the
// same tests run here and in Chromium. The page's elements are named by references kept in
// the page itself (a new document makes the old ones stale, as WebDriver has it).
import readline from "node:readline";
import puppeteer from "puppeteer-core";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

// A function of the page around a WebDriver script body: the arguments' element references
// taken to elements, the result's elements to references, carried as JSON. It is compiled
// here and sent whole as the function BiDi calls, so that a page's strict
// Content-Security-Policy (no eval) does not stop it.
function pageFunction(body, isAsync) {
    return new Function(
        "__inkArgs",
        "__inkTimeout",
        `
const KEY = '${ELEMENT}';
if (!Object.hasOwn(document, '__inkRefs')) {
  const nonce = Math.random().toString(36).slice(2);
  Object.defineProperty(document, '__inkRefs', {
    value: { nonce, next: 0, ids: new WeakMap(), elements: new Map() },
  });
}
const refs = document.__inkRefs;
const revive = (v) => {
  if (Array.isArray(v)) return v.map(revive);
  if (v && typeof v === 'object') {
    if (typeof v[KEY] === 'string') {
      const e = refs.elements.get(v[KEY]);
      if (!e || !e.isConnected) throw new Error('stale element reference: ' + v[KEY]);
      return e;
    }
    const o = {};
    for (const k of Object.keys(v)) o[k] = revive(v[k]);
    return o;
  }
  return v;
};
const pack = (v, depth = 0) => {
  if (v === undefined || v === null || typeof v === 'function') return null;
  if (depth > 40) throw new Error('the result is too deep (cyclic?)');
  if (v instanceof Element) {
    let id = refs.ids.get(v);
    if (!id) {
      id = refs.nonce + '-' + refs.next++;
      refs.ids.set(v, id);
      refs.elements.set(id, v);
    }
    return { [KEY]: id };
  }
  if (Array.isArray(v) || v instanceof NodeList || v instanceof HTMLCollection) {
    return Array.from(v, (x) => pack(x, depth + 1));
  }
  if (typeof v === 'object') {
    const o = {};
    for (const k of Object.keys(v)) o[k] = pack(v[k], depth + 1);
    return o;
  }
  return v;
};
const answer = (v) => JSON.stringify(pack(v) ?? null);
const body = function () {
${body}
};
const args = revive(__inkArgs);
return new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('script timeout')), __inkTimeout);
  const finish = (v) => {
    clearTimeout(timer);
    try {
      resolve(answer(v));
    } catch (e) {
      reject(e);
    }
  };
  const fail = (e) => {
    clearTimeout(timer);
    reject(e);
  };
  try {
    if (${isAsync}) {
      body.apply(window, [...args, finish]);
    } else {
      Promise.resolve(body.apply(window, args)).then(finish, fail);
    }
  } catch (e) {
    fail(e);
  }
});
`,
    );
}

let browser = null;
let page = null;
let scriptTimeout = 30000;
const logs = [];
const compiled = new Map();

function compile(body, isAsync) {
    const key = `${isAsync} ${body}`;
    if (!compiled.has(key)) compiled.set(key, pageFunction(body, isAsync));
    return compiled.get(key);
}

// A document being replaced has no realm to run in for a moment: that call is tried again.
const BETWEEN_DOCUMENTS =
    /context was destroyed|no such frame|no such realm|realm.*destroyed|Cannot find context|navigat/i;

async function run(body, args = [], isAsync = false) {
    const fn = compile(body, isAsync);
    for (let attempt = 0; ; attempt++) {
        try {
            return JSON.parse(await page.evaluate(fn, args, scriptTimeout));
        } catch (e) {
            if (attempt < 20 && BETWEEN_DOCUMENTS.test(String(e.message))) {
                await new Promise((r) => setTimeout(r, 100));
                continue;
            }
            throw e;
        }
    }
}

// The in-view centre of an element, scrolled into view first if it is not there.
const CENTRE = `
const e = arguments[0];
const centre = () => {
  const r = e.getClientRects()[0];
  if (!r) return null;
  const left = Math.max(0, r.left), right = Math.min(innerWidth, r.right);
  const top = Math.max(0, r.top), bottom = Math.min(innerHeight, r.bottom);
  if (left >= right || top >= bottom) return null;
  return [Math.floor((left + right) / 2), Math.floor((top + bottom) / 2)];
};
let at = centre();
if (!at && arguments[1]) {
  e.scrollIntoView({ block: 'end', inline: 'nearest' });
  at = centre();
}
return at;
`;

async function centre(ref, scroll) {
    const at = await run(CENTRE, [ref, scroll]);
    if (!at)
        throw Object.assign(new Error("the element is not in view"), {
            code: "element not interactable",
        });
    return at;
}

// WebDriver's actions are BiDi's; an element as origin becomes the point it stands for.
async function actions(sources) {
    for (const source of sources) {
        for (const action of source.actions) {
            if (action.type === "pointerMove" || action.type === "scroll") {
                if (action.origin && typeof action.origin === "object") {
                    const [x, y] = await centre(action.origin, false);
                    action.x = Math.round(x + (action.x || 0));
                    action.y = Math.round(y + (action.y || 0));
                    action.origin = "viewport";
                } else {
                    action.x = Math.round(action.x || 0);
                    action.y = Math.round(action.y || 0);
                }
            }
        }
    }
    await page.mainFrame().browsingContext.performActions(sources);
}

// A step through the history, as WebDriver's Back and Forward: BiDi answers once the step is
// taken; a document that the step loads is then waited for until it has loaded (a step within
// the document, to a fragment or a pushed state, loads none).
async function traverse(delta) {
    await page.mainFrame().browsingContext.traverseHistory(delta);
    await run(LOADED);
}
const LOADED = `
if (document.readyState === 'complete') return null;
return new Promise((resolve) => addEventListener('load', () => resolve(null), { once: true }));
`;

const commands = {
    async launch({ width, height, downloads, prefs, profile }) {
        browser = await puppeteer.launch({
            browser: "firefox",
            executablePath: process.env.INK_FIREFOX || "/usr/bin/firefox-esr",
            protocol: "webDriverBiDi",
            headless: true,
            userDataDir: profile,
            defaultViewport: { width, height },
            args: [`--width=${width}`, `--height=${height}`],
            extraPrefsFirefox: {
                "browser.download.folderList": 2,
                "browser.download.dir": downloads,
                "browser.download.useDownloadDir": true,
                "browser.download.start_downloads_in_tmp_dir": false,
                "browser.download.always_ask_before_handling_new_types": false,
                "browser.download.alwaysOpenPanel": false,
                "browser.download.manager.showWhenStarting": false,
                ...prefs,
            },
        });
        // The window Firefox starts with never takes the focus in headless mode: a page of its own
        // does, so that the focus is drawn as for a user.
        const first = await browser.pages();
        page = await browser.newPage();
        for (const other of first) await other.close();
        await page.setViewport({ width, height });
        page.on("console", (m) => {
            if (m.type() !== "error") return;
            // An error object's own words, not the name of its handle.
            const words = m
                .args()
                .map((a) =>
                    a
                        .evaluate((v) => (v instanceof Error ? String(v.stack || v) : String(v)))
                        .catch(() => "?"),
                );
            logs.push(
                Promise.all(words).then((w) => ({
                    level: "SEVERE",
                    message: w.join(" ") || m.text(),
                    source: "console-api",
                })),
            );
        });
        // As chromedriver does: the page leaves when it asks whether to, other questions are
        // dismissed.
        page.on("dialog", (d) =>
            (d.type() === "beforeunload" ? d.accept() : d.dismiss()).catch(() => {}),
        );
        page.on("pageerror", (e) =>
            logs.push({ level: "SEVERE", message: String(e), source: "javascript" }),
        );
        return null;
    },
    async get({ url }) {
        await page.goto(url, { waitUntil: "load", timeout: 60000 });
        return null;
    },
    async reload() {
        await page.reload({ waitUntil: "load", timeout: 60000 });
        return null;
    },
    async back() {
        await traverse(-1);
        return null;
    },
    async forward() {
        await traverse(1);
        return null;
    },
    async url() {
        // The document's own: puppeteer's record of the frame's address misses a step of
        // history within the document (Back from a fragment to the address before it).
        return run("return location.href;");
    },
    async script({ script, args, async: isAsync }) {
        return run(script, args, isAsync);
    },
    async timeout({ ms }) {
        scriptTimeout = ms;
        return null;
    },
    async click({ element }) {
        const [x, y] = await centre(element, true);
        await page.mouse.click(x, y);
        return null;
    },
    async type({ text }) {
        for (const key of text) await page.keyboard.press(key);
        return null;
    },
    async upload({ element, paths }) {
        const handle = await page.evaluateHandle(
            (key, id) => document.__inkRefs.elements.get(id),
            ELEMENT,
            element[ELEMENT],
        );
        await handle.uploadFile(...paths);
        await handle.dispose();
        return null;
    },
    async actions({ sources }) {
        await actions(sources);
        return null;
    },
    async release() {
        await page.mainFrame().browsingContext.releaseActions();
        return null;
    },
    async screenshot() {
        return page.screenshot({ encoding: "base64" });
    },
    async viewport({ width, height, scale, mobile, touch }) {
        await page.setViewport({
            width,
            height,
            deviceScaleFactor: scale,
            isMobile: mobile,
            hasTouch: touch,
        });
        return null;
    },
    async front() {
        await page.bringToFront();
        return null;
    },
    async preload({ source }) {
        await page.evaluateOnNewDocument(source);
        return null;
    },
    async logs() {
        return Promise.all(logs.splice(0));
    },
    async quit() {
        if (browser) await browser.close();
        browser = null;
        return null;
    },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
    const request = JSON.parse(line);
    let answer;
    try {
        const command = commands[request.cmd];
        if (!command) throw new Error(`no command ${request.cmd}`);
        answer = { id: request.id, value: await command(request) };
    } catch (e) {
        const message = String(e && e.message ? e.message : e);
        let code = e.code || "javascript error";
        if (/stale element reference/.test(message)) code = "stale element reference";
        else if (/script timeout/.test(message)) code = "script timeout";
        answer = { id: request.id, error: code, message };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
    if (request.cmd === "quit") break;
}
if (browser) await browser.close();
process.exit(0);

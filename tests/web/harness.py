"""What the browser tests share: the site served on 127.0.0.1, a headless browser, reading the
page's canvas, and the console watched for errors.

The browser is INK_WEB_BROWSER: `chromium` (the default), driven through chromedriver, or
`firefox`, Firefox ESR driven over WebDriver BiDi (firefox.py), both behind Selenium's driver
interface. The site's folder comes from INK_WEB_SITE (CTest sets it); penframe from
INK_PENFRAME and pendump from INK_PENDUMP.
Screenshots and pictures of failures go to INK_WEB_SHOTS, by default to
web-shots/<browser>/<test class> in the build tree: INK_BUILD_DIR (CTest sets it), else the
repository's build/."""

import base64
import functools
import http.server
import os
import re
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import firefox
from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput

WIDTH, HEIGHT = 640, 480
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
BROWSERS = ("chromium", "firefox")
BROWSER = os.environ.get("INK_WEB_BROWSER") or "chromium"
if BROWSER not in BROWSERS:
    raise SystemExit(f"INK_WEB_BROWSER is {BROWSER!r}, not one of {', '.join(BROWSERS)}")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The accessibility checker, installed from the committed package-lock.json by scripts/setup.
AXE = os.path.join(ROOT, "node_modules", "axe-core", "axe.min.js")


def require_site():
    """The site's folder; a missing one is a failure that says how to build it."""
    site = os.environ.get("INK_WEB_SITE", "")
    for name in ("index.html", "player.html", "inkcraft.wasm", "inkshow.wasm", "hello.pen"):
        if not site or not os.path.isfile(os.path.join(site, name)):
            raise AssertionError(
                f"the web site is not built ({os.path.join(site or '?', name)} is missing): "
                "run `make web` first"
            )
    return site


def shots_dir(test):
    path = os.environ.get("INK_WEB_SHOTS")
    if not path:
        build = os.environ.get("INK_BUILD_DIR") or os.path.join(ROOT, "build")
        path = os.path.join(build, "web-shots", BROWSER, type(test).__name__)
    os.makedirs(path, exist_ok=True)
    return path


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".pen": "application/octet-stream",
    }

    headers_sent = {}
    cacheable = False
    answers = None

    def end_headers(self):
        for name, value in self.headers_sent.items():
            self.send_header(name, value)
        if not self.cacheable:
            self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        self.answers.append((self.path, int(code)))

    def log_message(self, *args):
        pass


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def handle_error(self, request, client_address):
        # A page that reloads or closes while a file is on its way hangs up: not an error here.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def site_file(path):
    """The file of the site that a path of its server names: the query and fragment are not
    the file's, and a folder's is its index.html."""
    path = path.lstrip("/").split("?")[0].split("#")[0]
    return path + "index.html" if path.endswith("/") or not path else path


# Whether a worker of the site's is in charge of the page.
CONTROLLED = "return !!(navigator.serviceWorker && navigator.serviceWorker.controller);"


class Site:
    """The site's folder served by http.server on 127.0.0.1, on a free port, in a thread;
    `headers` (name → value) are sent with every answer. Every answer says the browser may not
    keep it, unless `cacheable`: then they are an ordinary static server's, which a browser keeps
    and asks again only whether they changed. `answers` lists (path, status) of each request
    answered, in order."""

    def __init__(self, folder, headers=None, cacheable=False):
        self.answers = []
        kinds = {
            "headers_sent": dict(headers or {}),
            "cacheable": cacheable,
            "answers": self.answers,
        }
        answers = type("Handler", (_QuietHandler,), kinds)
        handler = functools.partial(answers, directory=folder)
        self.server = _Server(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def sent(self):
        """The site's files sent whole so far, each as often as it was sent."""
        return [site_file(path) for path, status in self.answers if status == 200]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# Errors thrown in the page or rejected promises nobody handled, kept where the test reads them.
# Installed before any script of the page runs.
_ERROR_WATCH = """
window.__inkErrors = [];
window.addEventListener('error', (e) => {
  if (e.target === window || e.error) {
    window.__inkErrors.push('uncaught: ' + (e.message || e.error));
  }
}, true);
window.addEventListener('unhandledrejection', (e) => {
  const r = e.reason;
  window.__inkErrors.push('unhandled rejection: ' + (r && r.stack ? r.stack : r));
});
"""


# The pages set no globals of their own: what a test drives is taken from their modules, as
# window.InkPlayer, window.inkPlayer (the player page's player, whichever it is now) and
# window.players (the embedding page's).
_PAGE_HOOKS = """
const done = arguments[arguments.length - 1];
const from = (name) => import(new URL(name, document.baseURI).href);
const page = location.pathname.split('/').pop();
Promise.all([
  from('ink-player.js'),
  page === 'player.html' ? from('player.js') : null,
  page === 'embed.html' ? from('embed.js') : null,
]).then(([player, playerPage, embedPage]) => {
  window.InkPlayer = player.InkPlayer;
  if (playerPage) {
    const hook = { get: playerPage.currentPlayer, configurable: true };
    Object.defineProperty(window, 'inkPlayer', hook);
  }
  if (embedPage) window.players = embedPage.players;
  done(null);
}, (e) => done(String(e)));
"""

# The pages whose players a test drives.
PLAYER_PAGES = ("player.html", "embed.html")


def take_page_hooks(driver):
    """The player pages' objects put where a test's scripts find them."""
    problem = driver.execute_async_script(_PAGE_HOOKS)
    if problem:
        raise AssertionError(f"the page's modules cannot be imported: {problem}")


# The players' events (all but the many "frame" ones) from the page's first script on, so that
# a test that takes hold of a player after it began still hears what it said: window.__said
# holds [player, type, detail].
_EVENT_RECORD = """
window.__said = [];
const dispatch = EventTarget.prototype.dispatchEvent;
EventTarget.prototype.dispatchEvent = function (event) {
  if (event instanceof CustomEvent && event.type !== 'frame') {
    window.__said.push([this, event.type, event.detail]);
  }
  return dispatch.call(this, event);
};
"""


def chromium_only(reason):
    """Skips a test, or a class of them, in the other browsers: `reason` says what of
    Chromium's it needs."""
    return unittest.skipIf(BROWSER != "chromium", f"Chromium only: {reason}")


# What Firefox reads from its preferences at its start, where Chromium's debugger emulates it
# at any time: media features, and a touch screen as the primary pointer.
_FIREFOX_TOUCH = {
    "ui.primaryPointerCapabilities": 1,  # coarse, no hover
    "ui.allPointerCapabilities": 1,
    "dom.w3c_touch_events.enabled": 1,
    "dom.maxtouchpoints.testing.value": 5,
}
_FIREFOX_MEDIA = {
    ("prefers-reduced-motion", "reduce"): {"ui.prefersReducedMotion": 1},
    ("prefers-reduced-motion", "no-preference"): {"ui.prefersReducedMotion": 0},
    ("prefers-color-scheme", "dark"): {"layout.css.prefers-color-scheme.content-override": 0},
    ("prefers-color-scheme", "light"): {"layout.css.prefers-color-scheme.content-override": 1},
}


def start_browser(downloads, width=1400, height=1000, browser=None, media=None, touch=False):
    """A headless browser (`browser`, else INK_WEB_BROWSER) with a fresh profile, its viewport
    `width` × `height`, the media features `media` (name → value) emulated; downloads go to
    `downloads`. Every document it opens watches for errors and records the players' events.
    `touch` makes Firefox's primary pointer a touch screen (Chromium's is emulated with the
    viewport, BrowserTest.emulate)."""
    browser = browser or BROWSER
    profile = tempfile.mkdtemp(prefix=f"ink-{browser}-")
    media = dict(media or {})
    if browser == "firefox":
        prefs = dict(_FIREFOX_TOUCH) if touch else {}
        for feature in media.items():
            prefs.update(_FIREFOX_MEDIA[feature])
        driver = firefox.FirefoxDriver(width, height, downloads, profile, prefs)
        for script in (_ERROR_WATCH, _EVENT_RECORD):
            driver.add_startup_script(script)
        driver.set_script_timeout(60)
        return driver, profile
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in (
        "--headless=new",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-dev-shm-usage",
        f"--user-data-dir={profile}",
        f"--window-size={width},{height}",
    ):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start its sandbox as root
    options.add_experimental_option(
        "prefs",
        {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
            "safebrowsing.enabled": False,
        },
    )
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd(
        "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads}
    )
    for script in (_ERROR_WATCH, _EVENT_RECORD):
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
    if media:
        features = [{"name": k, "value": v} for k, v in media.items()]
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": features})
    driver.set_script_timeout(60)
    return driver, profile


def add_startup_script(driver, source):
    """`source` runs in every document the browser opens from now on, before the page's own."""
    if isinstance(driver, firefox.FirefoxDriver):
        driver.add_startup_script(source)
    else:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})


# RGBA bytes the page holds (the expression in RGBA_SOURCE) as RGB, carried across as base64.
_RGB_OF_RGBA = """
const d = RGBA_SOURCE;
if (!d) return null;
const rgb = new Uint8Array(d.length / 4 * 3);
for (let i = 0, j = 0; i < d.length; i += 4) {
  rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2];
}
let s = '';
for (let i = 0; i < rgb.length; i += 0x8000) {
  s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
}
return btoa(s);
"""

# The canvas (arguments[0]) as [width, height, its RGB in base64], read with getImageData.
_READ_CANVAS = """
const canvas = arguments[0];
const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const rgb = (() => { RGB_OF_RGBA })();
return [canvas.width, canvas.height, rgb];
""".replace(
    "RGB_OF_RGBA", _RGB_OF_RGBA.replace("RGBA_SOURCE", "pixels")
)


# Every rule axe-core has for the page as it is now: [id, help, [the nodes' selectors]] of each
# violation, or a string saying why it did not run.
_AXE_RUN = """
const done = arguments[arguments.length - 1];
axe.run(document, { resultTypes: ['violations'] }).then(
  (r) => done(r.violations.map((v) => [v.id, v.help, v.nodes.map((n) => n.target.join(' '))])),
  (e) => done(String(e)),
);
"""


@functools.lru_cache(maxsize=None)
def axe_source():
    if not os.path.isfile(AXE):
        raise AssertionError(f"axe-core is not installed ({AXE} is missing): run scripts/setup")
    with open(AXE, encoding="utf-8") as f:
        return f.read()


def penframe(pen, k, out_dir):
    """The native picture inkshow shows after `k` samples of `pen`, as a PNG in `out_dir`."""
    tool = os.environ.get("INK_PENFRAME", "")
    if not os.access(tool, os.X_OK):
        raise AssertionError(f"penframe not found at {tool!r} (INK_PENFRAME)")
    out = os.path.join(out_dir, f"frame-{k}.png")
    subprocess.run([tool, pen, str(k), out], check=True, timeout=30)
    return out


def pendump(path):
    """(name, [(x, y, flag)]) of the recording at `path`, as the programs' reader takes it."""
    tool = os.environ.get("INK_PENDUMP", "")
    if not os.access(tool, os.X_OK):
        raise AssertionError(f"pendump not found at {tool!r} (INK_PENDUMP)")
    lines = subprocess.run(
        [tool, path], check=True, timeout=30, capture_output=True, text=True
    ).stdout.splitlines()
    heading = re.fullmatch(r"# name (.*), (\d+) samples", lines[0])
    if not heading:
        raise AssertionError(f"pendump's first line is {lines[0]!r}")
    samples = [tuple(int(v) for v in line.split()) for line in lines[1:]]
    if len(samples) != int(heading[2]):
        raise AssertionError(f"pendump listed {len(samples)} of {heading[2]} samples")
    return heading[1], samples


def pendump_bytes(data):
    """pendump of a recording's bytes."""
    with tempfile.NamedTemporaryFile(suffix=".pen") as f:
        f.write(data)
        f.flush()
        return pendump(f.name)


class Layout:
    """The recording's layout as the programs' module states it: its header's size, where the
    sample count lies in it (the count ends the header), and a sample's size."""

    def __init__(self, facts):
        self.header_bytes = facts["headerBytes"]
        self.count_offset = facts["countOffset"]
        self.sample_bytes = facts["sampleBytes"]

    def with_count(self, data, count):
        """A recording's bytes with another sample count in its header."""
        width = self.header_bytes - self.count_offset
        at = self.count_offset
        return data[:at] + count.to_bytes(width, "little") + data[at + width :]

    def cut(self, samples, extra=0):
        """How many bytes hold the header, `samples` samples and `extra` bytes more."""
        return self.header_bytes + self.sample_bytes * samples + extra


def png_rgb(path):
    """A PNG's pixels as RGB bytes (an indexed PNG's indices through its palette)."""
    with Image.open(path) as image:
        if image.size != (WIDTH, HEIGHT):
            raise AssertionError(f"{path} is {image.size}, not {WIDTH}x{HEIGHT}")
        return image.convert("RGB").tobytes()


def save_rgb(rgb, path):
    Image.frombytes("RGB", (WIDTH, HEIGHT), rgb).save(path)


def differing_pixels(a, b):
    """(x, y) of every pixel where two RGB pictures differ."""
    out = []
    for i in range(0, min(len(a), len(b)), 3):
        if a[i : i + 3] != b[i : i + 3]:
            p = i // 3
            out.append((p % WIDTH, p // WIDTH))
    return out


# How the browsers name a file they are still saving: Chromium as name.crdownload, Firefox as
# name beside a name.part that holds what came so far.
_BEING_SAVED = (".crdownload", ".part")


def saved_downloads(folder):
    """The names of the files in `folder` once every one is saved, or None while there is none
    or one is still being saved."""
    names = [n for n in os.listdir(folder) if not n.startswith(".")]
    if not names or any(n.endswith(_BEING_SAVED) for n in names):
        return None
    return names


def wait_for(condition, timeout, what, interval=0.05):
    """Polls `condition` until it returns something true; fails saying `what` after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except StaleElementReferenceException:
            value = None  # the page replaced what was being read: look again
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# What one browser reports of its own, and the other not at all: Chromium's look for a
# favicon.ico; Firefox's word on a fetch of the offline worker that did not finish, as when a
# reload cuts one short or the server is gone (a file the page needs and lacks shows in its own
# messages, which the tests read).
_BROWSERS_OWN = (
    "favicon.ico",
    "A ServiceWorker intercepted the request and encountered an unexpected error",
)


class BrowserTest(unittest.TestCase):
    """One served site and one browser for the tests of a class."""

    window = (1400, 1000)
    headers = {}  # sent with every file of the site
    cacheable = False  # the answers an ordinary static server's, which the browser keeps (Site)
    media = {}  # media features emulated for the whole class, as {"prefers-...": value}

    @classmethod
    def site_folder(cls):
        """The folder served: the site, unless a test class serves pages of its own."""
        return require_site()

    @classmethod
    def setUpClass(cls):
        cls.site_path = cls.site_folder()
        cls.site = Site(cls.site_path, cls.headers, cls.cacheable)
        cls.downloads = tempfile.mkdtemp(prefix="ink-downloads-")
        try:
            cls.driver, cls.profile = start_browser(cls.downloads, *cls.window, media=cls.media)
        except Exception:
            cls.site.close()
            raise
        cls.started_with = (dict(cls.media), False)

    def start_with(self, media, touch):
        """The browser as started with the media features `media` and, when `touch`, a touch
        screen: Firefox, which reads them at its start, starts again if it was not (with the
        test's startup scripts)."""
        if BROWSER != "firefox" or type(self).started_with == (media, touch):
            return
        cls = type(self)
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.driver, cls.profile = start_browser(
            cls.downloads, *cls.window, media=media, touch=touch
        )
        cls.started_with = (dict(media), touch)
        for source in self.startup_scripts:
            add_startup_script(self.driver, source)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.site.close()
            shutil.rmtree(cls.profile, ignore_errors=True)
            shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.startup_scripts = []
        self.start_with(self.media, False)  # as the class has it, whatever an earlier test did
        self.driver.get_log("browser")  # what earlier tests left is theirs

    def open(self, page):
        self.driver.get(self.site.url + page)
        # The checker is there from the start, so that the listeners it adds are not taken for
        # the page's.
        self.inject_axe()
        if page.split("?")[0] in PLAYER_PAGES:
            take_page_hooks(self.driver)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def module_answer(self, expression, *args):
        """What `expression` makes of the facts (`f`) of inkshow's module, in the open page."""
        script = (
            "const done = arguments[arguments.length - 1];"
            "import(new URL('program-module.js', document.baseURI).href)"
            ".then((m) => m.programFacts('inkshow', new URL('inkshow.js', document.baseURI)))"
            f".then((f) => done({{ ok: ({expression}) }}), (e) => done({{ error: String(e) }}));"
        )
        answer = self.driver.execute_async_script(script, *args)
        if "error" in answer:
            raise AssertionError(f"the module did not answer: {answer['error']}")
        return answer["ok"]

    def layout(self):
        """The recording's layout, from the programs' module."""
        return Layout(self.module_answer("f.recording"))

    def recording_problem(self, data):
        """Null for bytes the programs take as a recording, else why not."""
        return self.module_answer(
            "f.recordingProblem(Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0)))",
            base64.b64encode(data).decode(),
        )

    def page_listeners(self):
        """How many listeners the window and the document hold, by the event they wait for;
        None where the browser's driver cannot tell (Firefox)."""
        if BROWSER != "chromium":
            return None  # only Chromium's debugger lists them: there the counts are compared
        counts = {}
        for expression in ("window", "document"):
            handle = self.driver.execute_cdp_cmd("Runtime.evaluate", {"expression": expression})
            listeners = self.driver.execute_cdp_cmd(
                "DOMDebugger.getEventListeners", {"objectId": handle["result"]["objectId"]}
            )["listeners"]
            for listener in listeners:
                key = f"{expression} {listener['type']}"
                counts[key] = counts.get(key, 0) + 1
        return counts

    def add_startup_script(self, source):
        """`source` runs in every document opened from now on, before the page's scripts."""
        add_startup_script(self.driver, source)
        self.startup_scripts.append(source)

    def emulate(self, width, height, touch=True, scale=3, mobile=True):
        """The viewport as a device's screen of `width` × `height` CSS pixels (a phone's unless
        `mobile` is false), `scale` device pixels to one, with a touch screen when `touch`,
        for the rest of the test."""
        if BROWSER == "firefox":
            self.start_with(type(self).started_with[0], touch)
            self.driver.emulate(width, height, scale, mobile, touch)
            self.addCleanup(lambda: self.driver.emulate(*self.window, 1, False, False))
            return
        self.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile},
        )
        self.addCleanup(self.driver.execute_cdp_cmd, "Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd(
            "Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5}
        )
        if touch:
            self.addCleanup(
                self.driver.execute_cdp_cmd,
                "Emulation.setTouchEmulationEnabled",
                {"enabled": False},
            )

    def emulate_media(self, features):
        """The media features `features` (name → value) besides the class's, for the rest of
        the test. Firefox reads them from its preferences at its start: it starts again."""
        wanted = {**self.media, **features}
        if BROWSER == "firefox":
            self.start_with(wanted, type(self).started_with[1])
            return
        listed = [{"name": k, "value": v} for k, v in wanted.items()]
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": listed})
        listed = [{"name": k, "value": v} for k, v in self.media.items()]
        self.addCleanup(
            self.driver.execute_cdp_cmd, "Emulation.setEmulatedMedia", {"features": listed}
        )

    def finger(self, points, hold=0.1):
        """A finger down at the first viewport point, moved through the rest, lifted."""
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.driver, mouse=finger, duration=15)
        actions.pointer_action.move_to_location(*points[0])
        actions.pointer_action.pointer_down()
        actions.pointer_action.pause(hold)
        for p in points[1:]:
            actions.pointer_action.move_to_location(*p)
        actions.pointer_action.pause(0.1)
        actions.pointer_action.pointer_up()
        actions.pointer_action.pause(0.2)
        actions.perform()

    def shot(self, name):
        """A screenshot of the page, which is also checked for accessibility as it is."""
        path = os.path.join(shots_dir(self), f"{self.id().split('.')[-1]}-{name}.png")
        self.driver.save_screenshot(path)
        self.assertAccessible(name)
        return path

    def inject_axe(self):
        if not self.js("return typeof window.axe === 'object';"):
            self.js(axe_source())

    def assertAccessible(self, what):
        """axe-core finds nothing wrong with the page as it is now."""
        self.inject_axe()
        found = self.driver.execute_async_script(_AXE_RUN)
        if isinstance(found, str):
            self.fail(f"{what}: axe-core did not run: {found}")
        said = "; ".join(f"{rule} ({help_}) at {', '.join(nodes)}" for rule, help_, nodes in found)
        self.assertEqual(found, [], f"{what}: axe-core finds {said}")

    # --- the canvas ---------------------------------------------------------------------

    def canvas_rgb(self, canvas):
        width, height, data = self.js(_READ_CANVAS, canvas)
        self.assertEqual((width, height), (WIDTH, HEIGHT), "the canvas is not 640 x 480")
        return base64.b64decode(data)

    def page_rgb(self, rgba_expression):
        """RGB bytes of a 640 x 480 RGBA array the page holds, or None."""
        data = self.js(_RGB_OF_RGBA.replace("RGBA_SOURCE", rgba_expression))
        return None if data is None else base64.b64decode(data)

    def pixel(self, canvas, x, y):
        return tuple(
            self.js(
                "return Array.from(arguments[0].getContext('2d')"
                ".getImageData(arguments[1], arguments[2], 1, 1).data.slice(0, 3));",
                canvas,
                x,
                y,
            )
        )

    def assertPictureEqual(self, rgb, png, name):
        """The canvas's RGB equals the PNG's, pixel for pixel; a difference keeps both."""
        want = png_rgb(png)
        diff = differing_pixels(rgb, want)
        if diff:
            base = os.path.join(shots_dir(self), f"{self.id().split('.')[-1]}-{name}")
            save_rgb(rgb, base + "-page.png")
            save_rgb(want, base + "-native.png")
            self.fail(
                f"{name}: {len(diff)} pixels differ from {png}, first at {diff[:5]}; "
                f"pictures in {base}-page.png and -native.png"
            )

    # --- the console --------------------------------------------------------------------

    def page_errors(self, allowed=()):
        """SEVERE console entries and uncaught exceptions, less what a browser alone reports
        (_BROWSERS_OWN) and those containing one of `allowed`."""
        found = []
        for entry in self.driver.get_log("browser"):
            if entry.get("level") == "SEVERE":
                found.append(entry.get("message", ""))
        found += self.js("return window.__inkErrors || [];")
        allowed = (*_BROWSERS_OWN, *allowed)
        return [m for m in found if not any(a in m for a in allowed)]

    def assertNoPageErrors(self, allowed=()):
        errors = self.page_errors(allowed)
        self.assertEqual(errors, [], "the page reported errors in its console")

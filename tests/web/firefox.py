"""Firefox ESR behind Selenium's driver interface, for the browser tests.

There is no geckodriver on these machines: Firefox speaks WebDriver BiDi itself, and
firefox_driver.mjs drives it with puppeteer-core. FirefoxDriver is Selenium's remote driver
whose command executor hands each WebDriver command the tests use to that process, one JSON
line each way, so that find_element, the elements' click, send_keys and text, ActionChains
and ActionBuilder, execute_script and screenshots work as they do in Chromium."""

import json
import os
import subprocess
import threading

from selenium.webdriver.remote.command import Command
from selenium.webdriver.remote.webdriver import WebDriver

HERE = os.path.dirname(os.path.abspath(__file__))
NODE = os.environ.get("INK_NODE", "/usr/bin/node")
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# Finding elements as WebDriver does, by a strategy and a value, under a root (or the document).
_FIND = """
const [using, value, root, many] = arguments;
const scope = root || document;
let found;
if (using === 'css selector') {
  found = Array.from(scope.querySelectorAll(value));
} else if (using === 'link text' || using === 'partial link text') {
  const links = Array.from(scope.querySelectorAll('a'));
  const text = (a) => a.innerText.trim();
  found = links.filter((a) => using === 'link text' ? text(a) === value : text(a).includes(value));
} else if (using === 'xpath') {
  const r = document.evaluate(value, scope, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
  found = [];
  for (let i = 0; i < r.snapshotLength; i++) found.push(r.snapshotItem(i));
} else if (using === 'tag name') {
  found = Array.from(scope.getElementsByTagName(value));
} else {
  throw new Error('unknown strategy ' + using);
}
return many ? found : found[0] || null;
"""

# The focus to an element before keys are sent to it, the caret at the end of its text.
_FOCUS = """
const e = arguments[0];
if (document.activeElement !== e) e.focus();
if (typeof e.value === 'string' && typeof e.setSelectionRange === 'function') {
  try { e.setSelectionRange(e.value.length, e.value.length); } catch (_) { /* not a text field */ }
}
return e.type === 'file';
"""


class _Node:
    """The driving process: one request, one answer."""

    def __init__(self):
        self.process = subprocess.Popen(
            [NODE, os.path.join(HERE, "firefox_driver.mjs")],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
            encoding="utf-8",
        )
        self.lock = threading.Lock()
        self.next = 0

    def call(self, cmd, **fields):
        with self.lock:
            self.next += 1
            self.process.stdin.write(json.dumps({"id": self.next, "cmd": cmd, **fields}) + "\n")
            self.process.stdin.flush()
            line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"the Firefox driver stopped (exit {self.process.poll()})")
        return json.loads(line)

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(timeout=20)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


class _Executor:
    """WebDriver commands as the driving process's, answered as a remote end would."""

    def __init__(self, node):
        self.node = node

    def close(self):
        pass  # the process ends with FirefoxDriver.quit

    def execute(self, command, params):
        try:
            return {"status": 0, "value": self._run(command, params or {})}
        except _Failure as e:
            value = {"value": {"error": e.code, "message": e.message}}
            return {"status": 500, "value": json.dumps(value)}

    def _call(self, cmd, **fields):
        answer = self.node.call(cmd, **fields)
        if "error" in answer:
            raise _Failure(answer["error"], answer.get("message", ""))
        return answer["value"]

    def _script(self, script, *args):
        return self._call("script", script=script, args=list(args), **{"async": False})

    def _find(self, params, many):
        root = {ELEMENT: params["id"]} if "id" in params else None
        found = self._script(_FIND, params["using"], params["value"], root, many)
        if found is None:
            raise _Failure("no such element", f"no element {params['using']} {params['value']!r}")
        return found

    def _run(self, command, p):
        element = {ELEMENT: p["id"]} if "id" in p else None
        if command == Command.NEW_SESSION:
            return {"sessionId": "firefox", "capabilities": {"browserName": "firefox"}}
        if command == Command.GET:
            return self._call("get", url=p["url"])
        if command == Command.REFRESH:
            return self._call("reload")
        if command == Command.GO_BACK:
            return self._call("back")
        if command == Command.GO_FORWARD:
            return self._call("forward")
        if command == Command.GET_CURRENT_URL:
            return self._call("url")
        if command == Command.GET_TITLE:
            return self._script("return document.title;")
        if command in (Command.W3C_EXECUTE_SCRIPT, Command.W3C_EXECUTE_SCRIPT_ASYNC):
            is_async = command == Command.W3C_EXECUTE_SCRIPT_ASYNC
            return self._call("script", script=p["script"], args=p["args"], **{"async": is_async})
        if command == Command.SET_TIMEOUTS:
            if "script" in p:
                self._call("timeout", ms=p["script"])
            return None
        if command in (Command.FIND_ELEMENT, Command.FIND_CHILD_ELEMENT):
            return self._find(p, False)
        if command in (Command.FIND_ELEMENTS, Command.FIND_CHILD_ELEMENTS):
            return self._find(p, True)
        if command == Command.CLICK_ELEMENT:
            return self._call("click", element=element)
        if command == Command.SEND_KEYS_TO_ELEMENT:
            if self._script(_FOCUS, element):
                return self._call("upload", element=element, paths=p["text"].split("\n"))
            return self._call("type", text=p["text"])
        if command == Command.GET_ELEMENT_TEXT:
            return self._script("return arguments[0].innerText;", element)
        if command == Command.GET_ELEMENT_PROPERTY:
            return self._script("return arguments[0][arguments[1]];", element, p["name"])
        if command == Command.GET_ELEMENT_TAG_NAME:
            return self._script("return arguments[0].tagName.toLowerCase();", element)
        if command == Command.IS_ELEMENT_ENABLED:
            return self._script("return !arguments[0].matches(':disabled');", element)
        if command == Command.IS_ELEMENT_SELECTED:
            return self._script(
                "const e = arguments[0]; return !!(e.checked || e.selected);", element
            )
        if command == Command.GET_ELEMENT_RECT:
            return self._script(
                "const r = arguments[0].getBoundingClientRect();"
                "return {x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height};",
                element,
            )
        if command == Command.W3C_GET_ACTIVE_ELEMENT:
            return self._script("return document.activeElement;")
        if command == Command.W3C_ACTIONS:
            return self._call("actions", sources=p["actions"])
        if command == Command.W3C_CLEAR_ACTIONS:
            return self._call("release")
        if command == Command.SET_WINDOW_RECT:
            # Headless, the window is its viewport.
            return self._call(
                "viewport", width=p["width"], height=p["height"], scale=1, mobile=False, touch=False
            )
        if command == Command.SCREENSHOT:
            return self._call("screenshot")
        if command == Command.GET_LOG:
            return self._call("logs")
        if command == Command.QUIT:
            return self._call("quit")
        raise _Failure("unsupported operation", f"the Firefox driver has no {command}")


class _Failure(Exception):
    def __init__(self, code, message):
        super().__init__(f"{code}: {message}")
        self.code, self.message = code, message


class FirefoxDriver(WebDriver):
    """Headless Firefox ESR in `profile`, its viewport `width` × `height`, downloads saved
    to `downloads`, with the preferences `prefs` besides."""

    def __init__(self, width, height, downloads, profile, prefs=None):
        self.node = _Node()
        executor = _Executor(self.node)
        try:
            executor._call(
                "launch",
                width=width,
                height=height,
                downloads=downloads,
                profile=profile,
                prefs=prefs or {},
            )
            super().__init__(command_executor=executor)
        except BaseException:
            self.node.close()
            raise
        self._is_remote = False  # files are sent by their paths, on this machine

    def emulate(self, width, height, scale, mobile, touch):
        """The viewport as a device's screen."""
        self.command_executor._call(
            "viewport", width=width, height=height, scale=scale, mobile=mobile, touch=touch
        )

    def take_focus(self):
        """The focus back to the page from Firefox's own window (where Tab past the page's last
        stop takes it)."""
        self.command_executor._call("front")

    def add_startup_script(self, source):
        """`source` runs in every document opened from now on, before the page's scripts."""
        self.command_executor._call("preload", source=source)

    def quit(self):
        try:
            super().quit()
        finally:
            self.node.close()

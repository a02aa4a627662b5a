"""What each program's module and its glue link, read from their bytes (text a piece of code
carries is there only when the code is): the player's and the maker's modules have no headless
host and no input script parser, which only the exporter's renders under, and refuse that host;
only the maker's has DOS's directory search, as only the maker lists a directory, and with it
the local time zone's rules (its files' dates), which the page's clock of day does without;
no glue has emscripten's browser library (its main loop, full screen and preloading), which
nothing of the pages calls, nor the C++ exceptions' run-time, as nothing of the tree throws; no
module has the types' records of run-time type information, which nothing of the tree asks."""

import os
import unittest

# Text of each piece of code, as the module holds it.
HEADLESS_HOST = b"cannot read the input script "
SCRIPT_PARSER = b"times must not go backwards"
NO_HEADLESS_HOST = b"this program was built without the headless host"
DIRECTORY_SEARCH = b"!#$%&'()-@^_`{}~"  # the characters of DOS names besides letters and digits
LOCAL_TIME = b"function __localtime_js("
BROWSER_LIBRARY = b"var Browser={"
EXCEPTIONS = b"function ExceptionInfo("
HOST_TYPE_NAME = b"N2pc4HostE"  # the machine's host class, as its type record names it

# (file of the site, text, whether the file holds it)
CASES = (
    ("inkshow.wasm", HEADLESS_HOST, False),
    ("inkshow.wasm", SCRIPT_PARSER, False),
    ("inkshow.wasm", NO_HEADLESS_HOST, True),
    ("inkcraft.wasm", HEADLESS_HOST, False),
    ("inkcraft.wasm", SCRIPT_PARSER, False),
    ("inkcraft.wasm", NO_HEADLESS_HOST, True),
    ("inkexport.wasm", HEADLESS_HOST, True),
    ("inkexport.wasm", SCRIPT_PARSER, True),
    ("inkexport.wasm", NO_HEADLESS_HOST, False),
    ("inkshow.wasm", DIRECTORY_SEARCH, False),
    ("inkcraft.wasm", DIRECTORY_SEARCH, True),
    ("inkexport.wasm", DIRECTORY_SEARCH, False),
    ("inkshow.js", LOCAL_TIME, False),
    ("inkcraft.js", LOCAL_TIME, True),
    ("inkexport.js", LOCAL_TIME, False),
    ("inkshow.js", BROWSER_LIBRARY, False),
    ("inkcraft.js", BROWSER_LIBRARY, False),
    ("inkexport.js", BROWSER_LIBRARY, False),
    ("inkshow.js", EXCEPTIONS, False),
    ("inkcraft.js", EXCEPTIONS, False),
    ("inkexport.js", EXCEPTIONS, False),
    ("inkshow.wasm", HOST_TYPE_NAME, False),
    ("inkcraft.wasm", HOST_TYPE_NAME, False),
    ("inkexport.wasm", HOST_TYPE_NAME, False),
)


class ModuleContentsTest(unittest.TestCase):
    def test_each_module_links_what_its_program_uses(self):
        site = os.environ.get("INK_WEB_SITE", "")
        for name, text, held in CASES:
            path = os.path.join(site, name)
            if not os.path.isfile(path):
                raise AssertionError(f"no {path}: run `make web` first")
            with open(path, "rb") as f:
                data = f.read()
            with self.subTest(file=name, text=text):
                self.assertEqual(text in data, held)


if __name__ == "__main__":
    unittest.main()

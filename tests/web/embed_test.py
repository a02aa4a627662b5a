"""The player in a page of one's own, from its list of files: the list embed.html shows (the
build's one list), docs/web.md's the same, every module the listed scripts import listed, and a
blank page served with exactly those files and a recording: it plays, and makes its GIF."""

import html
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")
REPLAY_PNG = os.path.join(SOURCE, "docs", "replay.png")
# The programs' modules, which the player loads by their names beside it.
PROGRAM_MODULES = ("inkshow.js", "inkexport.js")


def code_names(markup):
    return [html.unescape(name) for name in re.findall(r"<code>(.*?)</code>", markup)]


def page_lists(site):
    """(the player's files, those its GIF and video downloads add, the embedding code) as
    embed.html of `site` shows them."""
    with open(os.path.join(site, "embed.html"), encoding="utf-8") as f:
        page = f.read()
    files = re.search(r'<span id="player-files">(.*?)</span>', page, re.S)
    gif = re.search(r'<span id="player-gif-files">(.*?)</span>', page, re.S)
    if not files or not gif:
        raise AssertionError("embed.html shows no list of the player's files")
    code = re.search(r"<pre><code>(.*?)</code></pre>", page[gif.end() :], re.S)
    return code_names(files[1]), code_names(gif[1]), html.unescape(code[1])


def imports(script):
    """The files beside it that a module's source imports, statically or when asked."""
    return re.findall(r"""(?:\bfrom|\bimport)\s*\(?\s*["']\./([^"']+)["']""", script)


# A page of one's own: nothing but the embedding code embed.html shows.
BLANK_PAGE = """<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>A page of one's own</title></head>
<body>
<main>
<h1>A page of one's own</h1>
CODE
</main>
</body>
</html>
"""


class EmbedFilesTest(harness.BrowserTest):
    @classmethod
    def site_folder(cls):
        """A folder with exactly the listed files, the recording and the blank page."""
        site = harness.require_site()
        files, gif, code = page_lists(site)
        folder = tempfile.mkdtemp(prefix="ink-own-page-")
        for name in files + gif:
            shutil.copy(os.path.join(site, name), folder)
        shutil.copy(HELLO, folder)
        with open(os.path.join(folder, "blank.html"), "w", encoding="utf-8") as f:
            f.write(BLANK_PAGE.replace("CODE", code))
        cls.folder = folder
        return folder

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            shutil.rmtree(cls.folder, ignore_errors=True)

    def test_the_list_is_every_file_the_player_takes_and_docs_web_md_gives_it(self):
        files, gif, _ = page_lists(harness.require_site())
        self.assertIn("ink-player.js", files)
        # The scripts listed are those ink-player.js imports, in turn, and the programs'.
        scripts = {name for name in files + gif if name.endswith(".js")}
        reached, todo = set(), ["ink-player.js"]
        while todo:
            name = todo.pop()
            reached.add(name)
            with open(os.path.join(self.folder, name), encoding="utf-8") as f:
                for imported in imports(f.read()):
                    self.assertIn(imported, scripts, f"{name} imports {imported}, not listed")
                    if imported not in reached:
                        todo.append(imported)
        self.assertEqual(reached | set(PROGRAM_MODULES), scripts)
        # docs/web.md lists the same, in the same order.
        with open(os.path.join(SOURCE, "docs", "web.md"), encoding="utf-8") as f:
            docs = f.read()
        said = re.search(
            r"takes\sone\sscript\sand\sone\scall\.\sServe\s(.*?)\sbeside\sthe\spage\s\(and\s(.*?)\s"
            r"for\sits\s\*Download\sGIF\*,\s\*Download\sMP4\*\sand\s\*Download\sWebM\*\)",
            docs,
            re.S,
        )
        self.assertIsNotNone(said, "docs/web.md lists no files to serve")
        self.assertEqual(re.findall(r"`([^`]+)`", said[1]), files, "docs/web.md's list")
        self.assertEqual(re.findall(r"`([^`]+)`", said[2]), gif, "docs/web.md's GIF files")

    def test_a_blank_page_with_those_files_plays_and_makes_its_gif(self):
        self.driver.get(self.site.url + "blank.html")
        drawing = "#drawing"
        harness.wait_for(
            lambda: int(self.js("return document.querySelector('#drawing').dataset.sample || 0;"))
            > 120,
            15,
            "the embedded player to play",
        )
        self.assertEqual(
            self.js("return document.querySelector('#drawing').dataset.state;"), "playing"
        )
        self.shot("playing")
        # The player, as it told of itself, paused at the end shows inkshow's finished picture.
        self.js(
            "window.player = window.__said.find(([, type]) => type === 'ready')[0];"
            "player.pause().then(() => player.seek(player.totalSamples));"
        )
        canvas = self.driver.find_element("css selector", f"{drawing} canvas")
        want = harness.png_rgb(REPLAY_PNG)
        harness.wait_for(
            lambda: not harness.differing_pixels(self.canvas_rgb(canvas), want),
            15,
            "the finished picture",
        )
        # Its Download GIF works with the files listed for it.
        self.driver.find_element("css selector", f"{drawing} .gif-download").click()
        saved = os.path.join(self.downloads, "hello.gif")
        harness.wait_for(lambda: harness.saved_downloads(self.downloads), 20, "the GIF")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(6), b"GIF89a")
        self.shot("finished")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()

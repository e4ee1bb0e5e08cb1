#!/usr/bin/env python3
"""Every relative link of every Markdown file in the tree leads somewhere: the
file or folder exists, and an anchor names a heading of the page it points to
(GitHub's way of making an anchor from a heading). Pages move between the
README and docs/ as the project grows; a link left behind fails here.

    links_test.py [ROOT]    ROOT defaults to the checkout
"""
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))

# [text](target) and [text](target "title"); images too. Code spans and fenced
# blocks are taken out first, since a link shown as code is not a link.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
FENCE = re.compile(r"^(```|~~~).*?^\1", re.S | re.M)
CODE = re.compile(r"`[^`\n]*`")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$", re.M)
HTML_ANCHOR = re.compile(r"<a\s+(?:name|id)=\"([^\"]+)\"")


def markdown_files():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "*.md"], check=True,
                            capture_output=True, text=True).stdout.split()
    return [os.path.join(ROOT, f) for f in listed if os.path.exists(os.path.join(ROOT, f))]


def slug(heading):
    """A heading's anchor: inline markup dropped, lower case, punctuation
    removed, spaces to hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").replace("*", "")
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            body = FENCE.sub("", f.read())
        found, seen = set(), {}
        for _, heading in HEADING.findall(body):
            base = slug(heading)
            count = seen.get(base, 0)
            found.add(base if count == 0 else f"{base}-{count}")
            seen[base] = count + 1
        found.update(HTML_ANCHOR.findall(body))
        cache[path] = found
    return cache[path]


def broken_links(page):
    with open(page, encoding="utf-8") as f:
        body = CODE.sub("", FENCE.sub("", f.read()))
    for target in LINK.findall(body):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
            continue  # an address, a mailto: or the like: not ours to check
        path, _, anchor = target.partition("#")
        destination = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(destination):
            yield f"{target}: no such file"
        elif anchor and destination.endswith(".md") and anchor not in anchors(destination):
            yield f"{target}: no heading makes the anchor #{anchor}"


class Links(unittest.TestCase):
    def test_every_relative_link_and_anchor_resolves(self):
        pages = markdown_files()
        self.assertTrue(any(p.endswith("README.md") for p in pages))
        for page in pages:
            with self.subTest(page=os.path.relpath(page, ROOT)):
                self.assertEqual(list(broken_links(page)), [])

    def test_a_moved_page_or_heading_is_caught(self):
        # The checker itself: a missing file and a missing anchor are both found.
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "a.md")
            with open(os.path.join(folder, "b.md"), "w") as f:
                f.write("# Title\n\n## Two words `here`\n")
            with open(page, "w") as f:
                f.write("[ok](b.md#two-words-here) [gone](c.md) [bad](b.md#nothing)\n"
                        "`[code](not-a-link.md)`\n")
            self.assertEqual(list(broken_links(page)),
                             ["c.md: no such file", "b.md#nothing: no heading makes the anchor #nothing"])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The page as its visitors meet it in headless Chromium (see devtools.py):

  visitor_check.py axe CHROMIUM AXE_JS PAGE...
      axe-core's rules on each page at 1366 and 320 px, light and dark, every section laid
      out: a line "PAGE WIDTH SCHEME RULE: TARGET..." per violation, nothing when none.
  visitor_check.py order CHROMIUM PAGE WIDTH
      the blocks of <body> and of <main> in document order, each as "tag.class#id" on one
      line, "drawn out of order: ..." for a block drawn above the one before it; then each
      link or field that Tab reaches from the top in turn, and "tab out of order: ..." for
      one drawn above or left of the one before it on its line.
  visitor_check.py search CHROMIUM PAGE TEXT
      the search box typed TEXT, then cleared, then the page with scripts off: a line for
      each, with the rows and sections shown and what the page says.

  visitor_check.py print CHROMIUM PAGE
      the page printed to PDF (printToPDF) on A4 and on US Letter, and its text as
      pdftotext reads it, sheet by sheet: a line "PAPER sheet N" before each sheet's lines,
      blank lines left out.

Exits 0 when it could look, 2 when the browser could not be driven."""
import base64
import json
import subprocess
import sys
import tempfile

from devtools import Browser, Tab

LAID_OUT = "(() => { const s = document.createElement('style');" \
           " s.textContent = 'section{content-visibility:visible !important}';" \
           " document.head.appendChild(s); })()"

BLOCKS = r"""
(() => {
  const name = (e) => e.localName + (e.className ? '.' + e.className.replace(/ /g, '.') : '') + (e.id ? '#' + e.id : '');
  const out = [];
  for (const parent of [document.body, document.querySelector('main')]) {
    if (!parent) continue;
    let last = null;
    for (const e of parent.children) {
      const r = e.getBoundingClientRect();
      if (getComputedStyle(e).display === 'none' || (r.width === 0 && r.height === 0)) continue;
      out.push(name(e));
      if (last && r.top < last.bottom - 1) out.push('drawn out of order: ' + name(e));
      last = r;
    }
  }
  return out;
})()
"""

FOCUSED = r"""
(() => {
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  const r = e.getBoundingClientRect(), again = e.hasAttribute('data-tabbed');
  e.setAttribute('data-tabbed', '');
  return {what: e.localName + ' ' + (e.getAttribute('href') || e.id), again,
          top: r.top + scrollY, left: r.left, bottom: r.bottom + scrollY};
})()
"""

SHOWN = r"""
(() => {
  const shown = (e) => e.getClientRects().length > 0;
  const rows = [...document.querySelectorAll('tr.file')];
  const visible = rows.filter(shown);
  const names = visible.length <= 5 ? visible.map(r => r.querySelector('td.name').textContent).join(',') : '...';
  const sections = [...document.querySelectorAll('main section')].filter(shown).map(s => s.id).join(',');
  const box = document.querySelector('search.find');
  return `box ${box && shown(box) ? 'shown' : 'hidden'}, ${visible.length} of ${rows.length} rows shown (${names}), ` +
         `sections ${sections}, says "${box ? box.querySelector('.found').textContent : ''}"`;
})()
"""


def axe(chromium, script, pages):
    with open(script, encoding="utf-8") as f:
        source = f.read()
    with Browser(chromium) as tools:
        for page in pages:
            for width in (1366, 320):
                for scheme in ("light", "dark"):
                    tab = Tab(tools, page, width, scheme=scheme)
                    tab.evaluate(LAID_OUT)
                    tab.evaluate(source + ";0")
                    found = tab.evaluate("axe.run(document, {resultTypes: ['violations']})"
                                         ".then(r => JSON.stringify(r.violations))", awaited=True)
                    for v in json.loads(found):
                        targets = " ".join(str(n["target"]) for n in v["nodes"][:3])
                        print(f"{page} {width} {scheme} {v['id']}: {targets}")
                    tab.close()


def order(chromium, page, width):
    with Browser(chromium) as tools:
        tab = Tab(tools, page, width, height=20000)
        tab.evaluate(LAID_OUT)
        for line in tab.evaluate(BLOCKS):
            print(line)
        last = None
        for _ in range(1000):
            for kind in ("keyDown", "keyUp"):
                tab.call("Input.dispatchKeyEvent", {"type": kind, "key": "Tab", "code": "Tab",
                                                    "windowsVirtualKeyCode": 9})
            now = tab.evaluate(FOCUSED)
            if now is None or now["again"]:
                break
            print(now["what"])
            if last and (now["top"] < last["top"] - 1 if now["top"] >= last["bottom"] - 1 or now["top"] < last["top"] - 1
                         else now["left"] < last["left"]):
                print("tab out of order: " + now["what"])
            last = now
        tab.close()


def search(chromium, page, text):
    with Browser(chromium) as tools:
        tab = Tab(tools, page, 1366)
        tab.evaluate("document.getElementById('find').focus()")
        tab.call("Input.insertText", {"text": text})
        print("typed: " + tab.evaluate(SHOWN))
        tab.evaluate("document.getElementById('find').select()")
        for kind in ("keyDown", "keyUp"):
            tab.call("Input.dispatchKeyEvent", {"type": kind, "key": "Backspace", "code": "Backspace",
                                                "windowsVirtualKeyCode": 8})
        print("cleared: " + tab.evaluate(SHOWN))
        for error in tab.errors():
            print("error: " + error)
        tab.close()
        tab = Tab(tools, page, 1366, scripts=False)
        print("no scripts: " + tab.evaluate(SHOWN))
        tab.close()


def print_sheets(chromium, page):
    papers = {"A4": (8.27, 11.69), "Letter": (8.5, 11.0)}
    with Browser(chromium) as tools, tempfile.TemporaryDirectory() as folder:
        tab = Tab(tools, page, 1366)
        for paper, (width, height) in papers.items():
            pdf = tab.call("Page.printToPDF", {"paperWidth": width, "paperHeight": height})
            path = f"{folder}/{paper}.pdf"
            with open(path, "wb") as f:
                f.write(base64.b64decode(pdf["data"]))
            text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True,
                                  check=True).stdout
            for n, sheet in enumerate(text.split("\f")[:-1], start=1):
                print(f"{paper} sheet {n}")
                for line in sheet.splitlines():
                    if line.strip():
                        print(line.strip())
        tab.close()


def main():
    mode, chromium = sys.argv[1], sys.argv[2]
    if mode == "axe":
        axe(chromium, sys.argv[3], sys.argv[4:])
    elif mode == "print":
        print_sheets(chromium, sys.argv[3])
    elif mode == "order":
        order(chromium, sys.argv[3], int(sys.argv[4]))
    else:
        search(chromium, sys.argv[3], sys.argv[4])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Opens a web page in headless Chromium through the DevTools protocol at each width given
and tells what does not fit: every element whose content is wider than its box
(scrollWidth > clientWidth), every element that scrolls by itself, a navigation or a
paragraph less than 8 px above or below a table, and the document when it scrolls sideways (what is clipped to nothing for a screen reader aside). Also how a file row is laid out (the description beside the size, or
under the name), and a screenshot of the top of the page at each width.

  layout_check.py CHROMIUM PAGE SCREENSHOT_FOLDER WIDTH...

Prints a line for each width, "WIDTH row: none" (no file row on the page), "WIDTH row: blocks" (name and size on one line, the
description under them), "WIDTH row: table" (the description beside the size) or
"WIDTH row: other", then a line for each fault found at that width; exits 0 when it could
look, 2 when the browser could not be driven."""
import base64
import json
import os
import sys

from devtools import Browser, Tab

MEASURE = r"""
(() => {
  // Every section laid out, not only those near the screen, so that every cell is measured.
  const style = document.createElement('style');
  style.textContent = 'section{content-visibility:visible !important}';
  document.head.appendChild(style);
  const path = (e) => {
    const parts = [];
    for (; e && e !== document.documentElement; e = e.parentElement) {
      const i = e.parentElement ? [...e.parentElement.children].indexOf(e) : 0;
      parts.unshift(e.localName + (e.id ? '#' + e.id : e.className ? '.' + e.className.replace(/ /g, '.') : '') + ':' + i);
    }
    return parts.join('>');
  };
  const overflows = [], scrollers = [];
  for (const e of document.body.querySelectorAll('*')) {
    const cs = getComputedStyle(e);
    if (cs.display === 'none' || cs.display === 'inline') continue;
    // What is kept for a screen reader alone is clipped to nothing on purpose.
    let clipped = false;
    for (let a = e; a && !clipped; a = a.parentElement) clipped = getComputedStyle(a).clipPath !== 'none';
    if (clipped) continue;
    if (e.scrollWidth > e.clientWidth) overflows.push({at: path(e), scroll: e.scrollWidth, client: e.clientWidth});
    if (cs.overflowX !== 'visible' && cs.overflowX !== 'clip') scrollers.push(path(e));
  }
  // A line of links right on a table's edge reads as one of its rows.
  const flush = [];
  const tables = [...document.querySelectorAll('table')].map(t => t.getBoundingClientRect());
  for (const e of document.querySelectorAll('body nav, main > p, section > p')) {
    const r = e.getBoundingClientRect();
    if (r.height === 0) continue;
    for (const t of tables) {
      const gap = r.top >= t.bottom ? r.top - t.bottom : t.top - r.bottom;
      if (gap >= 0 && gap < 8 && r.left < t.right && t.left < r.right) flush.push(path(e));
    }
  }
  const root = document.scrollingElement;
  const row = document.querySelector('tr.file');
  if (!row) return JSON.stringify({overflows, scrollers, flush, document: {scroll: root.scrollWidth, client: root.clientWidth}, row: null});
  const box = (s) => { const r = row.querySelector(s).getBoundingClientRect(); return {left: r.left, top: r.top, right: r.right}; };
  const name = box('td.name'), size = box('td.size'), description = box('td.description');
  return JSON.stringify({
    overflows, scrollers, flush,
    document: {scroll: root.scrollWidth, client: root.clientWidth},
    row: {
      name_and_size_on_one_line: Math.abs(name.top - size.top) < 2,
      description_under_name: description.top > name.top + 2 && Math.abs(description.left - name.left) < 2,
      description_beside_size: Math.abs(description.top - size.top) < 2 && description.left >= size.right - 1,
    },
  });
})()
"""


def main():
    chromium, page, shots, widths = sys.argv[1], sys.argv[2], sys.argv[3], [int(w) for w in sys.argv[4:]]
    results = {}
    with Browser(chromium) as tools:
        for width in widths:
            tab = Tab(tools, page, width)
            shot = tab.call("Page.captureScreenshot", {"format": "png"})
            stem = os.path.splitext(os.path.basename(page))[0]
            with open(os.path.join(shots, f"{stem}-{width}.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            results[width] = json.loads(tab.evaluate(MEASURE))
            tab.close()
    for width, found in results.items():
        row = found["row"]
        layout = ("none" if row is None
                  else "blocks" if row["name_and_size_on_one_line"] and row["description_under_name"]
                  else "table" if row["description_beside_size"] else "other")
        print(f"{width} row: {layout}")
        for o in found["overflows"]:
            print(f"{width} overflows: {o['at']} {o['scroll']} > {o['client']}")
        for at in found["flush"]:
            print(f"{width} flush on a table: {at}")
        for at in found["scrollers"]:
            print(f"{width} scrolls by itself: {at}")
        if found["document"]["scroll"] > found["document"]["client"]:
            print(f"{width} the document scrolls sideways: {found['document']['scroll']} > {found['document']['client']}")


if __name__ == "__main__":
    main()

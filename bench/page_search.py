#!/usr/bin/env python3
"""How long a keystroke in the page's search box takes in headless Chromium, through the
DevTools protocol (Debian's python3-websocket): the page opened 1366 px wide, the box
focused (which reads the rows once), then a name typed a key at a time. For each key the
time from the input event to the end of the filtering with the page's style and layout
brought up to date, and to the next frame drawn; the median and the worst of each, and the
rows shown at the end.

  page_search.py CHROMIUM PAGE TEXT"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "page"))
from devtools import Browser, Tab  # noqa: E402

KEY = r"""
(async (text) => {
  const q = document.getElementById('find');
  q.value = text;
  const start = performance.now();
  q.dispatchEvent(new Event('input'));
  document.body.getBoundingClientRect();
  const filtered = performance.now() - start;
  await new Promise(done => requestAnimationFrame(() => setTimeout(done)));
  return [filtered, performance.now() - start];
})
"""


def main():
    chromium, page, text = sys.argv[1], sys.argv[2], sys.argv[3]
    with Browser(chromium) as tools:
        tab = Tab(tools, page, 1366)
        start = tab.evaluate("(() => { const t = performance.now(); document.getElementById('find').focus();"
                             " return performance.now() - t; })()")
        filtered, drawn = [], []
        for typed in [text[:n] for n in range(1, len(text) + 1)] + [""]:
            f, d = tab.evaluate(f"({KEY})({typed!r})", awaited=True)
            filtered.append(f)
            if os.environ.get("EACH"):
                print(f"{typed!r:12} {f:7.1f} {d:7.1f}")
            drawn.append(d)
        shown = tab.evaluate("[...document.querySelectorAll('tr.file')].filter(r => !r.hidden).length")
        tab.close()
    print(f"first focus (reads the rows)  {start:7.1f} ms")
    print(f"a keystroke, filtered         {statistics.median(filtered):7.1f} ms median, {max(filtered):7.1f} ms worst")
    print(f"a keystroke, next frame       {statistics.median(drawn):7.1f} ms median, {max(drawn):7.1f} ms worst")
    print(f"rows shown once cleared       {shown}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""How long headless Chromium takes to open each page given, from the navigation to its
load event, through the DevTools protocol (Debian's python3-websocket); the median of
RUNS rounds and the page's height, one line a page.

  page_open.py CHROMIUM RUNS PAGE..."""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import websocket


def main():
    chromium, runs, pages = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--remote-debugging-port=0", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        browser = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        url = next(m.group(1) for line in browser.stderr
                   if (m := re.search(r"DevTools listening on (ws://\S+)", line)))
        ws = websocket.create_connection(url, timeout=600, suppress_origin=True)
        ids = iter(range(1, 1 << 30))

        def call(method, params=None, session=None, until=None):
            i = next(ids)
            ws.send(json.dumps({"id": i, "method": method, "params": params or {},
                                **({"sessionId": session} if session else {})}))
            answer, seen = None, until is None
            while answer is None or not seen:
                got = json.loads(ws.recv())
                if got.get("id") == i:
                    answer = got.get("result", {})
                elif until and got.get("method") == until:
                    seen = True
            return answer

        try:
            for page in pages:
                times, height = [], 0
                for _ in range(runs):
                    target = call("Target.createTarget", {"url": "about:blank"})["targetId"]
                    session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
                    call("Emulation.setDeviceMetricsOverride",
                         {"width": 1366, "height": 900, "deviceScaleFactor": 1, "mobile": False}, session)
                    call("Page.enable", {}, session)
                    start = time.monotonic()
                    call("Page.navigate", {"url": "file://" + os.path.abspath(page)}, session,
                         until="Page.loadEventFired")
                    times.append(time.monotonic() - start)
                    got = call("Runtime.evaluate", {"expression": "document.documentElement.scrollHeight",
                                                    "returnByValue": True}, session)
                    height = got["result"]["value"]
                    call("Target.closeTarget", {"targetId": target})
                print(f"{statistics.median(times):8.3f} s  {height:9d} px  {os.path.getsize(page):11d} bytes  {page}")
        finally:
            browser.terminate()
            browser.wait()


if __name__ == "__main__":
    main()

"""Headless Chromium driven through its DevTools protocol (Debian's python3-websocket), for
the page's checks: start it, open a page in a tab of a given size, evaluate in it."""
import json
import os
import re
import subprocess
import sys
import tempfile

import websocket


class DevTools:
    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=120, suppress_origin=True)
        self.next_id = 0
        self.events = []  # those seen while waiting for an answer, oldest first

    def call(self, method, params=None, session=None, until=None):
        """Sends a command and waits for its answer; with `until`, also for that event."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        answer, seen = None, until is None
        while answer is None or not seen:
            got = json.loads(self.ws.recv())
            if got.get("id") == self.next_id:
                if "error" in got:
                    raise RuntimeError(f"{method}: {got['error']}")
                answer = got["result"]
            elif "method" in got:
                self.events.append(got)
                if until and got["method"] == until and got.get("sessionId") == session:
                    seen = True
        return answer


class Tab:
    """A page open in a tab of its own, `width` pixels wide."""

    def __init__(self, tools, page, width, height=900, scheme="light", scripts=True, before_load=None):
        self.tools = tools
        self.target = tools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = tools.call("Target.attachToTarget", {"targetId": self.target, "flatten": True})["sessionId"]
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 800})
        self.call("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        if not scripts:
            self.call("Emulation.setScriptExecutionDisabled", {"value": True})
        self.call("Page.enable")
        self.call("Runtime.enable")
        if before_load:
            before_load(self)
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(page)}, until="Page.loadEventFired")

    def call(self, method, params=None, until=None):
        return self.tools.call(method, params, self.session, until)

    def evaluate(self, expression, awaited=False):
        """The value of `expression`, which gives something JSON can hold."""
        got = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                             "awaitPromise": awaited})
        if "exceptionDetails" in got:
            raise RuntimeError(f"{expression[:60]}...: {got['exceptionDetails']}")
        return got["result"].get("value")

    def errors(self):
        """What the page's scripts threw and what its policy refused, as the console tells it."""
        found = []
        for event in self.tools.events:
            if event.get("sessionId") != self.session:
                continue
            if event["method"] == "Runtime.exceptionThrown":
                found.append(event["params"]["exceptionDetails"].get("text", "exception"))
            elif event["method"] == "Runtime.consoleAPICalled" and event["params"]["type"] == "error":
                found.append(" ".join(str(a.get("value", "")) for a in event["params"]["args"]))
        return found

    def close(self):
        self.tools.call("Target.closeTarget", {"targetId": self.target})


class Browser:
    """Headless Chromium for the length of a `with`."""

    def __init__(self, chromium):
        self.chromium = chromium

    def __enter__(self):
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        args = [self.chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                "--user-data-dir=" + self.profile.name, "--remote-debugging-port=0", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses root
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        for line in self.process.stderr:
            found = re.search(r"DevTools listening on (ws://\S+)", line)
            if found:
                return DevTools(found.group(1))
        self.process.wait()
        sys.exit(2)

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait()
        self.profile.cleanup()

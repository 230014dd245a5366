"""The three browser engines the page is tested and measured in, behind one small interface:
Chromium (Debian's, through selenium and chromedriver), Firefox ESR (Debian's, through npm's
puppeteer-core over WebDriver BiDi, by a node helper that answers JSON lines) and WebKitGTK
(Debian's MiniBrowser through WebKitWebDriver, under a private Xvfb).

Every engine opens at a pixel ratio and a viewport (CSS pixels), with touch and with a wish for
reduced motion if asked (Chromium and Firefox), and offers:
  run(body)      the body of an async JavaScript function, run in the page; its value
  run_in_frame(body)  the same in the page's first frame (which may be of another origin)
  key(name)      a key press: "Enter", "Escape", "Tab", "ArrowLeft", "Space" or one character
  press(x, y)    a left mouse press and release at viewport point (x, y), in CSS pixels
  tap(x, y)      a tap of one finger there
  swipe(x, y, dy)  one finger put down there and moved dy CSS pixels up (Chromium)
  processes()    the engine's page process ids and its compositing ones, for measuring
  quit()
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from harness.servers import Xvfb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ENGINES = ("chromium", "firefox", "webkit")
DESKTOP = (1100, 900)  # a desktop browser's viewport, room for the whole picture

SELENIUM_KEYS = {"Enter": Keys.ENTER, "Escape": Keys.ESCAPE, "Tab": Keys.TAB,
                 "ArrowLeft": Keys.ARROW_LEFT, "Space": Keys.SPACE}
# The script selenium runs: the async body, its value or its error handed back.
ASYNC_WRAPPER = """const done = arguments[arguments.length - 1];
(async function () { %s })().then(value => done({value: value}),
                                  error => done({error: String(error && error.stack || error)}));"""


class PageError(Exception):
    pass


def children(pid):
    """Every descendant process of pid, by /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(
                        int(entry))
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cmdline(pid):
    """A process's command line as one string (Chromium writes its own there as one)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except FileNotFoundError:
        return ""


class Selenium:
    """What Chromium and WebKitGTK share: selenium's W3C actions and scripts."""

    def run(self, body):
        answer = self.driver.execute_async_script(ASYNC_WRAPPER % body)
        if "error" in answer:
            raise PageError(answer["error"])
        return answer.get("value")

    def run_in_frame(self, body):
        self.driver.switch_to.frame(0)
        try:
            return self.run(body)
        finally:
            self.driver.switch_to.default_content()

    def get(self, url):
        self.driver.get(url)

    def key(self, name):
        ActionChains(self.driver).send_keys(SELENIUM_KEYS.get(name, name)).perform()

    def press(self, x, y):
        self.pointer("mouse", x, y)

    def tap(self, x, y):
        self.pointer("touch", x, y)

    def pointer(self, kind, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        actions = ActionBuilder(self.driver, mouse=PointerInput(kind, kind))
        actions.pointer_action.move_to_location(int(x), int(y)).pointer_down().pointer_up()
        actions.perform()

    def quit(self):
        try:
            self.driver.quit()
        except Exception:  # a browser already gone
            pass


class Chromium(Selenium):
    name = "chromium"

    def __init__(self, profiles, ratio=1, viewport=DESKTOP, touch=False, still=False):
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        options = Options()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for arg in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", f"--window-size={viewport[0]},{viewport[1] + 100}",
                    f"--user-data-dir={tempfile.mkdtemp(prefix='chromium-', dir=profiles)}"):
            options.add_argument(arg)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root without it
        self.service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": viewport[0], "height": viewport[1], "deviceScaleFactor": ratio,
            "mobile": touch})
        if touch:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": True, "maxTouchPoints": 1})
        if still:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
                {"name": "prefers-reduced-motion", "value": "reduce"}]})

    def tap(self, x, y):
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": kind, "touchPoints": points})

    def swipe(self, x, y, dy):
        steps = 10
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        for i in range(1, steps + 1):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchMove", "touchPoints": [{"x": x, "y": y - dy * i / steps}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd",
                                                                  "touchPoints": []})

    def throttle(self, latency_ms, bits_per_second):
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency_ms, "downloadThroughput": bits_per_second / 8,
            "uploadThroughput": bits_per_second / 8})

    def processes(self):
        procs = children(self.service.process.pid)
        kinds = {p: cmdline(p) for p in procs}
        page = [p for p, c in kinds.items() if "--type=renderer" in c and
                "--extension-process" not in c and "--top-chrome-webui" not in c]
        server = [p for p, c in kinds.items() if "--type=gpu-process" in c]
        return page, server


class WebKit(Selenium):
    """MiniBrowser under a private Xvfb (WebKitGTK has no headless mode; without a display the
    session request never answers, so it has a deadline). Accelerated compositing is off: with
    it the page loses steps on a busy machine."""
    name = "webkit"
    minibrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

    def __init__(self, profiles, ratio=1, viewport=DESKTOP, touch=False, still=False, deadline=60):
        from selenium.webdriver.remote.webdriver import WebDriver
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service
        self.x = Xvfb(width=viewport[0] + 200, height=viewport[1] + 200)
        env = self.x.env()
        env.update(WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_SCALE=str(int(ratio)),
                   XDG_CACHE_HOME=tempfile.mkdtemp(prefix="webkit-", dir=profiles),
                   XDG_DATA_HOME=tempfile.mkdtemp(prefix="webkit-", dir=profiles),
                   XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="webkit-", dir=profiles))
        if still:  # GTK's setting, from which WebKitGTK answers prefers-reduced-motion
            os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "gtk-3.0"))
            with open(os.path.join(env["XDG_CONFIG_HOME"], "gtk-3.0", "settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-enable-animations=false\n")
        options = Options()
        options.binary_location = self.minibrowser
        options.add_argument("--automation")
        # The driver and the browser it starts get their environment from the
        # service; the session is asked for in a thread, for the deadline.
        self.service = Service("/usr/bin/WebKitWebDriver", env=env)
        try:
            self.service.start()
        except Exception:
            self.x.stop()
            raise
        self.driver = None
        started, failed = threading.Event(), []

        def start():
            try:
                self.driver = WebDriver(command_executor=self.service.service_url, options=options)
            except Exception as e:  # reported below
                failed.append(e)
            finally:
                started.set()

        threading.Thread(target=start, daemon=True).start()
        if not started.wait(deadline) or failed:
            self.service.stop()  # and with it the browser, and the request's wait
            self.x.stop()
            raise PageError(f"WebKitWebDriver gave no session within {deadline} s: {failed}")
        self.driver.set_window_size(viewport[0], viewport[1] + 100)

    def processes(self):
        procs = children(self.service.process.pid)
        page = [p for p in procs if cmdline(p).split(" ")[0].endswith("WebKitWebProcess")]
        server = [p for p in procs if cmdline(p).split(" ")[0].endswith("MiniBrowser")]
        return page, server

    def quit(self):
        super().quit()
        self.service.stop()
        self.x.stop()


class Firefox:
    """Firefox ESR driven by tests/web/firefox.js, a node helper over puppeteer-core."""
    name = "firefox"

    def __init__(self, profiles, ratio=1, viewport=DESKTOP, touch=False, still=False):
        modules = os.environ.get("CVVD_NODE_MODULES") or node_modules()
        env = dict(os.environ, NODE_PATH=modules, PUPPETEER_SKIP_DOWNLOAD="1")
        self.proc = subprocess.Popen(
            ["node", os.path.join(HERE, "firefox.js"), json.dumps({
                "ratio": ratio, "width": viewport[0], "height": viewport[1], "touch": touch,
                "still": still,
                "profile": tempfile.mkdtemp(prefix="firefox-", dir=profiles)})],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        self.next = 0
        self.call("ready")

    def call(self, op, *args):
        self.next += 1
        self.proc.stdin.write(json.dumps({"id": self.next, "op": op, "args": args}) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise PageError(f"the Firefox helper ended (status {self.proc.wait()})")
        answer = json.loads(line)
        if "error" in answer:
            raise PageError(answer["error"])
        return answer.get("value")

    def get(self, url):
        self.call("goto", url)

    def run(self, body):
        return self.call("run", body)

    def run_in_frame(self, body):
        return self.call("runInFrame", body)

    def key(self, name):
        self.call("key", {"Space": " "}.get(name, name))

    def press(self, x, y):
        self.call("press", x, y)

    def tap(self, x, y):
        self.call("tap", x, y)

    def processes(self):
        browser = self.call("pid")
        procs = children(browser)
        content = {p: cmdline(p).split() for p in procs if "-contentproc" in cmdline(p)}
        page = [p for p, c in content.items() if c[-1:] == ["tab"]]
        gpu = [p for p, c in content.items() if c[-1:] == ["gpu"]]
        # Without a GPU process the parent composites what the page shows.
        return page, gpu or [browser]

    def quit(self):
        try:
            self.call("close")
        except (PageError, BrokenPipeError, ValueError):
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def node_modules():
    """Where scripts/web.sh installed this folder's node packages: the cache folder named by the
    lock file's hash."""
    with open(os.path.join(HERE, "package-lock.json"), "rb") as f:
        lock = hashlib.sha256(f.read()).hexdigest()[:16]
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "cvvd", f"npm-web-{lock}", "node_modules")


def open_engine(name, profiles, **kw):
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[name](profiles, **kw)



#!/usr/bin/python3
"""The game played end to end in Debian's headless Chromium as a phone (390 x 844 CSS pixels, device
pixel ratio 3, touch), from the built page served precompressed on the loopback:

  tests/web/play_test.py DIR          (DIR: build/web from scripts/web.sh)

Start, tap Buy, tap FIGHT, wait for the result, tap Next level; reload and find the level and the coins kept;
a crafted link changes nothing; a second tab is refused with the message; the store's second copy
reaches IndexedDB, and a damaged store comes back from it, told to the player once; nothing the player taps lies
under the ad banner and everything it shows lies inside a notched screen's safe area; the canvas fills
the screen at the chosen pixel ratio, and the loading bar counts every byte; a phone turned sideways is
asked to turn back; the manifest makes the page installable; a second visit starts with the network
off, and a new build replaces the kept files at the next visit, the saved game untouched; a saved game IndexedDB cannot read or write reaches the player as a message on the page. Prints
one line per check and '<n> passed, <m> failed' at the end.
"""
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "web"))
import serve  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402
from browser import Checks, GET_FILES, PHONE, run, start_browser, wait_for  # noqa: E402

FIGHT_SECONDS = 120
UPDATE_SECONDS = 150
HIDE = """
Object.defineProperty(document, 'visibilityState', {value: arguments[0] ? 'hidden' : 'visible', configurable: true});
Object.defineProperty(document, 'hidden', {value: arguments[0], configurable: true});
document.dispatchEvent(new Event('visibilitychange'));
"""


def screen(driver):
    return driver.execute_script("return Module.armybattleScreen ? Module.armybattleScreen() : null")


def texts(driver):
    shown = screen(driver) or {"widgets": []}
    return [w["text"] for w in shown["widgets"] if w["kind"] == "text"]


def find_text(driver, text):
    for widget in (screen(driver) or {"widgets": []})["widgets"]:
        if widget["kind"] == "text" and widget["text"] == text:
            return widget["rect"]
    return None


def wait_text(driver, text, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        rect = find_text(driver, text)
        if rect:
            return rect
        time.sleep(0.2)
    return None


def tap(driver, rect):
    """A finger down and up in the middle of `rect` (CSS pixels of the play area)."""
    left, top = driver.execute_script("var r = Module.canvas.getBoundingClientRect(); return [r.left, r.top]")
    point = {"x": left + rect[0] + rect[2] / 2, "y": top + rect[1] + rect[3] / 2}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    time.sleep(0.1)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    time.sleep(0.3)


def level_and_coins(driver):
    """The HUD's level text and the coin count beside it (the text right of the level, at its height)."""
    shown = screen(driver)
    if not shown:
        return None
    widgets = [w for w in shown["widgets"] if w["kind"] == "text"]
    level = next((w for w in widgets if w["text"].startswith("Level ")), None)
    if not level:
        return None
    coins = [w for w in widgets if w["rect"][0] > level["rect"][0] + level["rect"][2] / 2 and
             abs(w["rect"][1] - level["rect"][1]) < level["rect"][3] and w["text"].isdigit()]
    return (level["text"], coins[0]["text"] if coins else None)


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_banner(checks, driver, where, banner_shown=True):
    shown = screen(driver)
    buttons = [w["rect"] for w in shown["widgets"] if w["kind"] == "button"]
    covered = [b for b in buttons if any(overlaps(b, banner) for banner in shown["banners"])]
    checks.check(f"nothing tappable under the banner ({where})",
                 buttons and not covered and (shown["banners"] or not banner_shown),
                 {"banners": shown["banners"], "covered": covered})


# A phone with a notch and a home bar: the system covers the screen's edges by these CSS pixels.
NOTCH = {"top": 47, "bottom": 34}


def check_safe_area(checks, driver, where):
    shown = screen(driver)
    x, y, width, height = shown["safeArea"]
    outside = [w for w in shown["widgets"] if w["kind"] in ("button", "text") and not (
        w["rect"][0] >= x - 0.5 and w["rect"][1] >= y - 0.5 and w["rect"][0] + w["rect"][2] <= x + width + 0.5 and
        w["rect"][1] + w["rect"][3] <= y + height + 0.5)]
    checks.check(f"the HUD and the buttons inside the safe area ({where})",
                 shown["safeArea"] == [NOTCH.get("left", 0), NOTCH["top"], PHONE["width"],
                                       PHONE["height"] - NOTCH["top"] - NOTCH["bottom"]] and not outside,
                 {"safeArea": shown["safeArea"], "outside": outside})


def started(driver, seconds=20):
    return wait_for(driver, "return Module.armybattleFirstFrame !== undefined && Module.armybattleScreen "
                            "&& Module.armybattleScreen().widgets.length > 0", seconds)


def play(checks, driver, url):
    driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": NOTCH})
    driver.get(url)
    checks.check("the game starts", started(driver), driver.execute_script("return document.body.innerText"))
    total = driver.execute_script("return Object.values(Module.armybattleFiles).reduce((a, b) => a + b, 0)")
    bar = driver.execute_script("return document.querySelector('#loading p').textContent")
    checks.check("the loading bar counted every byte of the total", total > 0 and
                 driver.execute_script("return Module.armybattleLoaded") == total and
                 bar == f"Loading… {total / 1048576:.1f} of {total / 1048576:.1f} MB", bar)
    shown = screen(driver)
    size = driver.execute_script("var c = Module.canvas, r = c.getBoundingClientRect();"
                                 "return [c.width, c.height, r.width, r.height]")
    checks.check("the canvas fills the phone's screen at 2 pixels per CSS pixel",
                 size == [2 * PHONE["width"], 2 * PHONE["height"], PHONE["width"], PHONE["height"]], size)
    checks.check("the screen's density is 160 dpi a CSS pixel", shown["dpi"] == 320, shown["dpi"])
    before = level_and_coins(driver)
    checks.check("the HUD shows level 1 and the starting coins", before and before[0] == "Level 1", before)
    check_banner(checks, driver, "start", banner_shown=False)
    check_safe_area(checks, driver, "start")

    tap(driver, find_text(driver, "Buy"))
    after_buy = level_and_coins(driver)
    checks.check("Buy takes coins", after_buy and before[1] and after_buy[1] and
                 int(after_buy[1]) < int(before[1]), (before, after_buy))
    driver.save_screenshot("/tmp/armybattle-page-start.png")

    tap(driver, find_text(driver, "FIGHT"))
    time.sleep(2)
    driver.save_screenshot("/tmp/armybattle-page-fight.png")
    # The first level is won: its result screen goes on with "Next level".
    next_rect = wait_text(driver, "Next level", FIGHT_SECONDS)
    checks.check("the fight ends in a result with Next level", next_rect, texts(driver))
    if not next_rect:
        return None
    time.sleep(1.5)
    driver.save_screenshot("/tmp/armybattle-page-result.png")
    check_banner(checks, driver, "result")
    check_safe_area(checks, driver, "result")
    tap(driver, next_rect)
    level = None
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        level = level_and_coins(driver)
        if level and level[0] == "Level 2" and find_text(driver, "Buy"):
            break
        time.sleep(0.2)
    checks.check("Next goes on to level 2", level and level[0] == "Level 2", level)
    check_banner(checks, driver, "level 2")
    return level


def check_kept(checks, driver, url, kept):
    driver.get(url)
    started(driver)
    checks.check("a reload keeps the level and the coins", level_and_coins(driver) == kept,
                 (kept, level_and_coins(driver)))

    # Everything a link could carry into a command line: none of it reaches the game.
    crafted = (url + "?seed=5&set=prefs.busy_timeout_ms=-1&set=ads.endpoint=http://192.0.2.1/&data-dir=/tmp/other"
               "&config=/nowhere&dev-host&headless&bot")
    driver.get(crafted)
    ran = started(driver)
    arguments = driver.execute_script("return Module.armybattleArguments")
    checks.check("a crafted link passes only the seed", arguments == ["--seed", "5"], arguments)
    checks.check("a crafted link changes nothing", ran and level_and_coins(driver) == kept,
                 (ran and level_and_coins(driver), driver.execute_script("return document.body.innerText")))

    # What the address gives in a page built for development, and in a release page; a seed that is not a
    # plain number is dropped.
    cases = [("?dev-host&seed=2", True, ["--seed", "2", "--dev-host"]), ("?dev-host&seed=2", False, ["--seed", "2"]),
             ("?seed=1e5&seed=2", False, []), ("?seed=--set", True, []), ("?config=x&dev-host=1", True, ["--dev-host"])]
    got = [driver.execute_script("return Module.armybattlePageArguments(arguments[0], arguments[1])", search, dev)
           for search, dev, _ in cases]
    checks.check("the address's options in a development and a release page", got == [c[2] for c in cases],
                 list(zip(cases, got)))

    first = driver.current_window_handle
    driver.switch_to.new_window("tab")
    driver.get(url)
    refusal = wait_for(driver, "var m = document.getElementById('message'); return m.hidden ? null : m.textContent")
    checks.check("a second tab is refused with the message",
                 refusal is not None and "is in use by another running game" in refusal, refusal)
    driver.close()
    driver.switch_to.window(first)


# Damages the saved game's SQLite file and its write-ahead log in IndexedDB (their first 100 bytes, the
# headers, overwritten), as a page that is not running finds them; prints what it damaged.
DAMAGE_STORE = """
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/persistent/armybattle', 21);
open.onerror = function () { done('cannot open: ' + open.error); };
open.onsuccess = function () {
  var files = open.result.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
  var names = ['prefs.sqlite3', 'prefs.sqlite3-wal'], left = names.length, damaged = [];
  names.forEach(function (name) {
    var key = '/persistent/armybattle/' + name;
    var get = files.get(key);
    get.onsuccess = function () {
      var entry = get.result;
      if (!entry) { if (--left === 0) done(damaged); return; }
      var c = entry.contents;
      var bytes = new Uint8Array(c.buffer, c.byteOffset, c.length).slice();
      bytes.fill(0xff, 0, Math.min(100, bytes.length));
      entry.contents = bytes;
      files.put(entry, key).onsuccess = function () {
        damaged.push(name);
        if (--left === 0) done(damaged);
      };
    };
  });
};
"""
NOTICE = "var n = document.getElementById('notice'); return n.hidden ? null : n.textContent"


def check_restored(checks, driver, origin, url, kept):
    """The page writes the store's second copy through with the store; a damaged store comes back from it."""
    files = driver.execute_async_script(GET_FILES) or {}
    checks.check("the store's second copy reaches IndexedDB", files.get("prefs.sqlite3.copy"), sorted(files))
    driver.get(origin + "/icon.svg")  # the game gone, and its lock with it
    damaged = driver.execute_async_script(DAMAGE_STORE)
    driver.get(url)
    ran = started(driver)
    notice = wait_for(driver, NOTICE, 5)
    checks.check("a damaged saved game comes back from the copy", ran and "prefs.sqlite3" in damaged and
                 level_and_coins(driver) == kept, (damaged, kept, ran and level_and_coins(driver)))
    checks.check("the player is told it was restored", notice and "restored" in notice,
                 (notice, driver.execute_script("return document.body.innerText")))
    driver.get(url)
    ran = started(driver)
    time.sleep(1)
    checks.check("told once: the next visit says nothing", ran and not driver.execute_script(NOTICE) and
                 level_and_coins(driver) == kept, (driver.execute_script(NOTICE), ran and level_and_coins(driver)))


def check_turned(checks, driver):
    metrics = {"width": PHONE["height"], "height": PHONE["width"], "deviceScaleFactor": 3, "mobile": True,
               "screenOrientation": {"type": "landscapePrimary", "angle": 90}}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    turn = wait_for(driver, "return getComputedStyle(document.getElementById('turn')).display !== 'none'", 5)
    checks.check("a phone held sideways is asked to turn", turn)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": PHONE["width"], "height": PHONE["height"], "deviceScaleFactor": 3,
                            "mobile": True, "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
    back = wait_for(driver, "return getComputedStyle(document.getElementById('turn')).display === 'none'", 5)
    checks.check("turned upright, the game is back", back)


def check_installable(checks, driver, origin):
    with urllib.request.urlopen(origin + "/manifest.webmanifest") as answer:
        manifest = json.loads(answer.read())
    sizes = {icon["sizes"] for icon in manifest["icons"] if icon["type"] == "image/png"}
    checks.check("the manifest: name, 192 and 512 px icons, standalone, portrait",
                 manifest["name"] == "Army Battle" and {"192x192", "512x512"} <= sizes and
                 manifest["display"] == "standalone" and manifest["orientation"] == "portrait", manifest)
    errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
    checks.check("Chromium finds the page installable", errors.get("installabilityErrors") == [], errors)


def check_offline(checks, driver, url):
    ready = wait_for(driver, "return navigator.serviceWorker.controller !== null", 20)
    if not ready:  # the first visit installs the worker; the next one is controlled
        driver.get(url)
        ready = wait_for(driver, "return navigator.serviceWorker.controller !== null", 20)
    checks.check("a service worker keeps the page", ready)
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                           {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    try:
        try:
            driver.get(url)
            ran, detail = started(driver), driver.execute_script("return document.body.innerText")
        except WebDriverException as error:  # no page at all
            ran, detail = False, error.msg
        checks.check("a second visit starts with the network off", ran, detail)
    finally:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                               {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


# The names of the page's caches (the service worker's, one per build).
CACHE_NAMES = "var done = arguments[arguments.length - 1]; caches.keys().then(done, function () { done(null); });"


def new_build(directory):
    """Turns the served build into another: a new service-worker version and a page that says which it is."""
    for name in ("sw.js", "index.html"):
        for suffix in (".gz", ".br"):
            if os.path.exists(os.path.join(directory, name + suffix)):
                os.remove(os.path.join(directory, name + suffix))
    with open(os.path.join(directory, "sw.js")) as file:
        worker = file.read()
    version = "test" + str(os.getpid())
    with open(os.path.join(directory, "sw.js"), "w") as file:
        file.write(re.sub(r"var VERSION = '[^']*';", f"var VERSION = '{version}';", worker))
    with open(os.path.join(directory, "index.html")) as file:
        page = file.read()
    with open(os.path.join(directory, "index.html"), "w") as file:
        file.write(page.replace("<title>", f'<meta name="armybattle-build" content="{version}"><title>', 1))
    return version


def check_update(checks, driver, url, directory, kept):
    """A new build replaces the kept files at the next visit; the saved game stays as it was."""
    before = driver.execute_async_script(CACHE_NAMES)
    version = new_build(directory)
    driver.get(url)  # still the old build's files, while the page asks for the new worker
    replaced = None
    # Headless Chromium starts the update check about a minute after the page asks.
    deadline = time.monotonic() + UPDATE_SECONDS
    while time.monotonic() < deadline and replaced != ["armybattle-" + version]:
        replaced = driver.execute_async_script(CACHE_NAMES)
        time.sleep(0.2)
    checks.check("a new build's worker takes over and drops the old build's files",
                 len(before) == 1 and replaced == ["armybattle-" + version], (before, replaced))
    driver.get(url)
    started(driver)
    shown = driver.execute_script("var m = document.querySelector('meta[name=armybattle-build]'); "
                                  "return m && m.content")
    checks.check("the next visit runs the new build, with the saved game as it was",
                 shown == version and level_and_coins(driver) == kept, (shown, level_and_coins(driver), kept))


# IndexedDB refusing every database (as some private modes do), from the page's first script on.
NO_INDEXEDDB = "IDBFactory.prototype.open = function () { throw new DOMException('refused for the test', 'SecurityError'); };"
# IndexedDB refusing writes (a full disk, a quota), switched on by the test once the page has loaded.
NO_WRITES = """
IDBObjectStore.prototype.put = function () { throw new DOMException('refused for the test', 'QuotaExceededError'); };
"""


def check_broken_storage(checks, url):
    driver = start_browser()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": NO_INDEXEDDB})
        driver.get(url)
        problem = wait_for(driver, "var b = document.getElementById('save-problem');"
                                   "return b.hidden ? null : b.innerText", 20)
        checks.check("an unreadable saved game is told on the page",
                     problem and "Progress cannot be saved in this browser" in problem, problem)
        time.sleep(1)
        checks.check("no fresh game starts over it unasked",
                     driver.execute_script("return Module.armybattleFirstFrame === undefined"))
        driver.find_element("css selector", "#save-problem button").click()
        checks.check("the player may play on without saving", started(driver))
    finally:
        driver.quit()

    driver = start_browser()
    try:
        driver.get(url)
        started(driver)
        driver.execute_script(NO_WRITES)
        driver.execute_script(HIDE, True)  # the pause saves
        problem = wait_for(driver, "var b = document.getElementById('save-problem');"
                                   "return b.hidden ? null : b.innerText", 10)
        checks.check("a save IndexedDB refuses is told on the page",
                     problem and "Progress cannot be saved in this browser" in problem, problem)
    finally:
        driver.quit()


def main(directory):
    checks = Checks()
    # A copy, which the update check turns into another build.
    served = tempfile.mkdtemp(prefix="armybattle-page-")
    shutil.copytree(directory, served, dirs_exist_ok=True)
    server = serve.serve(served, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_port}"
    url = origin + "/"
    driver = start_browser()
    try:
        kept = play(checks, driver, url + "?seed=3")
        if kept:
            check_kept(checks, driver, url, kept)
            check_restored(checks, driver, origin, url, kept)
        check_turned(checks, driver)
        check_installable(checks, driver, origin)
        check_offline(checks, driver, url)
        if kept:
            check_update(checks, driver, url, served, kept)
    finally:
        driver.quit()
    check_broken_storage(checks, url)
    server.shutdown()
    shutil.rmtree(served, ignore_errors=True)
    return checks.summary()


if __name__ == "__main__":
    run(main, __doc__)

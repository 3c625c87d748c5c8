#!/usr/bin/python3
"""The page's life and its saved game in Debian's headless Chromium: hiding the tab pauses at once and
the pause's save reaches IndexedDB; a reload and a new tab find it; coming back resumes.

  tests/web/store_test.py DIR NATIVE
      DIR holds store_page.{html,js,wasm,data} (build/web/tests); NATIVE is the native armybattle
      program, whose saved game (one level played headless) must open in the page as it is.

The page (tests/web/store_page.cpp) counts the pauses it is sent in the preference store.
"""
import base64
import functools
import http.server
import sqlite3
import subprocess
import tempfile
import threading
import time

from browser import Checks, GET_FILES, run, start_browser, wait_for

# The tab going to the background as a browser reports it (headless Chromium never hides a tab).
HIDE = """
Object.defineProperty(document, 'visibilityState', {value: arguments[0] ? 'hidden' : 'visible', configurable: true});
Object.defineProperty(document, 'hidden', {value: arguments[0], configurable: true});
document.dispatchEvent(new Event('visibilitychange'));
return Module.storePage.pauses;
"""


def frames(driver):
    return driver.execute_script("return Module.storePage ? Module.storePage.frames : 0")


# Puts a file into the page's IndexedDB file system as emscripten's IDBFS keeps it (database named after
# the mount point, version 21, store FILE_DATA indexed by timestamp), before the page first runs.
PUT_FILE = """
var path = arguments[0];
var bytes = Uint8Array.from(atob(arguments[1]), function (c) { return c.charCodeAt(0); });
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/persistent/armybattle', 21);
open.onupgradeneeded = function () {
  open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', {unique: false});
};
open.onerror = function () { done('cannot open: ' + open.error); };
open.onsuccess = function () {
  var put = open.result.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA')
      .put({timestamp: new Date(), mode: 33188, contents: bytes}, path);
  put.onsuccess = function () { done('ok'); };
  put.onerror = function () { done('cannot put: ' + put.error); };
};
"""


class Files(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/blank.html":  # the page's origin with nothing running
            body = b"<!doctype html><title>blank</title>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            super().do_GET()


def native_store(program):
    """A saved game made by the native build: one level played headless. Returns (bytes, its keys)."""
    folder = tempfile.mkdtemp(prefix="armybattle-native-")
    subprocess.run([program, "--headless", "--bot", "--levels", "1", "--data-dir", folder], check=True,
                   stdout=subprocess.DEVNULL)
    path = folder + "/prefs.sqlite3"
    with sqlite3.connect(path) as database:
        keys = sorted(row[0] for row in database.execute("SELECT key FROM prefs"))
    with open(path, "rb") as file:
        return file.read(), keys


def check_native_store(checks, url, origin, program):
    contents, keys = native_store(program)
    driver = start_browser()
    try:
        driver.get(origin + "/blank.html")
        put = driver.execute_async_script(PUT_FILE, "/persistent/armybattle/prefs.sqlite3",
                                          base64.b64encode(contents).decode())
        checks.check("a native saved game goes into the page's storage", put == "ok", put)
        driver.get(url)
        shown = wait_for(driver, "return Module.storePage && Module.storePage.frames > 0 && Module.storePage.keys")
        # The page's own counter may join them (a pause as the page loads).
        page_keys = sorted(k for k in (shown or "").split("\n") if k and k != "pauses")
        checks.check("the page opens the native saved game with every key", keys and page_keys == keys,
                     (set(keys) ^ set(page_keys), driver.execute_script("return document.body.innerText")))

        # And back: hiding the tab saves the page's counter; the native program opens what IndexedDB holds.
        driver.execute_script(HIDE, True)
        wait_for(driver, "return !Module.armybattleStore.writing && Module.armybattleStore.writes > 0", seconds=5)
        files = driver.execute_async_script(GET_FILES) or {}
        folder = tempfile.mkdtemp(prefix="armybattle-from-page-")
        for name, contents in files.items():
            with open(f"{folder}/{name}", "wb") as file:
                file.write(base64.b64decode(contents))
        run = subprocess.run([program, "--headless", "--frames", "1", "--data-dir", folder],
                             capture_output=True, text=True)
        with sqlite3.connect(f"{folder}/prefs.sqlite3") as database:
            native_keys = {row[0] for row in database.execute("SELECT key FROM prefs")}
        checks.check("the native program opens the page's saved game",
                     run.returncode == 0 and "cannot be read" not in run.stderr and
                     "pauses" in native_keys and set(keys) <= native_keys,
                     (run.returncode, run.stderr[-300:], sorted(files), sorted(native_keys)))
    finally:
        driver.quit()


def main(directory, native_program):
    checks = Checks()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Files, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_port}"
    url = origin + "/store_page.html"
    driver = start_browser()
    try:
        driver.get(url)
        running = wait_for(driver, "return Module.storePage && Module.storePage.frames > 2")
        checks.check("page runs frames", running, driver.execute_script("return document.body.innerText"))
        if not running:
            return 1
        before = driver.execute_script("return Module.storePage.pauses")
        writes = driver.execute_script("return Module.armybattleStore.writes")
        checks.check("hiding the tab pauses and saves at once", driver.execute_script(HIDE, True) == before + 1)
        checks.check("the save is written through to IndexedDB",
                     wait_for(driver, f"return Module.armybattleStore.writes > {writes}", seconds=5))
        hidden_at = frames(driver)
        time.sleep(0.5)
        checks.check("a hidden tab does not step", frames(driver) == hidden_at, (hidden_at, frames(driver)))
        driver.execute_script(HIDE, False)
        checks.check("coming back resumes", wait_for(driver, f"return Module.storePage.frames > {hidden_at}", 5))

        # Leaving the page is itself a pause (and a save): what comes back is at least what was there.
        saved = driver.execute_script("return Module.storePage.pauses")
        driver.refresh()
        wait_for(driver, "return Module.storePage && Module.storePage.frames > 0")
        reloaded = driver.execute_script("return Module.storePage.pauses")
        checks.check("a reload keeps the save", reloaded >= saved > before, (saved, reloaded))

        old = driver.current_window_handle
        driver.switch_to.new_window("tab")
        new = driver.current_window_handle
        driver.switch_to.window(old)
        driver.close()  # the first tab goes away: its lock with it
        driver.switch_to.window(new)
        driver.get(url)
        opened = wait_for(driver, "return Module.storePage && Module.storePage.frames > 0")
        checks.check("a new tab after the old one closed keeps the save",
                     opened and driver.execute_script("return Module.storePage.pauses") >= reloaded,
                     driver.execute_script("return [document.getElementById('message').textContent, Module.storePage]"))
    finally:
        driver.quit()
    try:
        check_native_store(checks, url, origin, native_program)
    finally:
        server.shutdown()
    return checks.summary()


if __name__ == "__main__":
    run(main, __doc__)

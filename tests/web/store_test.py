#!/usr/bin/python3
"""The page's life and its saved game in Debian's headless Chromium: hiding the tab pauses at once and
the pause's save reaches IndexedDB; a reload and a new tab find it; coming back resumes.

  tests/web/store_test.py DIR     DIR holds store_page.{html,js,wasm,data} (build/web/tests)

The page (tests/web/store_page.cpp) counts the pauses it is sent in the preference store.
"""
import functools
import http.server
import sys
import threading
import time

from browser import Checks, start_browser, wait_for

# The tab going to the background as a browser reports it (headless Chromium never hides a tab).
HIDE = """
Object.defineProperty(document, 'visibilityState', {value: arguments[0] ? 'hidden' : 'visible', configurable: true});
Object.defineProperty(document, 'hidden', {value: arguments[0], configurable: true});
document.dispatchEvent(new Event('visibilitychange'));
return Module.storePage.pauses;
"""


def frames(driver):
    return driver.execute_script("return Module.storePage ? Module.storePage.frames : 0")


class Files(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main(directory):
    checks = Checks()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Files, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/store_page.html"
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
        server.shutdown()
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

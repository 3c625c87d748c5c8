#!/usr/bin/python3
"""The page in Debian's headless Chromium, as a phone shows it (390 x 844 CSS pixels, device pixel
ratio 3, touch), driven over the DevTools protocol by chromedriver:

  tests/web/page_test.py URL      (e.g. http://127.0.0.1:8020/ from scripts/web.sh --serve)

Checks what a player sees before the first level: the page's title, icon and viewport (no zoom, no
scroll), the canvas across the whole viewport at two pixels per CSS pixel, and a second tab
of the game refused with the same words as a second desktop game. Runs as Debian's python3 (its
python3-selenium); prints one line per check and '<n> passed, <m> failed' at the end.
"""
import urllib.request

from browser import Checks, run, start_browser, wait_for


def main(url):
    checks = Checks()
    driver = start_browser()
    try:
        driver.get(url)
        checks.check("title", driver.title == "Army Battle", driver.title)
        viewport = driver.execute_script(
            "return document.querySelector('meta[name=viewport]').getAttribute('content')")
        checks.check("viewport forbids zoom", "user-scalable=no" in viewport and "maximum-scale=1" in viewport,
                     viewport)
        icon = driver.execute_script("return document.querySelector('link[rel=icon]').href")
        with urllib.request.urlopen(icon) as answer:
            checks.check("icon served", answer.status == 200 and b"<svg" in answer.read(), icon)

        # The host sizes the window when it starts: the whole 390 x 844 screen, two pixels each (the
        # device's three, capped).
        size = wait_for(driver, "var c = Module.canvas; return c.width > 300 ? "
                                "[c.width, c.height, c.getBoundingClientRect().width, "
                                "c.getBoundingClientRect().height, c.getBoundingClientRect().top] : null")
        checks.check("canvas fills the screen at 2 pixels per CSS pixel",
                     size is not None and size == [780, 1688, 390, 844, 0], size)
        scroll = driver.execute_script("return [document.documentElement.scrollHeight, window.innerHeight]")
        checks.check("page does not scroll", scroll[0] <= scroll[1], scroll)
        locked = wait_for(driver, "return Module.armybattleStore.locked")
        checks.check("first tab holds the saved game", locked)

        first = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get(url)
        refusal = wait_for(driver, "var m = document.getElementById('message');"
                                   "return m.hidden ? null : m.textContent")
        checks.check("second tab refused with the desktop's words",
                     refusal is not None and "is in use by another running game" in refusal, refusal)
        checks.check("second tab reads no saved game",
                     not driver.execute_script("return Module.armybattleStore.mounted"))
        driver.close()
        driver.switch_to.window(first)
    finally:
        driver.quit()
    return checks.summary()


if __name__ == "__main__":
    run(main, __doc__)

#!/usr/bin/python3
"""The page's sound in Debian's headless Chromium as a phone, driven over the DevTools protocol:

  tests/web/sound_test.py URL      (e.g. http://127.0.0.1:8020/ from scripts/web.sh --serve)

Browsers allow sound only after a gesture, so the page makes no audio context before the first touch
and has a running one after it; the FIGHT press is heard; a hidden tab is silent and sounds again once
shown. What the page plays is read where it leaves for the speakers: the script processor's output
buffers, measured by a wrapper the test puts in before the page loads. Runs as Debian's python3 (its
python3-selenium); prints one line per check and '<n> passed, <m> failed' at the end.
"""
import time

from browser import Checks, run, start_browser, wait_for

# Counts the audio contexts made and keeps the loudest sample every output buffer carried since the
# last reset.
LISTEN = """
window.soundTest = {contexts: [], peak: 0, buffers: 0};
const Original = window.AudioContext || window.webkitAudioContext;
if (Original) {
  const Counted = function(...args) {
    const context = new Original(...args);
    window.soundTest.contexts.push(context);
    const make = context.createScriptProcessor.bind(context);
    context.createScriptProcessor = function(...made) {
      const node = make(...made);
      const prototype = Object.getPrototypeOf(node);
      const property = Object.getOwnPropertyDescriptor(prototype, 'onaudioprocess') ||
                       Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
      Object.defineProperty(node, 'onaudioprocess', {
        configurable: true,
        set(handler) {
          property.set.call(node, function(event) {
            handler.call(this, event);
            window.soundTest.buffers++;
            for (let c = 0; c < event.outputBuffer.numberOfChannels; c++) {
              const data = event.outputBuffer.getChannelData(c);
              for (let i = 0; i < data.length; i++)
                window.soundTest.peak = Math.max(window.soundTest.peak, Math.abs(data[i]));
            }
          });
        },
        get() { return property.get.call(node); },
      });
      return node;
    };
    return context;
  };
  Counted.prototype = Original.prototype;
  window.AudioContext = Counted;
  window.webkitAudioContext = Counted;
}
"""

HIDE = """
Object.defineProperty(document, 'visibilityState', {value: arguments[0] ? 'hidden' : 'visible', configurable: true});
Object.defineProperty(document, 'hidden', {value: arguments[0], configurable: true});
document.dispatchEvent(new Event('visibilitychange'));
"""


def tap(driver, x, y):
    """A finger down and up at (x, y), fractions of the canvas from its top left."""
    rect = driver.execute_script(
        "var r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]")
    point = {"x": rect[0] + rect[2] * x, "y": rect[1] + rect[3] * y}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    time.sleep(0.1)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def fight_button(driver):
    """Where FIGHT shows, as fractions of the canvas: from the page's list of what it drew when it has
    one, else the button's place on the reference screen."""
    rect = driver.execute_script("""
        if (!Module.armybattleScreen) return null;
        var shown = Module.armybattleScreen(), r = Module.canvas.getBoundingClientRect();
        for (var w of (shown ? shown.widgets : []))
          if (w.kind === 'text' && w.text === 'FIGHT')
            return [(w.rect[0] + w.rect[2] / 2) / r.width, (w.rect[1] + w.rect[3] / 2) / r.height];
        return null;""")
    return rect or (0.5, 1675 / 1920)


def heard(driver, seconds):
    """Resets the peak, waits, and returns (peak, buffers played meanwhile)."""
    driver.execute_script("window.soundTest.peak = 0; window.soundTest.buffers = 0;")
    time.sleep(seconds)
    return driver.execute_script("return [window.soundTest.peak, window.soundTest.buffers]")


def main(url):
    checks = Checks()
    driver = start_browser()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": LISTEN})
        driver.get(url)
        started = wait_for(driver, "return Module.armybattleFirstFrame")
        checks.check("the game runs", started)
        time.sleep(1.5)
        checks.check("no audio context before the first touch",
                     driver.execute_script("return window.soundTest.contexts.length") == 0,
                     driver.execute_script("return window.soundTest.contexts.length"))

        tap(driver, 0.5, 0.45)  # the battlefield: no button there
        state = wait_for(driver, "var c = window.soundTest.contexts; "
                                 "return c.length && c[0].state === 'running' ? c[0].state : null", 5)
        checks.check("a running audio context after it", state == "running",
                     driver.execute_script("return window.soundTest.contexts.map(c => c.state)"))

        tap(driver, *fight_button(driver))
        peak, buffers = heard(driver, 1.0)
        checks.check("the FIGHT press is heard", peak > 0.05, (peak, buffers))

        # Hidden in the middle of the battle, the tab falls silent at once (the few buffers already on
        # their way aside), not only once the sound queued for the device has played out.
        battle = False
        for _ in range(100):
            if heard(driver, 0.1)[0] > 0.05:
                battle = True
                break
        checks.check("the battle is heard", battle)
        driver.execute_script(HIDE, True)
        time.sleep(0.05)
        peak, buffers = heard(driver, 1.0)
        checks.check("a hidden tab is silent", peak == 0, (peak, buffers))

        driver.execute_script(HIDE, False)
        peak, buffers = heard(driver, 6.0)
        checks.check("shown again, the battle is heard", peak > 0.05, (peak, buffers))
    finally:
        driver.quit()
    return checks.summary()


if __name__ == "__main__":
    run(main, __doc__)

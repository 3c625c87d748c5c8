"""What the browser tests share: Debian's headless Chromium as a phone, the saved game's files in IndexedDB,
polling, the tally and the command line."""
import os
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

PHONE = {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True}


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = ["--headless=new", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-quic",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="armybattle-chromium-")]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for argument in arguments:
        options.add_argument(argument)
    options.add_experimental_option("mobileEmulation", {"deviceMetrics": PHONE})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


# The store's files as the page last wrote them through to IndexedDB: {name: base64 contents}.
GET_FILES = """
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/persistent/armybattle', 21);
open.onerror = function () { done(null); };
open.onsuccess = function () {
  var files = {};
  var cursor = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').openCursor();
  cursor.onsuccess = function () {
    var at = cursor.result;
    if (!at) { done(files); return; }
    var name = String(at.key).split('/').pop();
    if (at.value.contents && name.indexOf('prefs.sqlite3') === 0) {
      // A file written through a stream is kept as the heap's signed bytes (an Int8Array).
      var bytes = new Uint8Array(at.value.contents.buffer, at.value.contents.byteOffset, at.value.contents.length);
      var text = '';
      for (var i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      files[name] = btoa(text);
    }
    at.continue();
  };
};
"""


def wait_for(driver, script, seconds=20):
    """Polls a script until it returns something true; returns that, or None on time-out."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.1)
    return None


def print_console(driver):
    """The page's console since the last call: on a failure, what the page itself said (a trap, an error)."""
    for entry in driver.get_log("browser"):
        print("  console: " + entry["message"])


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok    " + name)
        else:
            self.failed += 1
            print("FAIL  " + name + (": " + str(detail) if detail else ""))

    def summary(self):
        """Prints the tally and returns the suite's exit status."""
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0


def run(main, usage):
    """Runs a suite's main with the command line's arguments (as many as main takes), or shows usage."""
    if len(sys.argv) - 1 != main.__code__.co_argcount:
        sys.exit(usage)
    sys.exit(main(*sys.argv[1:]))

#!/usr/bin/python3
"""The page's WebClient (the browser's fetch) against servers on 127.0.0.1, in Debian's headless
Chromium: the same limits as the curl client, and a refusal by the browser is a failed request, not a
hang.

  tests/web/web_client_test.py DIR     DIR holds web_client_page.{html,js,wasm} (build/web/tests)

The page makes every request at once with a 1 s connect time-out, a 3 s overall time-out and a 1 KiB
body cap, and reports each outcome; this script serves the page and the answers and checks them. A request
the page ends early (over the cap, past a time-out) must also end the browser's transfer: one left running
writes its answer into memory the page has already freed.
"""
import functools
import http.server
import threading
import time

from browser import Checks, print_console, run, start_browser, wait_for


class Answers(http.server.SimpleHTTPRequestHandler):
    """The page's files, and one address per kind of answer."""

    def log_message(self, *args):
        pass

    def send_body(self, status, body, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path == "/ok":
            self.send_body(200, b"hello")
        elif path == "/missing":
            self.send_body(404, b"no such thing")
        elif path == "/big":
            self.send_body(200, b"x" * 4096)
        elif path == "/big-unannounced":
            self.send_body(200, b"x" * 4096, length=False)
            self.close_connection = True
        elif path == "/big-slow":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "4096")
            self.end_headers()
            self.wfile.write(b"x" * 2048)  # past the cap at once, the rest after the page has hung up
            self.wfile.flush()
            time.sleep(1)
            self.wfile.write(b"x" * 2048)
        elif path == "/silent":
            time.sleep(4)  # accepts, then says nothing past the connect time-out
            self.send_body(200, b"late")
        elif path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            for _ in range(50):  # headers at once, then two bytes a tenth of a second: past 3 s
                self.wfile.write(b"..")
                self.wfile.flush()
                time.sleep(0.1)
        else:
            super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # the page hangs up on the slow answers on purpose


def serve(directory):
    server = Server(
        ("127.0.0.1", 0), functools.partial(Answers, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main(directory):
    checks = Checks()
    page = serve(directory)
    other = serve(directory)  # another origin: it sends no CORS header, so the browser refuses it
    base = f"http://127.0.0.1:{page.server_port}"
    foreign = f"http://127.0.0.1:{other.server_port}/ok"
    # url: (result, status, error text it contains, at most this many seconds)
    cases = {
        base + "/ok": ("Success", 200, "", 1.0),
        base + "/missing": ("ProtocolError", 404, "HTTP error 404", 1.0),
        base + "/big": ("ConnectionError", 200, "Body larger than 1024 bytes", 1.0),
        base + "/big-unannounced": ("ConnectionError", 200, "Body larger than 1024 bytes", 1.0),
        base + "/big-slow": ("ConnectionError", 200, "Body larger than 1024 bytes", 1.0),
        base + "/silent": ("ConnectionError", 0, "Connection timed out", 2.0),
        base + "/trickle": ("ConnectionError", 0, "", 4.0),
        foreign: ("ConnectionError", 0, "", 1.0),
        "file:///etc/passwd": ("ConnectionError", 0, "Unsupported protocol", 0.5),
    }
    query = "&".join("u=" + url for url in cases)
    driver = start_browser()
    try:
        driver.get(f"{base}/web_client_page.html?{query}")
        done = wait_for(driver, "return Module.webClientDone", seconds=30)
        checks.check("every request ended", done)
        if not done:
            print_console(driver)
        results = {r["url"]: r for r in driver.execute_script("return Module.webClientResults || []")}
        for url, (result, status, error, seconds) in cases.items():
            got = results.get(url)
            ok = (got is not None and got["result"] == result and got["status"] == status and
                  error in got["error"] and got["seconds"] <= seconds and not got["stillFetching"])
            checks.check(f"{url.replace(base, '')} -> {result}", ok, got)
    finally:
        driver.quit()
        page.shutdown()
        other.shutdown()
    return checks.summary()


if __name__ == "__main__":
    run(main, __doc__)

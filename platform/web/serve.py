#!/usr/bin/python3
"""Serves the built page on the loopback as a web host should: each file precompressed where the
browser accepts it (.br, else .gz, beside the file), the right types for .wasm and the manifest, every
file revalidated before a cached copy is used (an ETag, answered with 304 when it still holds).

  serve.py DIR PORT          (PORT 0: any free port, printed)
"""
import functools
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".js": "text/javascript",
         ".data": "application/octet-stream", ".html": "text/html; charset=utf-8", ".svg": "image/svg+xml",
         ".png": "image/png"}


class Page(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        accepted = self.headers.get("Accept-Encoding", "")
        served, encoding = path, None
        for suffix, name in ((".br", "br"), (".gz", "gzip")):
            if name in accepted and os.path.isfile(path + suffix):
                served, encoding = path + suffix, name
                break
        file = open(served, "rb")
        status = os.fstat(file.fileno())
        # A validator, so that a copy the browser holds is revalidated rather than sent again (the
        # service worker's first copy of the files the page has just loaded).
        tag = f'"{status.st_mtime_ns:x}-{status.st_size:x}-{encoding or "identity"}"'
        unchanged = tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        self.send_response(304 if unchanged else 200)
        self.send_header("ETag", tag)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        if unchanged:
            file.close()
            self.end_headers()
            return None
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(status.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        self.server.sent += status.st_size
        return file


def serve(directory, port):
    """A server of DIR on the loopback, not yet serving (its port: server.server_port)."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Page, directory=directory))
    server.sent = 0  # bytes of the files' bodies sent, for the benchmark
    return server


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    server = serve(sys.argv[1], int(sys.argv[2]))
    print(f"http://127.0.0.1:{server.server_port}/", flush=True)
    server.serve_forever()

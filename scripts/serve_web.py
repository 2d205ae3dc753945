#!/usr/bin/env python3
"""Serves the web build's folder on the loopback address and prints the
address to open. A file kept beside its gzip-compressed copy (NAME.gz) is
sent compressed to a browser that accepts gzip. Usage: serve_web.py FOLDER
[PORT] (port 0: any free one)."""

import functools
import http.server
import os
import re
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def accepts_gzip(self):
        accepted = self.headers.get("Accept-Encoding", "")
        return any(re.fullmatch(r"\s*(gzip|\*)\s*(;\s*q=(?!0(\.0*)?\s*$)[0-9.]+)?\s*", part)
                   for part in accepted.split(","))

    def send_head(self):
        """The compressed copy when there is one and the browser takes it;
        the file's own type either way."""
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        packed = path + ".gz"
        if not (self.accepts_gzip() and os.path.isfile(packed) and os.path.isfile(path)):
            return super().send_head()
        try:
            data = open(packed, "rb")
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(data.fileno()).st_size))
        self.end_headers()
        return data

    def end_headers(self):
        # The page, its script and its WebAssembly belong together: a reload
        # takes them fresh, so a rebuilt site never mixes with a cached one.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def start(folder, port=0):
    """A server in a background thread; returns (server, address)."""
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: serve_web.py FOLDER [PORT]")
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    handler = functools.partial(Handler, directory=sys.argv[1])
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:  # the port is taken: any free one will do
        print(f"port {port}: {error.strerror}; taking a free one", file=sys.stderr)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with server:
        print(f"The figures editor: open http://127.0.0.1:{server.server_address[1]}/"
              " (Ctrl+C stops the server)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves the web build's folder on the loopback address and prints the
address to open. A file kept beside its compressed copies (NAME.br,
NAME.gz) is sent brotli-compressed to a browser that takes brotli, gzip-
compressed to one that takes only gzip, and as it is otherwise. Each
answer carries an ETag and Last-Modified, and a conditional request for
what the browser holds already is answered 304 with no body. Usage:
serve_web.py FOLDER [PORT] (port 0: any free one)."""

import email.utils
import functools
import http
import http.server
import os
import re
import sys
import threading

# The compressed copies by their content coding, the preferred first.
CODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted_codings(header):
    """The content codings an Accept-Encoding header takes (q above 0);
    "*" stands for any not named."""
    taken, refused = set(), set()
    for part in header.split(","):
        match = re.fullmatch(r"\s*([A-Za-z0-9*-]+)\s*(?:;\s*q\s*=\s*([0-9.]+))?\s*", part)
        if not match:
            continue
        coding, q = match.group(1).lower(), match.group(2)
        try:
            weight = float(q) if q is not None else 1.0
        except ValueError:
            continue
        (taken if weight > 0 else refused).add(coding)
    if "*" in taken:
        taken |= {coding for coding, _ in CODINGS if coding not in refused}
    return taken


def entity_tag(stat, coding):
    """A tag of one file's one coding: its change time and size."""
    return f'"{stat.st_mtime_ns:x}-{stat.st_size:x}-{coding or "identity"}"'


def tag_matches(header, tag):
    """Whether an If-None-Match header names the tag (weakly compared, as
    the header is)."""
    if header.strip() == "*":
        return True
    plain = lambda t: t.strip().removeprefix("W/")  # noqa: E731
    return any(plain(part) == plain(tag) for part in header.split(","))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def chosen_copy(self, path):
        """The file to send for path and its content coding (None: as it
        is)."""
        taken = accepted_codings(self.headers.get("Accept-Encoding", ""))
        for coding, suffix in CODINGS:
            if coding in taken and os.path.isfile(path + suffix):
                return path + suffix, coding
        return path, None

    def not_modified(self, tag, stat):
        """Whether the browser's conditional request names what it holds."""
        match = self.headers.get("If-None-Match")
        if match is not None:
            return tag_matches(match, tag)
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return when.tzinfo is not None and int(stat.st_mtime) <= when.timestamp()

    def send_head(self):
        """The compressed copy when there is one and the browser takes it,
        the file's own type either way; 304 for what the browser holds."""
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()  # not found
        sent, coding = self.chosen_copy(path)
        try:
            data = open(sent, "rb")
        except OSError:
            return super().send_head()
        stat = os.fstat(data.fileno())
        tag = entity_tag(stat, coding)
        source = os.stat(path)
        unchanged = self.not_modified(tag, source)
        self.send_response(http.HTTPStatus.NOT_MODIFIED if unchanged else http.HTTPStatus.OK)
        if not unchanged:
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(stat.st_size))
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", self.date_time_string(int(source.st_mtime)))
        self.end_headers()
        log = getattr(self.server, "log", None)
        if log is not None:
            log.append((self.path, 304 if unchanged else 200, 0 if unchanged else stat.st_size))
        if unchanged:
            data.close()
            return None
        return data

    def end_headers(self):
        # The page, its script and its WebAssembly belong together: a reload
        # asks for them again (answered 304 when unchanged), so a rebuilt
        # site never mixes with a cached one.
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

#!/usr/bin/env python3
"""The HTTP peer of the network tests: a small server on 127.0.0.1 that a test starts with
port 0, reads the port it got from the first line of its output ("PORT <n>"), and stops at the
end. Standard library only.

Paths (query options in brackets):
  /status/<code>            that status, a short body ("body of <code>"); 204 has none
  /bare/<code>[/<reason>]   a status line in HTTP/1.0 with no header field at all, then
                            "bare" and the connection closes
  /echo                     the request as JSON: method, header fields in order, the header
                            lines as they came ("raw"), body as hex
  /json/<name>              the bytes of the query's "hex" option (default "{}") as the body
  /files/<path>             a file of --root, in subfolders too ("..": 404) [nolength=1: no Content-Length, closed at the
                            end; abort=N: N bytes then the connection drops; norange=1:
                            Range is ignored; throttle=B:MS: B bytes every MS ms;
                            headerlines=N:MS: after the status line, N header lines
                            (X-Slow-<i>: <i>) one every MS ms, then the rest; hold=N: all
                            but the last N bytes, then two bytes a second (more than the
                            clients' low-speed limit asks) while the path's --file-options still
                            hold "hold", then the rest]; Range
                            gives 206 with Content-Range; HEAD answers the fields only;
                            the options of a path may also come from --file-options, a JSON
                            object of path -> query text read at every request, so a test
                            can change what a fixed URL does
  /stall[?seconds=S]        the fields and one byte of ten, then silence for S s (default 8)
  /trickle[?lines=N&every=MS]  200 whose header block comes one line (X-Trickle-<i>: <i>)
                            every MS ms (default 1000) for N lines (default 7), then the
                            body "trickled"
  /endless[?chunk=B&every=MS]  200 without a length, then B bytes (default 65536) every MS ms
                            (default 0) until the client hangs up, which is logged as
                            "GONE <path>"
  /garbage                  a line that is no status line, then the connection closes
  /delay/<ms>/<text>        <text> after <ms> milliseconds
  /redirect/<n>             a chain of n + 1 redirects ending at /status/200
  /loop                     a redirect to itself
  /to?url=<url>             a redirect to any URL (http, https, file:)
  /setcookie?c=<text>       answers Set-Cookie: <text> (c may repeat)
  /cookie                   the Cookie field the request carried, as the body
  /quit                     stops the peer (for tests that cannot close its input)
Every request is appended to --log as "METHOD path range-or-dash".
TLS with --cert and --key. With --make-certs DIR the peer only makes the test certificates
with the openssl command and exits: ca-a.pem, ca-b.pem, server.pem/server.key (127.0.0.1 as an
IP name, signed by CA-A), other.pem/other.key (the name other.invalid, signed by CA-A) and
ca-a.der and ca-b.der (the CAs in DER form, as the client's certificate file takes them).
"""
import argparse
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ARGS = None
LOG_LOCK = threading.Lock()
QUIT = threading.Event()


def log_request_line(handler):
    if not ARGS.log:
        return
    with LOG_LOCK:
        with open(ARGS.log, "a") as log:
            log.write("%s %s %s\n" % (handler.command, handler.path, handler.headers.get("Range", "-")))


def file_options(relative):
    """The query options --file-options gives `relative` now, parsed."""
    if not ARGS.file_options or not os.path.isfile(ARGS.file_options):
        return {}
    with open(ARGS.file_options) as f:
        return urllib.parse.parse_qs(json.load(f).get(relative, ""))


class LineRecorder:
    """The request's input, keeping the lines read through it (the header lines)."""

    def __init__(self, stream):
        self.stream = stream
        self.lines = []

    def readline(self, *args):
        line = self.stream.readline(*args)
        self.lines.append(line)
        return line

    def __getattr__(self, name):
        return getattr(self.stream, name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def parse_request(self):
        # The parsed fields lose a value's leading blanks; the echo shows the lines as sent.
        stream = self.rfile
        recorder = LineRecorder(stream)
        self.rfile = recorder
        try:
            return super().parse_request()
        finally:
            self.rfile = stream
            self.raw_lines = [l.decode("latin-1").rstrip("\r\n") for l in recorder.lines if l.strip()]

    def answer(self, code, body=b"", fields=(), length=True):
        self.send_response(code)
        for name, value in fields:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self):
        log_request_line(self)
        body = self.read_body()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.strip("/").split("/")
        route = ROUTES.get(parts[0])
        if route is None:
            self.answer(404, b"no route")
            return
        route(self, parts[1:], query, body)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any

    # ---- routes -----------------------------------------------------------------------------

    def status(self, parts, query, body):
        code = int(parts[0])
        self.answer(code, b"" if code == 204 else b"body of %d" % code)

    def bare(self, parts, query, body):
        reason = urllib.parse.unquote(parts[1]) if len(parts) > 1 else ""
        self.wfile.write(("HTTP/1.0 %s %s\r\n\r\nbare" % (parts[0], reason)).encode())
        self.wfile.flush()
        self.close_connection = True

    def echo(self, parts, query, body):
        report = {"method": self.command, "headers": [[k, v] for k, v in self.headers.items()],
                  "raw": self.raw_lines, "body": body.hex()}
        self.answer(200, json.dumps(report).encode(), [("Content-Type", "application/json")])

    def json_body(self, parts, query, body):
        self.answer(200, bytes.fromhex(query.get("hex", ["7b7d"])[0]))

    def files(self, parts, query, body):
        relative = "/".join(parts)
        if ".." in parts or not relative:
            self.answer(404, b"missing")
            return
        for name, values in file_options(relative).items():
            query.setdefault(name, values)
        path = os.path.join(ARGS.root, relative)
        if not os.path.isfile(path):
            self.answer(404, b"missing")
            return
        with open(path, "rb") as f:
            data = f.read()
        start = 0
        code = 200
        fields = [("Accept-Ranges", "bytes")]
        wanted = self.headers.get("Range")
        if wanted and "norange" not in query and wanted.startswith("bytes="):
            start = int(wanted[6:].split("-")[0] or 0)
            if start >= len(data) and len(data) > 0:
                self.answer(416, b"", [("Content-Range", "bytes */%d" % len(data))])
                return
            code = 206
            fields.append(("Content-Range", "bytes %d-%d/%d" % (start, max(len(data) - 1, 0), len(data))))
        part = data[start:]
        nolength = "nolength" in query
        self.send_response(code)
        if "headerlines" in query:
            self.trickle_header_lines(query["headerlines"][0])
        for name, value in fields:
            self.send_header(name, value)
        if nolength:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(part)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if "abort" in query:
            self.wfile.write(part[:int(query["abort"][0])])
            self.wfile.flush()
            self.close_connection = True
            return
        if "hold" in query:
            sent = max(0, len(part) - int(query["hold"][0]))
            self.wfile.write(part[:sent])
            self.wfile.flush()
            next_byte = time.time() + 0.5
            while "hold" in file_options(relative) and sent < len(part) - 1 and not QUIT.is_set():
                if time.time() >= next_byte:
                    self.wfile.write(part[sent:sent + 1])
                    self.wfile.flush()
                    sent += 1
                    next_byte += 0.5
                time.sleep(0.02)
            self.wfile.write(part[sent:])
            return
        if "throttle" in query:
            chunk, millis = (int(x) for x in query["throttle"][0].split(":"))
            for offset in range(0, len(part), chunk):
                self.wfile.write(part[offset:offset + chunk])
                self.wfile.flush()
                time.sleep(millis / 1000.0)
            return
        self.wfile.write(part)

    def trickle_header_lines(self, option):
        count, millis = (int(x) for x in option.split(":"))
        self.flush_headers()  # the status line goes first
        for index in range(1, count + 1):
            time.sleep(millis / 1000.0)
            self.wfile.write(b"X-Slow-%d: %d\r\n" % (index, index))
            self.wfile.flush()

    def stall(self, parts, query, body):
        self.send_response(200)
        self.send_header("Content-Length", "10")
        self.end_headers()
        self.wfile.write(b"x")
        self.wfile.flush()
        time.sleep(float(query.get("seconds", ["8"])[0]))
        self.close_connection = True

    def endless(self, parts, query, body):
        chunk = b"e" * int(query.get("chunk", ["65536"])[0])
        every = int(query.get("every", ["0"])[0]) / 1000.0
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            while not QUIT.is_set():
                self.wfile.write(chunk)
                self.wfile.flush()
                if every:
                    time.sleep(every)
        except (ConnectionError, OSError):
            if ARGS.log:
                with LOG_LOCK:
                    with open(ARGS.log, "a") as log:
                        log.write("GONE %s\n" % self.path)

    def trickle(self, parts, query, body):
        lines = int(query.get("lines", ["7"])[0])
        every = int(query.get("every", ["1000"])[0]) / 1000.0
        self.wfile.write(b"HTTP/1.1 200 OK\r\n")
        self.wfile.flush()
        for index in range(1, lines + 1):
            time.sleep(every)
            self.wfile.write(b"X-Trickle-%d: %d\r\n" % (index, index))
            self.wfile.flush()
        self.wfile.write(b"Content-Length: 8\r\n\r\ntrickled")
        self.wfile.flush()

    def garbage(self, parts, query, body):
        self.wfile.write(b"\x01\x02 no status line here\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True

    def delay(self, parts, query, body):
        time.sleep(int(parts[0]) / 1000.0)
        self.answer(200, parts[1].encode() if len(parts) > 1 else b"")

    def redirect(self, parts, query, body):
        left = int(parts[0])
        target = "/status/200" if left <= 0 else "/redirect/%d" % (left - 1)
        self.answer(302, b"", [("Location", target)])

    def loop(self, parts, query, body):
        self.answer(302, b"", [("Location", "/loop")])

    def to(self, parts, query, body):
        self.answer(302, b"", [("Location", query["url"][0])])

    def setcookie(self, parts, query, body):
        self.answer(200, b"set", [("Set-Cookie", c) for c in query.get("c", [])])

    def cookie(self, parts, query, body):
        self.answer(200, self.headers.get("Cookie", "").encode())

    def quit(self, parts, query, body):
        self.answer(200, b"bye")
        QUIT.set()


ROUTES = {
    "status": Handler.status, "bare": Handler.bare, "echo": Handler.echo, "json": Handler.json_body,
    "files": Handler.files, "stall": Handler.stall, "trickle": Handler.trickle, "endless": Handler.endless,
    "garbage": Handler.garbage, "delay": Handler.delay,
    "redirect": Handler.redirect, "loop": Handler.loop, "to": Handler.to,
    "setcookie": Handler.setcookie, "cookie": Handler.cookie, "quit": Handler.quit,
}


def make_certs(folder):
    os.makedirs(folder, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca-a", "ca-b"):
        run("req", "-x509", *key, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "3",
            "-subj", "/CN=gx test " + ca, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for leaf, name in (("server", "IP:127.0.0.1"), ("other", "DNS:other.invalid")):
        with open(os.path.join(folder, leaf + ".ext"), "w") as ext:
            ext.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n" % name)
        run("req", *key, "-keyout", leaf + ".key", "-out", leaf + ".csr", "-subj", "/CN=" + leaf)
        run("x509", "-req", "-in", leaf + ".csr", "-CA", "ca-a.pem", "-CAkey", "ca-a.key",
            "-CAcreateserial", "-out", leaf + ".pem", "-days", "3", "-extfile", leaf + ".ext")
    for ca in ("ca-a", "ca-b"):
        run("x509", "-in", ca + ".pem", "-outform", "DER", "-out", ca + ".der")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    # Twenty clients connect at once; the default backlog of 5 would drop their handshakes
    # and make them wait for the retransmission.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # Clients that hang up early are what several tests do on purpose.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--log", default="")
    parser.add_argument("--file-options", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--make-certs", default="")
    # Lua tests start the peer with io.popen and cannot close its input: they ask /quit, and
    # the peer gives up by itself after this many seconds in any case.
    parser.add_argument("--no-stdin", action="store_true")
    parser.add_argument("--max-seconds", type=float, default=600)
    ARGS = parser.parse_args()
    if ARGS.make_certs:
        make_certs(ARGS.make_certs)
        return
    server = Server(("127.0.0.1", 0), Handler)
    if ARGS.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    # A short poll interval: the shutdown at the end waits for the serving loop to notice it.
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True).start()
    if ARGS.no_stdin:
        QUIT.wait(ARGS.max_seconds)
    else:
        # Stops when the test closes our standard input (or dies).
        threading.Thread(target=lambda: (sys.stdin.read(), QUIT.set()), daemon=True).start()
        QUIT.wait(ARGS.max_seconds)
    server.shutdown()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The web socket peer of the network tests: a small server on 127.0.0.1 that a test starts
with port 0, reads the port it got from the first line of its output ("PORT <n>"), and stops at
the end (by closing the peer's input, or after --max-seconds). Standard library only.

The path of the handshake picks what the peer does once the handshake is done:
  /echo             echoes every message, gathered from its fragments, as one frame of the
                    message's opcode (text or binary)
  /burst            three text messages "one", "two", "three" in one write, then echoes
  /fragments        one text message as three fragments "abc", "def", "ghi", then echoes
  /big              a binary frame that announces 17 MiB, then its bytes until the client leaves
  /close            a close frame (1000), then the connection ends
  /deaf[?pause=S]   reads and logs what the client sends (after S seconds) but answers
                    nothing, not even its close frame, until the client ends the connection
  /silent           reads the handshake and never answers it
  /stall?bytes=N    sends the first N bytes of a sound answer to the handshake, then nothing
  /hold?key=K       holds its answer to the handshake until a /release?key=K comes (at most
                    --max-seconds), then echoes: the socket is CONNECTING until the test says
  /release?key=K    lets the handshake held under K be answered, then echoes itself
  /raw?hex=<bytes>[&pad=N]
                    the bytes as they are (hostile frames), then echoes; with pad, a binary
                    frame of N bytes follows them, sent while the peer reads
  /stream?messages=M&fragments=F&size=B[&binary=1][&sizes=B1,B2...]
                    M text messages (default 1), each of F fragments (default 1) of B
                    bytes (default 1024) of one letter, "a" for the first message, "b" for
                    the next...; sent while the peer goes on reading and echoing, so that a
                    client that closes in the middle is heard (its close logged) at once;
                    binary messages with binary=1; with sizes, one message of each size in
                    turn (each fragment that long) in place of M of B
  /ping?mode=M&count=N&size=B
                    pings the client, each ping's payload B bytes (default 4) that differ from
                    ping to ping, and waits for the pongs (at most 10 s each), then echoes:
                    alone   N pings (default 1), each after the pong of the one before
                    burst   N pings in one write, then their N pongs
                    between a text message "hello" in two fragments with a ping between them,
                            whose pong must come before the last fragment is sent
                    trickle a text message "a slow message" in three fragments, each written a
                            byte at a time, with a ping after each of the first two, whose pong
                            must come before the message goes on
  /drop             answers the handshake, then ends the connection without a close frame
  /refuse           ends the connection without answering the handshake
  /answer?[status=S][&accept=wrong][&protocol=P][&extensions=E][&upgrade=U][&connection=C]
                    answers the handshake with S as its status (the rest of the status line;
                    101 Switching Protocols by default), a wrong Sec-WebSocket-Accept, P as
                    the protocol (none when empty), E as Sec-WebSocket-Extensions, U and C as
                    Upgrade and Connection; then echoes, or ends when the status is not 101
  /redirect?to=L    answers 302 with Location L, then ends
  /loop             answers 302 with Location /loop, then ends
  /quit             stops the peer (for tests that cannot close its input)
The answer names the first offered protocol (Sec-WebSocket-Protocol), as a server that speaks
it would. Every handshake and every frame the client sends is appended to --log:
  HANDSHAKE <path> protocols=<the offered list, or ->
  FRAME opcode=<n> fin=<0|1> mask=<0|1> length=<n>
  CLOSE code=<n>                    (a close frame's status, 0 when it carries none)
  PING <hex payload>                (a ping the peer sent, "-" for an empty payload)
  PONG <hex payload>                (a pong the client sent; "PONG missing" after 10 s without)
  END <path>                        (the connection ended)
TLS with --cert and --key (the HTTP peer's --make-certs makes them).
"""
import argparse
import base64
import hashlib
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
ARGS = None
LOG_LOCK = threading.Lock()
QUIT = threading.Event()
# The handshakes held by /hold, by key, and the events that release them.
HELD = {}
HELD_LOCK = threading.Lock()


def held(key):
    with HELD_LOCK:
        return HELD.setdefault(key, threading.Event())


LOG_FILE = None


def log(line):
    global LOG_FILE
    if not ARGS.log:
        return
    with LOG_LOCK:
        if LOG_FILE is None:
            LOG_FILE = open(ARGS.log, "a")
        LOG_FILE.write(line + "\n")
        LOG_FILE.flush()


def frame(opcode, payload, fin=True):
    """One unmasked frame, as a server sends it."""
    head = bytes([(0x80 if fin else 0) | opcode])
    length = len(payload)
    if length < 126:
        head += bytes([length])
    elif length < 65536:
        head += bytes([126]) + struct.pack(">H", length)
    else:
        head += bytes([127]) + struct.pack(">Q", length)
    return head + payload


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        # The stream's sender and the echo write to the socket at once: whole frames only.
        self.write_lock = threading.Lock()

    def send(self, data):
        with self.write_lock:
            self.request.sendall(data)

    def send_aside(self, frames):
        """Sends the frames one by one on a thread of their own, while the handler reads."""
        def run():
            try:
                for each in frames:
                    self.send(each())
            except OSError:
                pass

        threading.Thread(target=run, daemon=True).start()

    def stream(self, query):
        options = urllib.parse.parse_qs(query)
        messages, fragments, size, binary = (int(options.get(name, [default])[0])
                                             for name, default in (("messages", 1), ("fragments", 1), ("size", 1024),
                                                                   ("binary", 0)))
        opcode = 2 if binary else 1
        sizes = [int(each) for each in options["sizes"][0].split(",")] if "sizes" in options else [size] * messages

        def fragment(index, part):
            return lambda: frame(opcode if part == 0 else 0, bytes([ord("a") + index % 26]) * sizes[index],
                                 part == fragments - 1)

        self.send_aside(fragment(index, part) for index in range(len(sizes)) for part in range(fragments))

    def read_exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.request.recv(count - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    def read_handshake(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
            if len(data) > 65536:
                raise ConnectionError("handshake too long")
        lines = data.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
        path = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
        fields = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            fields[name.strip().lower()] = value.strip()
        return path, fields

    def answer_text(self, fields, options=None):
        """The answer to the handshake; `options` (of /answer) bend it."""
        options = options or {}

        def option(name, default):
            return options.get(name, [default])[0]

        key = fields.get("sec-websocket-key", "") + ("x" if option("accept", "") == "wrong" else "")
        accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest())
        lines = ["HTTP/1.1 " + option("status", "101 Switching Protocols"), "Upgrade: " + option("upgrade", "websocket"),
                 "Connection: " + option("connection", "Upgrade"), "Sec-WebSocket-Accept: " + accept.decode()]
        offered = fields.get("sec-websocket-protocol")
        protocol = option("protocol", offered.split(",")[0].strip() if offered else "")
        if protocol:
            lines.append("Sec-WebSocket-Protocol: " + protocol)
        if option("extensions", ""):
            lines.append("Sec-WebSocket-Extensions: " + option("extensions", ""))
        return ("\r\n".join(lines) + "\r\n\r\n").encode(), option("status", "101").startswith("101")

    def answer_handshake(self, fields, options=None):
        answer, opens = self.answer_text(fields, options)
        self.request.sendall(answer)
        return opens

    def await_pong(self):
        """Reads the client's frames until its pong, logged; False when none came in time."""
        self.request.settimeout(10)
        try:
            while True:
                fin, code, payload = self.read_frame()
                if code == 10:
                    log("PONG %s" % (payload.hex() or "-"))
                    return True
                if code == 8:
                    log("CLOSE code=%d" % (struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0))
                    return False
        except socket.timeout:
            log("PONG missing")
            return False
        finally:
            self.request.settimeout(None)

    def ping(self, index, size, write=True):
        payload = bytes((index * 37 + k) % 256 for k in range(size))
        log("PING %s" % (payload.hex() or "-"))
        if write:
            self.send(frame(9, payload))
        return frame(9, payload)

    def pings(self, query):
        options = urllib.parse.parse_qs(query)
        mode = options.get("mode", ["alone"])[0]
        count, size = (int(options.get(name, [default])[0]) for name, default in (("count", 1), ("size", 4)))
        if mode == "alone":
            for index in range(count):
                self.ping(index, size)
                if not self.await_pong():
                    return
        elif mode == "burst":
            self.send(b"".join(self.ping(index, size, write=False) for index in range(count)))
            for _ in range(count):
                if not self.await_pong():
                    return
        elif mode == "between":
            self.send(frame(1, b"hel", False))
            self.ping(0, size)
            if self.await_pong():
                self.send(frame(0, b"lo"))
        elif mode == "trickle":
            self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            fragments = [(1, b"a slow ", False), (0, b"mess", False), (0, b"age", True)]
            for index, (opcode, text, fin) in enumerate(fragments):
                for byte in frame(opcode, text, fin):
                    self.send(bytes([byte]))
                    time.sleep(0.005)
                if not fin:
                    self.ping(index, size)
                    if not self.await_pong():
                        return

    def read_frame(self):
        first, second = self.read_exact(2)
        fin, opcode = first >> 7, first & 0x0F
        masked, length = second >> 7, second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self.read_exact(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self.read_exact(8))[0]
        mask = self.read_exact(4) if masked else b"\0\0\0\0"
        log("FRAME opcode=%d fin=%d mask=%d length=%d" % (opcode, fin, masked, length))
        payload = self.read_exact(length)
        if masked and length:
            key = (mask * (length // 4 + 1))[:length]
            payload = (int.from_bytes(payload, "big") ^ int.from_bytes(key, "big")).to_bytes(length, "big")
        return fin, opcode, payload

    def echo(self, answer=True):
        opcode, pieces = None, []
        while True:
            fin, code, payload = self.read_frame()
            if code == 8:
                log("CLOSE code=%d" % (struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0))
                if not answer:
                    continue
                self.send(frame(8, payload[:2]))
                return
            if not answer:
                continue
            if code == 9:
                self.send(frame(10, payload))
                continue
            if code in (1, 2):
                opcode, pieces = code, [payload]
            elif code == 0:
                pieces.append(payload)
            if fin and opcode is not None:
                self.send(frame(opcode, b"".join(pieces)))
                opcode, pieces = None, []

    def handle(self):
        path = "?"
        try:
            path, fields = self.read_handshake()
            log("HANDSHAKE %s protocols=%s" % (path, fields.get("sec-websocket-protocol", "-")))
            url = urllib.parse.urlsplit(path)
            if url.path == "/quit":
                QUIT.set()
                return
            if url.path == "/silent":
                time.sleep(ARGS.max_seconds)
                return
            if url.path == "/stall":
                count = int(urllib.parse.parse_qs(url.query).get("bytes", ["0"])[0])
                self.request.sendall(self.answer_text(fields)[0][:count])
                time.sleep(ARGS.max_seconds)
                return
            key = urllib.parse.parse_qs(url.query).get("key", [""])[0]
            if url.path == "/hold":
                held(key).wait(ARGS.max_seconds)
            elif url.path == "/release":
                held(key).set()
            if url.path == "/refuse":
                return
            if url.path in ("/redirect", "/loop"):
                to = urllib.parse.parse_qs(url.query).get("to", ["/loop"])[0]
                self.request.sendall(("HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n" % to).encode())
                return
            if not self.answer_handshake(fields, urllib.parse.parse_qs(url.query) if url.path == "/answer" else None):
                return
            if url.path == "/drop":
                return
            if url.path == "/ping":
                self.pings(url.query)
            elif url.path == "/burst":
                self.request.sendall(frame(1, b"one") + frame(1, b"two") + frame(1, b"three"))
            elif url.path == "/fragments":
                self.request.sendall(frame(1, b"abc", False) + frame(0, b"def", False) + frame(0, b"ghi"))
            elif url.path == "/big":
                size = 17 << 20
                self.request.sendall(frame(2, b"")[:1] + bytes([127]) + struct.pack(">Q", size))
                block = b"\x5a" * 65536
                for _ in range(size // len(block)):
                    self.request.sendall(block)
                return
            elif url.path == "/close":
                self.request.sendall(frame(8, struct.pack(">H", 1000)))
                time.sleep(0.2)
                return
            elif url.path == "/deaf":
                time.sleep(float(urllib.parse.parse_qs(url.query).get("pause", ["0"])[0]))
                self.echo(answer=False)
            elif url.path == "/stream":
                self.stream(url.query)
            elif url.path == "/raw":
                options = urllib.parse.parse_qs(url.query)
                self.request.sendall(bytes.fromhex(options.get("hex", [""])[0]))
                pad = int(options.get("pad", ["0"])[0])
                if pad:
                    self.send_aside([lambda: frame(2, b"\x5a" * pad)])
            self.echo()
        except (ConnectionError, OSError, ssl.SSLError, struct.error, ValueError):
            pass
        log("END %s" % path)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Tests open twenty sockets at once; the default backlog of 5 would drop their connections
    # and make them wait for the retransmission.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        pass


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    # Lua tests start the peer with io.popen and cannot close its input; it gives up by itself
    # after this many seconds in any case.
    parser.add_argument("--no-stdin", action="store_true")
    parser.add_argument("--max-seconds", type=float, default=600)
    ARGS = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if ARGS.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    # A short poll interval: the shutdown at the end waits for the serving loop to notice it.
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True).start()
    if not ARGS.no_stdin:
        # Stops when the test closes our standard input (or dies).
        threading.Thread(target=lambda: (sys.stdin.read(), QUIT.set()), daemon=True).start()
    QUIT.wait(ARGS.max_seconds)
    server.shutdown()


if __name__ == "__main__":
    main()

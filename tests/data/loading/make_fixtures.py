#!/usr/bin/env python3
"""Makes the fixtures of the script-loading tests.

The XXTEA here is written independently of the engine, so the engine's decryption is checked
against it rather than against itself. The key and sign are throwaway values used only by
these tests. Run from anywhere; writes beside this script.

  xxtea_vectors.txt   key, plaintext and ciphertext (hex), one case a line
  encrypted_game/     a game whose scripts are encrypted: its entry script requires a module
                      through the searcher (bytecode name preferred), "socket.url", "cjson",
                      and a module encrypted under another key; the backdrop turns green
                      when every check holds
  wrong_key_game/     the same entry script, but settings with another key
  failing_game/       an entry script that stops with an error two calls deep

and the seeds of the fuzz target script_decrypt (fuzz/corpus/script_decrypt/): cipher blocks
under that target's own key, which puts its sign in front of every input.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = b"tstkey"  # throwaway: the tests' own key
SIGN = b"TSG1"
OTHER_KEY = b"badkey"
DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def words_of(data):
    data = data + b"\0" * (-len(data) % 4)
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def key_words(key):
    return words_of((key + b"\0" * 16)[:16])


def encrypt_words(v, k):
    n = len(v)
    if n < 2:
        return v
    z, total = v[n - 1], 0
    for _ in range(6 + 52 // n):
        total = (total + DELTA) & MASK
        e = (total >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = ((((z >> 5) ^ (y << 2) & MASK) + ((y >> 3) ^ (z << 4) & MASK)) & MASK) ^ (
                ((total ^ y) + (k[(p & 3) ^ e] ^ z)) & MASK)
            v[p] = (v[p] + mx) & MASK
            z = v[p]
    return v


def encrypt(plain, key):
    """The cipher block of a script: its words, then its length, encrypted whole."""
    v = encrypt_words(words_of(plain) + [len(plain)], key_words(key))
    return struct.pack("<%dI" % len(v), *v)


def write(relative, data):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def vectors():
    cases = [
        (KEY, b"r"),
        (KEY, b"return 9"),
        (KEY, b"return 42"),  # nine bytes: three data words and the length word
        (KEY, b"return 'twelve'"[:12]),
        (KEY, b"return 'thirteen'"[:13]),
        (b"0123456789abcdef", b"return 'a sixteen-byte key'"),
        (b"0123456789abcdefIGNORED", b"return 'only the first sixteen key bytes count'"),
        (bytes(range(250, 256)), bytes(range(256))),
    ]
    lines = ["# key plaintext ciphertext (hex); made by make_fixtures.py"]
    for key, plain in cases:
        lines.append("%s %s %s" % (key.hex(), plain.hex(), encrypt(plain, key).hex()))
    write("xxtea_vectors.txt", ("\n".join(lines) + "\n").encode())


MAIN = b"""-- The encrypted entry script of the loading test game. Each check logs one line; the
-- backdrop turns green only when all of them hold.
cc.FileUtils:getInstance():addSearchPath("src")

local all = true
local function check(name, ok)
    all = all and not not ok
    release_print(string.format("check %s: %s", name, ok and "ok" or "FAILED"))
end

check("bytecode name preferred", require("greeting") == "from greeting.luac")
check("socket.url", require("socket.url").escape("a b/c") == "a%20b%2fc")
local cjson = require("cjson")
check("cjson", #cjson.decode('{"n": [1, 2, 3]}').n == 3 and cjson.encode({ok = true}) == '{"ok":true}')
local loaded, message = pcall(require, "wrongkey")
check("wrong key", not loaded and message:find("wrongkey.lua", 1, true) and message:find("cannot decrypt", 1, true))

local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create(all and {r = 0, g = 200, b = 0, a = 255} or {r = 200, g = 0, b = 0, a = 255}))
cc.Director:getInstance():runWithScene(scene)
"""


def games():
    settings = b'{"scriptKey": "%s", "scriptSign": "%s"}\n'
    write("encrypted_game/settings.json", settings % (KEY, SIGN))
    write("encrypted_game/src/main.lua", SIGN + encrypt(MAIN, KEY))
    write("encrypted_game/src/greeting.luac", SIGN + encrypt(b'return "from greeting.luac"\n', KEY))
    write("encrypted_game/src/greeting.lua", b'return "from greeting.lua"\n')
    write("encrypted_game/src/wrongkey.lua", SIGN + encrypt(b'return "never"\n', OTHER_KEY))

    write("wrong_key_game/settings.json", settings % (OTHER_KEY, SIGN))
    write("wrong_key_game/src/main.lua", SIGN + encrypt(MAIN, KEY))

    write("failing_game/src/main.lua", b"""-- Stops with an error two calls deep, before any scene runs.
local function explode()
    error("the failing game's fault")
end

local function start()
    explode()
end

start()
""")


def fuzz_seeds():
    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "script_decrypt")
    seeds = {
        "return-number": encrypt(b"return 42", b"fuzkey"),
        "function": encrypt(b"local function f(a, b) return a .. b end\nreturn f('x', 'y')\n", b"fuzkey"),
        "syntax-error": encrypt(b"return +", b"fuzkey"),
        "other-key": encrypt(b"return 42", OTHER_KEY),
    }
    os.makedirs(corpus, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    vectors()
    games()
    fuzz_seeds()

#!/usr/bin/env python3
"""Writes the hot-update fixtures into a folder, at test time (standard library only).

    make_fixture.py OUT BASE_URL

BASE_URL is where the peer serves OUT (".../files/"). The updaters look for their server
content under BASE_URL + "current/": a test copies one of the variants below into
OUT/current/ to choose what the server publishes.

  bundle/             the application's v1: project.manifest and its files
  v2/                 version.manifest and project.manifest (groups, search paths; an
                      unchanged, a changed, an added and a compressed asset; one removed),
                      the asset files; pack.zip holds files two folders deep, no folder entries
  expected-v2.txt     "path md5" of every file the storage holds after v2 (manifests aside)
  v3good/ v3crc/ v3md5/
                      v3 served whole; with a zip whose CRC is damaged; with a file whose bytes
                      do not match its md5 (the three share one project.manifest)
  v3zip-<case>/       v3 whose zip holds a hostile entry: dotdot, absolute, backslash,
                      longname, symlink
  v3badpath/ v3badsearch/
                      manifests with a "../" asset path and an absolute search path
  package/            the single-package updater: version.txt ("7") and pkg.zip (files two
                      folders deep without folder entries); package-v8/ a second version;
                      package-save/ version "9", whose pkg.zip holds save.dat and
                      added/new.txt (what a storage path cut short would overwrite in a
                      game's folder)
"""
import hashlib
import json
import os
import shutil
import sys
import zipfile


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def md5(data):
    return hashlib.md5(data if isinstance(data, bytes) else data.encode()).hexdigest()


def pseudo_random(size, seed):
    out = bytearray()
    state = seed
    while len(out) < size:
        state = hashlib.sha256(state.to_bytes(8, "little") + bytes(out[-32:])).digest()
        out += state
        state = int.from_bytes(state[:8], "little")
    return bytes(out[:size])


def zip_bytes(entries):
    """entries: list of (ZipInfo or name, bytes)."""
    import io
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for info, data in entries:
            if isinstance(info, str):
                info = zipfile.ZipInfo(info, date_time=(2020, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def damage_crc(data, name):
    """Flips the stored CRC of entry `name` in the local header and the central directory."""
    data = bytearray(data)
    encoded = name.encode()
    for signature, crc_offset, name_offset in ((b"PK\x03\x04", 14, 30), (b"PK\x01\x02", 16, 46)):
        start = 0
        while True:
            at = data.find(signature, start)
            if at < 0:
                break
            length = int.from_bytes(data[at + name_offset - 4:at + name_offset - 2], "little")
            if bytes(data[at + name_offset:at + name_offset + length]) == encoded:
                data[at + crc_offset] ^= 0xFF
            start = at + 4
    return bytes(data)


def manifest(base, version, assets, search_paths=None, groups=None):
    doc = {
        "packageUrl": base + "current",
        "remoteManifestUrl": base + "current/project.manifest",
        "remoteVersionUrl": base + "current/version.manifest",
        "version": version,
        "engineVersion": "gx 1",
    }
    if groups is not None:
        doc["groupVersions"] = groups
    doc["assets"] = assets
    if search_paths is not None:
        doc["searchPaths"] = search_paths
    return doc


def version_file(base, version, groups=None):
    doc = {
        "remoteManifestUrl": base + "current/project.manifest",
        "remoteVersionUrl": base + "current/version.manifest",
        "version": version,
    }
    if groups is not None:
        doc["groupVersions"] = groups
    return doc


def dump(path, doc):
    write(path, json.dumps(doc, indent=2))


def main():
    out, base = sys.argv[1], sys.argv[2]
    if not base.endswith("/"):
        base += "/"
    os.makedirs(out, exist_ok=True)

    # ---- v1, the bundle ----------------------------------------------------------------
    a_txt = "alpha, the same in every version\n"
    changed_v1 = "changed, version 1\n"
    removed = "removed in version 2\n"
    v1_assets = {
        "a.txt": {"md5": md5(a_txt)},
        "data/changed.txt": {"md5": md5(changed_v1)},
        "removed.txt": {"md5": md5(removed)},
    }
    write(os.path.join(out, "bundle/a.txt"), a_txt)
    write(os.path.join(out, "bundle/data/changed.txt"), changed_v1)
    write(os.path.join(out, "bundle/removed.txt"), removed)
    dump(os.path.join(out, "bundle/project.manifest"), manifest(base, "1.0", v1_assets, ["res"]))

    # ---- v2 ------------------------------------------------------------------------------
    groups = {"base": "2", "extra": "1"}
    changed_v2 = "changed, version 2\n"
    added = pseudo_random(300000, 2)
    one, two = b"one, two folders deep\n", b"two, two folders deep\n"
    pack_v2 = zip_bytes([("deep/er/one.txt", one), ("deep/er/two.txt", two)])
    v2_assets = {
        "a.txt": {"md5": md5(a_txt)},
        # Capitals: the check compares md5 texts without regard to case.
        "data/changed.txt": {"md5": md5(changed_v2).upper()},
        "added": {"md5": md5(added), "path": "data/added.bin"},
        "pack": {"md5": md5(pack_v2), "path": "pack.zip", "compressed": True},
    }
    v2 = os.path.join(out, "v2")
    write(os.path.join(v2, "data/changed.txt"), changed_v2)
    write(os.path.join(v2, "data/added.bin"), added)
    write(os.path.join(v2, "pack.zip"), pack_v2)
    write(os.path.join(v2, "a.txt"), a_txt)
    dump(os.path.join(v2, "project.manifest"), manifest(base, "2.0", v2_assets, ["res", "res/hd/"], groups))
    dump(os.path.join(v2, "version.manifest"), version_file(base, "2.0", groups))
    with open(os.path.join(out, "expected-v2.txt"), "w") as f:
        for path, data in sorted([("data/changed.txt", changed_v2.encode()), ("data/added.bin", added),
                                  ("deep/er/one.txt", one), ("deep/er/two.txt", two)]):
            f.write("%s %s\n" % (path, md5(data)))

    # ---- v3 ------------------------------------------------------------------------------
    changed_v3 = "changed, version 3\n"
    three = b"three\n"
    pack_v3 = zip_bytes([("deep/er/one.txt", b"one, version 3\n"), ("deep/er/three.txt", three)])
    groups3 = {"base": "3", "extra": "1"}
    v3_assets = {
        "a.txt": {"md5": md5(a_txt)},
        "data/changed.txt": {"md5": md5(changed_v3)},
        "added": {"md5": md5(added), "path": "data/added.bin"},
        # Not a fingerprint: the archive is checked by its CRCs.
        "pack": {"md5": "pack-3", "path": "pack.zip", "compressed": True},
    }

    def v3_variant(name, changed_bytes, pack_bytes, assets=None, search=None):
        folder = os.path.join(out, name)
        write(os.path.join(folder, "data/changed.txt"), changed_bytes)
        write(os.path.join(folder, "data/added.bin"), added)
        write(os.path.join(folder, "pack.zip"), pack_bytes)
        write(os.path.join(folder, "a.txt"), a_txt)
        dump(os.path.join(folder, "project.manifest"),
             manifest(base, "3.0", assets or v3_assets, search or ["res", "res/hd/"], groups3))
        dump(os.path.join(folder, "version.manifest"), version_file(base, "3.0", groups3))

    v3_variant("v3good", changed_v3, pack_v3)
    v3_variant("v3crc", changed_v3, damage_crc(pack_v3, "deep/er/three.txt"))
    v3_variant("v3md5", "changed, but not what the manifest says\n", pack_v3)

    link = zipfile.ZipInfo("deep/link", date_time=(2020, 1, 1, 0, 0, 0))
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    hostile = {
        "dotdot": [("deep/ok.txt", b"ok\n"), ("../x", b"escaped\n")],
        "absolute": [("/tmp/gx-hotupdate-absolute", b"escaped\n")],
        "backslash": [("a\\..\\b", b"escaped\n")],
        "longname": [("d/" + "n" * 600, b"long\n")],
        "symlink": [(link, b"../../outside"), ("deep/link/x", b"through the link\n")],
    }
    for case, entries in hostile.items():
        v3_variant("v3zip-" + case, changed_v3, zip_bytes(entries))

    bad_path = dict(v3_assets)
    bad_path["evil"] = {"md5": md5("x"), "path": "../outside.txt"}
    v3_variant("v3badpath", changed_v3, pack_v3, assets=bad_path)
    v3_variant("v3badsearch", changed_v3, pack_v3, search=["res", "/etc/"])

    # ---- the single-package updater --------------------------------------------------------
    for name, version in (("package", "7"), ("package-v8", "8")):
        folder = os.path.join(out, name)
        write(os.path.join(folder, "version.txt"), version)
        write(os.path.join(folder, "pkg.zip"),
              zip_bytes([("top.txt", ("top %s\n" % version).encode()),
                         ("lvl1/lvl2/file.txt", ("deep %s\n" % version).encode())]))
    write(os.path.join(out, "package-save/version.txt"), "9")
    write(os.path.join(out, "package-save/pkg.zip"),
          zip_bytes([("save.dat", b"the package's save.dat\n"), ("added/new.txt", b"added by the package\n")]))


if __name__ == "__main__":
    main()

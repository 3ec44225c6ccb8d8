#!/usr/bin/env python3
"""Makes the AAC fixtures of the audio tests into the folder given (the test build runs it):
the reference tone (sine_1k_mono16.wav here, 0.1 s of 1 kHz at 44.1 kHz) encoded by ffmpeg's
AAC encoder into an MPEG-4 file ("tone.m4a") and, the same packets, into a CAF file
("tone_aac.caf": ffmpeg writes no AAC into CAF, so the packets are wrapped here with their
packet table and the encoder's delay); a stereo file of two tones; a 5.1 file; and damaged
copies: cut in half (with the sample table at the end, and at the start), and the packets
overwritten behind an intact header."""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "sine_1k_mono16.wav")
FRAMES_PER_PACKET = 1024


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-bitexact", *args], check=True)


def adts_packets(data):
    """The raw AAC packets of an ADTS stream (headers without CRC, as ffmpeg writes them)."""
    packets = []
    offset = 0
    while offset + 7 <= len(data):
        length = ((data[offset + 3] & 3) << 11) | (data[offset + 4] << 3) | (data[offset + 5] >> 5)
        packets.append(data[offset + 7:offset + length])
        offset += length
    return packets


def esds_payload(mp4):
    """The elementary stream descriptor of an MPEG-4 file's 'esds' box (CAF's magic cookie)."""
    at = mp4.find(b"esds")
    size = struct.unpack(">I", mp4[at - 4:at])[0]
    return mp4[at + 4:at - 4 + size]


def ber(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def chunk(kind, body):
    return kind + struct.pack(">q", len(body)) + body


def caf(packets, cookie, rate, channels, valid_frames, priming):
    remainder = len(packets) * FRAMES_PER_PACKET - priming - valid_frames
    desc = struct.pack(">d4sIIIII", rate, b"aac ", 2, 0, FRAMES_PER_PACKET, channels, 0)
    table = struct.pack(">qqii", len(packets), valid_frames, priming, remainder)
    table += b"".join(ber(len(packet)) for packet in packets)
    data = struct.pack(">I", 0) + b"".join(packets)
    return b"caff" + struct.pack(">HH", 1, 0) + chunk(b"desc", desc) + chunk(b"kuki", cookie) + \
        chunk(b"pakt", table) + chunk(b"data", data)


def main(out):
    os.makedirs(out, exist_ok=True)
    m4a = os.path.join(out, "tone.m4a")
    adts = os.path.join(out, "tone.aac.tmp")
    ffmpeg("-i", REFERENCE, "-c:a", "aac", "-b:a", "64k", m4a)
    ffmpeg("-i", REFERENCE, "-c:a", "aac", "-b:a", "64k", "-f", "adts", adts)
    with open(m4a, "rb") as source:
        mp4 = source.read()
    with open(adts, "rb") as source:
        packets = adts_packets(source.read())
    os.remove(adts)
    with open(os.path.join(out, "tone_aac.caf"), "wb") as target:
        target.write(caf(packets, esds_payload(mp4), 44100.0, 1, 4410, FRAMES_PER_PACKET))
    # Two channels of different tones: 440 Hz left, 660 Hz right, 0.2 s at 22.05 kHz.
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=0.2", "-f", "lavfi", "-i",
           "sine=frequency=660:sample_rate=22050:duration=0.2", "-filter_complex", "[0][1]amerge=inputs=2",
           "-c:a", "aac", "-b:a", "96k", os.path.join(out, "stereo.m4a"))
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=0.05", "-ac", "6", "-c:a", "aac",
           os.path.join(out, "six_channels.m4a"))
    with open(os.path.join(out, "tone_aac.caf"), "rb") as source:
        whole = source.read()
    with open(os.path.join(out, "truncated_aac.caf"), "wb") as target:
        target.write(whole[:len(whole) * 3 // 4])
    # Damaged: cut in the middle (the sample table promises packets that are not there), and the
    # AAC packets overwritten with noise behind an intact header.
    with open(os.path.join(out, "truncated.m4a"), "wb") as target:
        target.write(mp4[:len(mp4) // 2])
    # The same with the sample table first, so that it names packets that were cut off.
    faststart = os.path.join(out, "faststart.tmp.m4a")
    ffmpeg("-i", m4a, "-c", "copy", "-movflags", "+faststart", faststart)
    with open(faststart, "rb") as source:
        moov_first = source.read()
    os.remove(faststart)
    with open(os.path.join(out, "truncated_faststart.m4a"), "wb") as target:
        target.write(moov_first[:len(moov_first) * 3 // 4])
    at = mp4.find(b"mdat") + 4
    noise = bytes((i * 97 + 13) & 0xFF for i in range(len(mp4) - at))
    # Keep the sample table (moov) where it is when it comes after the packets.
    moov = mp4.find(b"moov")
    corrupt = mp4[:at] + noise[:moov - 4 - at] + mp4[moov - 4:] if moov > at else mp4[:at] + noise
    with open(os.path.join(out, "corrupt.m4a"), "wb") as target:
        target.write(corrupt)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/python3
"""Makes the movie fixtures of the video player's tests with PIL and Debian's ffmpeg program.

Every frame shows four large quadrants whose colours encode the frame number, so a test can
tell which frame is on screen after lossy coding: channel c of quadrant q (0 top-left,
1 top-right, 2 bottom-left, 3 bottom-right) is HIGH when bit 3*q + c of (frame + 1) is set,
else LOW.

  make_fixtures.py              writes the committed fixtures beside this script:
      clip.mp4        2 s, 160 x 120, 10 fps, H.264, with a 440 Hz tone as AAC
      wide.webm       1 s, 160 x 90 (16:9), 10 fps, VP8, no audio: left half red, right blue
      truncated.mp4   clip.mp4 cut short in the middle of its media data
      garbage.mp4     clip.mp4's first 64 bytes, then noise
  make_fixtures.py --bench OUT  the benchmark's 10 s, 640 x 360, 30 fps clip (not committed)
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

from PIL import Image, ImageDraw

HIGH, LOW = 230, 25
HERE = os.path.dirname(os.path.abspath(__file__))


def quadrant_colour(frame, quadrant):
    code = frame + 1
    return tuple(HIGH if code >> (3 * quadrant + c) & 1 else LOW for c in range(3))


def draw_frame(frame, width, height):
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    half_w, half_h = width // 2, height // 2
    for quadrant in range(4):
        x0 = (quadrant % 2) * half_w
        y0 = (quadrant // 2) * half_h
        draw.rectangle([x0, y0, x0 + half_w - 1, y0 + half_h - 1], fill=quadrant_colour(frame, quadrant))
    return image


def write_tone(path, seconds, rate=44100, frequency=440.0):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        samples = (int(12000 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(int(seconds * rate)))
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples))


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)


def frames_to(folder, count, width, height):
    for n in range(count):
        draw_frame(n, width, height).save(os.path.join(folder, f"f{n:04d}.png"))
    return os.path.join(folder, "f%04d.png")


def make_clip(out, seconds, width, height, fps, with_audio, crf):
    with tempfile.TemporaryDirectory() as tmp:
        pattern = frames_to(tmp, int(seconds * fps), width, height)
        args = ["-framerate", str(fps), "-i", pattern]
        if with_audio:
            tone = os.path.join(tmp, "tone.wav")
            write_tone(tone, seconds)
            args += ["-i", tone, "-c:a", "aac", "-b:a", "48k"]
        args += ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", str(crf), "-g", str(fps),
                 "-movflags", "+faststart", "-map_metadata", "-1", "-fflags", "+bitexact", out]
        ffmpeg(*args)


def make_wide(out):
    with tempfile.TemporaryDirectory() as tmp:
        for n in range(10):
            image = Image.new("RGB", (160, 90), (0, 0, 230))
            ImageDraw.Draw(image).rectangle([0, 0, 79, 89], fill=(230, 0, 0))
            image.save(os.path.join(tmp, f"f{n:04d}.png"))
        ffmpeg("-framerate", "10", "-i", os.path.join(tmp, "f%04d.png"), "-c:v", "libvpx", "-b:v", "200k",
               "-pix_fmt", "yuv420p", "-map_metadata", "-1", "-fflags", "+bitexact", out)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        make_clip(sys.argv[2], 10, 640, 360, 30, False, 28)
        return
    clip = os.path.join(HERE, "clip.mp4")
    make_clip(clip, 2, 160, 120, 10, True, 12)
    make_wide(os.path.join(HERE, "wide.webm"))
    data = open(clip, "rb").read()
    with open(os.path.join(HERE, "truncated.mp4"), "wb") as out:
        out.write(data[: len(data) * 55 // 100])
    noise = random.Random(7)
    with open(os.path.join(HERE, "garbage.mp4"), "wb") as out:
        out.write(data[:64] + bytes(noise.randrange(256) for _ in range(16384)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the sound fixtures of the audio tests into this folder.

WAVE files come from the standard library (sines of known frequency and amplitude, a ramp,
8, 16 and 24 bits, mono, stereo and three channels, little- and big-endian, and damaged
files); sox converts the reference sine to AIFF, FLAC, Ogg Vorbis and MP3, and
sndfile-convert to CAF. Every clip is at most 0.2 s: OpenAL's file output renders in real
time. The id-based engine's tests add a triangle of known slope for its streams (heard with
the streaming threshold lowered), a 5.1 file, and silent FLAC files on both sides of the
streaming threshold (small, since FLAC packs silence to almost nothing; the null output
plays those). Run it again after changing it; the tests read the files it leaves here.
"""
import math
import os
import struct
import subprocess
import wave

HERE = os.path.dirname(os.path.abspath(__file__))

# The reference tone: 1 kHz at half scale, 0.1 s of 44.1 kHz mono.
RATE = 44100
FREQUENCY = 1000.0
AMPLITUDE = 0.5
SECONDS = 0.1
# The slope of the stream triangle, in 16-bit steps per frame.
STREAM_RAMP_STEP = 4


def path(name):
    return os.path.join(HERE, name)


def sine(frames, rate, frequency, amplitude, phase=0.0):
    return [amplitude * math.sin(2 * math.pi * frequency * i / rate + phase) for i in range(frames)]


def pcm16(values):
    return [max(-32768, min(32767, int(round(v * 32767)))) for v in values]


def write_wave(name, channels_of_samples, rate, width):
    """Interleaves the channels (lists of floats in -1..1) into a PCM WAVE file."""
    frames = len(channels_of_samples[0])
    data = bytearray()
    for i in range(frames):
        for channel in channels_of_samples:
            value = channel[i]
            if width == 1:
                data += struct.pack('<B', max(0, min(255, int(round(value * 127)) + 128)))
            elif width == 2:
                data += struct.pack('<h', pcm16([value])[0])
            else:
                sample = max(-(1 << 23), min((1 << 23) - 1, int(round(value * ((1 << 23) - 1)))))
                data += struct.pack('<i', sample)[:3]
    with wave.open(path(name), 'wb') as out:
        out.setnchannels(len(channels_of_samples))
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(bytes(data))


def riff(form, chunks, riff_id=b'RIFF', pack='<'):
    body = form + b''.join(cid + struct.pack(pack + 'I', len(data)) + data + (b'\0' if len(data) % 2 else b'')
                           for cid, data in chunks)
    return riff_id + struct.pack(pack + 'I', len(body)) + body


def fmt_chunk(channels, rate, bits, pack='<'):
    block = channels * bits // 8
    return pack_fields(pack, 'HHIIHH', 1, channels, rate, rate * block, block, bits)


def pack_fields(pack, fields, *values):
    return struct.pack(pack + fields, *values)


def main():
    frames = int(RATE * SECONDS)
    tone = sine(frames, RATE, FREQUENCY, AMPLITUDE)

    # The direct WAVE path.
    write_wave('sine_1k_mono16.wav', [tone], RATE, 2)
    write_wave('sine_stereo16.wav', [sine(2205, 22050, 440, 0.5), sine(2205, 22050, 440, 0.25)], 22050, 2)
    write_wave('sine_mono8.wav', [sine(1102, 11025, 500, 0.5)], 11025, 1)
    # Every sample different: a decoder that drops or reorders bytes shows.
    write_wave('ramp_mono16.wav', [[(i - 2000) / 4000.0 for i in range(4000)]], 22050, 2)
    # Music: 0.15 s of 1 kHz, looped by the tests.
    write_wave('music_loop.wav', [sine(int(RATE * 0.15), RATE, FREQUENCY, AMPLITUDE)], RATE, 2)
    # No extension: the WAVE path by its name.
    write_wave('noextension', [tone], RATE, 2)

    # Layouts the WAVE path refuses.
    write_wave('sine_24bit.wav', [tone], RATE, 3)
    write_wave('sine_3ch.wav', [tone, tone, tone], RATE, 2)
    samples = pcm16(tone)
    big_data = struct.pack('>%dh' % len(samples), *samples)
    with open(path('sine_bigendian.wav'), 'wb') as out:
        out.write(riff(b'WAVE', [(b'fmt ', fmt_chunk(1, RATE, 16, '>')), (b'data', big_data)], b'RIFX', '>'))

    # Damaged files: cut inside the data, and a data chunk that claims far more than is there.
    with open(path('sine_1k_mono16.wav'), 'rb') as source:
        whole = source.read()
    with open(path('truncated.wav'), 'wb') as out:
        out.write(whole[:len(whole) // 2])
    little_data = struct.pack('<%dh' % 64, *samples[:64])
    lying = riff(b'WAVE', [(b'fmt ', fmt_chunk(1, RATE, 16)), (b'data', little_data)])
    lying = lying.replace(b'data' + struct.pack('<I', len(little_data)), b'data' + struct.pack('<I', 0x7FFFFFF0))
    with open(path('lying_data_size.wav'), 'wb') as out:
        out.write(lying)
    with open(path('lying_fmt_size.wav'), 'wb') as out:
        out.write(b'RIFF' + struct.pack('<I', 1000) + b'WAVE' + b'fmt ' + struct.pack('<I', 0xFFFFFFF0) + b'\1\0')

    # The streams of the id-based engine: a triangle at 44.1 kHz mono rising 4 steps of 16 bits
    # a frame for 15000 frames, then falling as fast. A lost or repeated frame shows as a step
    # of twice or of no height.
    up = [-30000 + STREAM_RAMP_STEP * i for i in range(15000)]
    triangle = up + [30000 - STREAM_RAMP_STEP * i for i in range(15000)]
    with wave.open(path('stream_ramp.wav'), 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack('<%dh' % len(triangle), *triangle))
    # Six channels: more than the engine plays.
    short = sine(441, RATE, FREQUENCY, AMPLITUDE)
    write_wave('sine_6ch.wav', [short] * 6, RATE, 2)
    # 44.1 kHz stereo: 5.94 s is 1,047,816 bytes of PCM (decoded whole), 6 s 1,058,400 (streamed).
    for name, seconds in (('silence_5_94s.flac', 5.94), ('silence_6s.flac', 6.0)):
        silent = path('silence.tmp.wav')
        with wave.open(silent, 'wb') as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(bytes(4 * int(round(RATE * seconds))))
        subprocess.run(['sox', silent, path(name)], check=True)
        os.remove(silent)

    # The converting path: the reference tone in other containers.
    reference = path('sine_1k_mono16.wav')
    for extension, options in (('aiff', []), ('flac', []), ('ogg', ['-C', '6']), ('mp3', ['-C', '192'])):
        subprocess.run(['sox', reference] + options + [path('sine_1k_mono16.' + extension)], check=True)
    subprocess.run(['sndfile-convert', '-pcm16', reference, path('sine_1k_mono16.caf')], check=True,
                   stdout=subprocess.DEVNULL)
    # An MPEG-4 header with nothing behind it: refused cleanly. (The AAC files that play are
    # made by make_aac.py as the tests are built.)
    with open(path('sine_1k_mono16.m4a'), 'wb') as out:
        out.write(struct.pack('>I', 24) + b'ftypM4A ' + struct.pack('>I', 0) + b'M4A mp42' + bytes(64))


if __name__ == '__main__':
    main()

#!/usr/bin/env bash
# Installs every Debian package that gx's build, tests and benchmarks need; with --fuzz, also
# what `make fuzz` needs beside clang (libFuzzer and the sanitizer runtimes); with --bench, also
# the peer engine the bunny benchmark measures beside gx.
# Idempotent and quiet when everything is already there; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache python3 git
  # the sanitizer builds link with LLVM's linker; clang checks the sources GCC builds
  # (`make clang-check`) and builds the fuzz targets
  lld clang-14
  # scripting
  libluajit-5.1-dev luajit libtolua++5.1-dev lua-socket-dev lua-socket lua-cjson-dev
  # networking; libcrypto for the shell's device id
  libcurl4-openssl-dev libwebsockets-dev libssl-dev
  # images and fonts
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # fonts the text tests read: CJK outlines, monochrome bitmap strikes and colour strikes
  fonts-wqy-microhei fonts-terminus-otb fonts-noto-color-emoji
  # physics, data formats, hashing, text
  libchipmunk-dev zlib1g-dev libminizip-dev libtinyxml2-dev rapidjson-dev
  libflatbuffers-dev flatbuffers-compiler uthash-dev libxxhash-dev libutfcpp-dev libplist-dev
  # audio
  libopenal-dev libsndfile1-dev
  # video and AAC sound: FFmpeg's libraries decode them; the ffmpeg program makes their fixtures
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  # what makes the sound fixtures: sox with its MP3 format, and sndfile-convert
  sox libsox-fmt-mp3 sndfile-programs
  # GL: Mesa's EGL and GLES2 (llvmpipe when there is no GPU), X11 for windows
  libegl-dev libgles-dev libegl1-mesa-dev libgles2-mesa-dev libgl1-mesa-dri libegl-mesa0 libx11-dev
  # a window's frame reaches the X server through shared memory (MIT-SHM, in libXext)
  libxext-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # tools that make and check test fixtures
  imagemagick libjpeg-turbo-progs libtiff-tools webp etc1tool python3-pil python3-fonttools
  # the editor-file fixtures: flatc's Python output runs over the FlatBuffers runtime
  python3-flatbuffers
  # the HTTP tests' certificates, and the download benchmark's reference client
  openssl curl
  # a virtual X server, so the windowed path runs in tests too
  xvfb xauth
  # the windowed text-input tests press keys through the X test extension
  libxtst-dev
  # the web view's browser engine (a module loaded on a game's first web view) and the
  # sandbox its page processes run in
  libwebkit2gtk-4.1-dev bubblewrap xdg-dbus-proxy
)

# The fuzz build only (libFuzzer, the sanitizer runtimes, llvm-symbolizer): the test build and
# CI build with GCC.
FUZZ_PACKAGES=(libclang-rt-14-dev llvm-14)
if [ "${1:-}" = "--fuzz" ]; then PACKAGES+=("${FUZZ_PACKAGES[@]}"); fi
# The benchmarks only: a Lua-scripted 2D engine run on the same bunny scene and started empty
# beside gx-app (under xvfb).
BENCH_PACKAGES=(love)
if [ "${1:-}" = "--bench" ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Makes the image fixtures with Debian's tools (ImageMagick, libjpeg-turbo-progs,
# libtiff-tools, webp, etc1tool) and make-containers.py for the GPU containers and the
# TGA variants that no tool writes. Every fixture comes with the pixels an independent
# decoder reads from it (".rgba" / ".rgb" / ".gray" raw files, rows top first), which the
# tests compare against. Run from anywhere; the output is committed.
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert-im6.q16
[ -x "$IM" ] || IM=/usr/bin/convert

rm -f ./*.png ./*.jpg ./*.tif ./*.webp ./*.tga ./*.pkm ./*.dds ./*.pvr ./*.ktx ./*.ccz ./*.gz ./*.rgba ./*.rgb ./*.gray

# Sources: 13 x 7 with straight alpha (odd sizes catch row-alignment faults), and a
# 32 x 24 gradient for the lossy codecs.
$IM -size 13x7 xc:none \
  -fill 'rgba(255,0,0,0.5)' -draw 'rectangle 0,0 6,6' \
  -fill 'rgb(0,255,0)' -draw 'rectangle 7,0 12,3' \
  -fill 'rgb(10,20,200)' -draw 'rectangle 7,4 12,6' \
  -fill 'rgba(200,100,50,0.498)' -draw 'point 12,6' -define png:exclude-chunks=date,time PNG32:rgba.png
$IM -size 32x24 gradient:'rgb(250,220,10)'-'rgb(10,30,120)' -define png:exclude-chunks=date,time PNG24:gradient.png

raw() { $IM "$1" -depth 8 "$2:$3"; }
# PNGs without time stamps, so that making the fixtures again changes nothing.

# PNG kinds.
raw rgba.png rgba rgba.png.rgba
$IM gradient.png -colorspace Gray -define png:color-type=0 -define png:exclude-chunks=date,time -depth 8 grey.png
raw grey.png gray grey.png.gray
$IM rgba.png -colorspace Gray -define png:color-type=4 -define png:exclude-chunks=date,time grey-alpha.png
raw grey-alpha.png rgba grey-alpha.png.rgba
$IM gradient.png -depth 16 -define png:exclude-chunks=date,time PNG48:rgb16.png
raw rgb16.png rgb rgb16.png.rgb
$IM rgba.png -interlace PNG -define png:exclude-chunks=date,time PNG32:interlaced.png

# JPEG: colour and grey from cjpeg, oracles from djpeg; a CMYK one that must fail.
$IM gradient.png ppm:- | cjpeg -quality 85 > gradient.jpg
djpeg -pnm gradient.jpg | $IM ppm:- -depth 8 rgb:gradient.jpg.rgb
$IM gradient.png ppm:- | cjpeg -grayscale > grey.jpg
djpeg -pnm grey.jpg | $IM pgm:- -depth 8 gray:grey.jpg.gray
$IM gradient.png -colorspace CMYK cmyk.jpg

# TIFF: LZW strips, and a tiled copy through tiffcp.
$IM rgba.png -compress lzw rgba.tif
tiffcp -t -w 16 -l 16 rgba.tif rgba-tiled.tif

# WebP: lossless (the source itself is the oracle) and lossy (dwebp is).
cwebp -quiet -lossless -exact rgba.png -o rgba-lossless.webp
cwebp -quiet -q 80 gradient.png -o gradient.webp
dwebp -quiet gradient.webp -pam -o - | $IM pam:- -depth 8 rgba:gradient.webp.rgba

# TGA from ImageMagick: 32-bit, run-length 32-bit, 24-bit, grey (bottom row first).
$IM rgba.png -depth 8 TGA:rgba.tga
$IM rgba.png -depth 8 -compress RLE TGA:rgba-rle.tga
$IM gradient.png -depth 8 -type TrueColor TGA:rgb.tga
raw rgb.tga rgb rgb.tga.rgb
$IM gradient.png -colorspace Gray -type Grayscale -depth 8 TGA:grey.tga

# ETC1 in a PKM file; etc1tool's own decoding is the oracle.
$IM gradient.png PNG24:gradient-rgb.png
etc1tool gradient-rgb.png --encode -o gradient.pkm
etc1tool gradient.pkm --decode -o gradient-pkm-decoded.png
raw gradient-pkm-decoded.png rgb gradient.pkm.rgb
rm -f gradient-rgb.png gradient-pkm-decoded.png

# DDS: DXT1 with a mipmap chain, DXT5 with alpha (Mesa decodes the same blocks as oracle).
# (ImageMagick writes mipmaps for power-of-two sizes only.)
$IM gradient.png -resize 32x32! -define dds:compression=dxt1 -define dds:mipmaps=5 gradient-dxt1.dds
$IM rgba.png -define dds:compression=dxt5 -define dds:mipmaps=0 rgba-dxt5.dds

# Containers and TGA variants that no tool writes; wrapped copies.
python3 make-containers.py
raw palette-trns.png rgba palette-trns.png.rgba
gzip -9 -n -c rgba.png > rgba.png.gz

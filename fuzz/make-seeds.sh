#!/usr/bin/env bash
# Rebuilds the small seed pictures of the JPEG, GIF and conversion targets in fuzz/corpus/.
# Every seed is a few dozen pixels, so that a run costs microseconds and mutants stay small;
# together they cover each sampling, restart intervals, optimised and standard tables, the
# kinds the decoder refuses, and the GIF features the renderer handles (interlace,
# transparency, local tables, several frames with offsets and delays, small tables, comments,
# the loop extension). Needs cjpeg (libjpeg-turbo-progs), gifsicle and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jpeg=corpus/jpeg_decoder_fuzz
gif=corpus/gif_renderer_fuzz
rm -rf "$jpeg" "$gif"
mkdir -p "$jpeg" "$gif"

# A plain picture of w x h with a gradient and a few sharp edges, as binary PPM.
ppm() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
px = bytearray()
for y in range(h):
    for x in range(w):
        edge = 255 if (x // 4 + y // 3) % 2 else 0
        px += bytes(((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), edge))
open(out, "wb").write(b"P6\n%d %d\n255\n" % (w, h) + bytes(px))
PY
}

ppm 24 16 "$work/a.ppm"
ppm 17 13 "$work/odd.ppm"
ppm 8 8 "$work/block.ppm"
for pic in a odd; do
  src="$work/$pic.ppm"
  for s in 1x1 2x1 2x2; do
    cjpeg -quality 75 -sample "$s" "$src" >"$jpeg/$pic-$s.jpg"
    cjpeg -quality 90 -sample "$s" -restart 1B "$src" >"$jpeg/$pic-$s-restart1.jpg"
    cjpeg -quality 50 -sample "$s" -optimize -restart 1 "$src" >"$jpeg/$pic-$s-opt-restartrow.jpg"
  done
  cjpeg -grayscale -quality 60 "$src" >"$jpeg/$pic-grey.jpg"
  cjpeg -grayscale -restart 2B -optimize "$src" >"$jpeg/$pic-grey-restart2.jpg"
  cjpeg -quality 5 -sample 2x2 "$src" >"$jpeg/$pic-q5.jpg"
  cjpeg -quality 100 -sample 1x1 "$src" >"$jpeg/$pic-q100.jpg"
done
cjpeg -sample 1x1 "$work/block.ppm" >"$jpeg/block-8x8.jpg"
# Kinds the decoder refuses, so that their paths are reached at once.
cjpeg -progressive "$work/a.ppm" >"$jpeg/refused-progressive.jpg"
cjpeg -arithmetic "$work/a.ppm" >"$jpeg/refused-arithmetic.jpg"
cjpeg -sample 1x2 "$work/a.ppm" >"$jpeg/refused-1x2.jpg"
cjpeg -quality 100 -sample 2x2 "$work/odd.ppm" | head -c 300 >"$jpeg/truncated.jpg"

# GIFs.
convert "$work/a.ppm" "$work/a.gif"
convert "$work/odd.ppm" -colors 4 "$work/odd4.gif"
convert "$work/block.ppm" -colors 2 "$work/two.gif"
cp "$work/a.gif" "$gif/plain.gif"
gifsicle -i "$work/a.gif" >"$gif/interlaced.gif"
gifsicle --colors 16 -t '#000000' "$work/a.gif" >"$gif/transparent16.gif"
cp "$work/odd4.gif" "$gif/odd-colors4.gif"
cp "$work/two.gif" "$gif/two-colors.gif"
gifsicle -c "a comment" --loopcount=3 "$work/two.gif" >"$gif/comment-loop.gif"
# Several frames: offsets, delays, disposals, each frame with a table of its own.
gifsicle --loopcount -d 5 "$work/a.gif" -d 0 -D background "$work/odd4.gif" --position 8,4 \
  -d 10 -D previous "$work/two.gif" >"$gif/frames-local-tables.gif"
gifsicle -d 2 -i "$work/two.gif" --position 20,10 "$work/two.gif" --position 200,200 \
  "$work/two.gif" >"$gif/frames-offset-clipped.gif"
gifsicle -O2 --colors 8 "$work/a.gif" -t '#ffffff' "$work/odd4.gif" >"$gif/optimised.gif"
convert -size 200x150 xc:red -colors 2 "$work/wide.gif"
cp "$work/wide.gif" "$gif/larger-than-screen.gif"

# The conversion and the frame targets take the same pictures.
mkdir -p corpus/conversion_fuzz
rm -f corpus/conversion_fuzz/*
# The first byte chooses the name the bytes are given (see conversion_fuzz.cpp).
for f in "$jpeg"/*.jpg; do { printf '\x00'; cat "$f"; } >corpus/conversion_fuzz/"$(basename "$f")"; done
for f in "$gif"/*.gif; do { printf '\x01'; cat "$f"; } >corpus/conversion_fuzz/"$(basename "$f")"; done
{ printf '\x00'; cat "$gif/plain.gif"; } >corpus/conversion_fuzz/gif-named-jpg
{ printf '\x03'; cat "$jpeg/a-2x2.jpg"; } >corpus/conversion_fuzz/jpeg-named-png
# Options: crop, fit with a background, smooth, a crop centre, a large GIF fitted.
{ printf '\x04'; cat "$jpeg/odd-2x2.jpg"; } >corpus/conversion_fuzz/crop
{ printf '\x48'; cat "$jpeg/a-2x1.jpg"; } >corpus/conversion_fuzz/fit-background
{ printf '\x10'; cat "$jpeg/a-1x1-restart1.jpg"; } >corpus/conversion_fuzz/smooth
{ printf '\x34'; cat "$jpeg/odd-grey.jpg"; } >corpus/conversion_fuzz/smooth-crop-centre
{ printf '\x81'; cat "$gif/larger-than-screen.gif"; } >corpus/conversion_fuzz/gif-fitted
{ printf '\x89'; cat "$gif/frames-offset-clipped.gif"; } >corpus/conversion_fuzz/gif-fitted-frames




# Frames, port names and report descriptors, written byte by byte.
python3 - <<'PY'
import os

def frame(cmd, payload, host=False):
    body = bytes([(len(payload) + 1) >> 8, (len(payload) + 1) & 0xFF, cmd]) + bytes(payload)
    check = 0
    for b in body:
        check ^= b
    if host:
        check ^= 0x03
    return b"\x02" + body + b"\x03" + bytes([check])

def pad(report):
    return report + bytes(64 - len(report) % 64) if len(report) % 64 else report

def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, name), "wb").write(data)

rx = "corpus/frame_receiver_fuzz"
for f in os.listdir(rx) if os.path.isdir(rx) else []:
    os.remove(os.path.join(rx, f))
write(rx, "pic-start-reply", pad(frame(0xAA, [2, 0])))
write(rx, "data-replies", pad(frame(0xAB, [])) + pad(frame(0xAC, [])))
write(rx, "two-in-one-report", frame(0xAB, [1]) + frame(0xAC, [2]) + frame(0xAD, [0, 0]))
write(rx, "frame-then-start-of-next", pad(frame(0xAB, [1]) + b"\x02\x00\x05\xAC"))
write(rx, "longest", frame(0x10, list(range(252))))
write(rx, "too-long", b"\x02\x00\xFE" + bytes(254) + b"\x03\x00" + frame(0xF3, [0]))
write(rx, "empty-len", b"\x02\x00\x00\x03\x00" + frame(0xF1, []))
write(rx, "noise", bytes([0x55, 0x03, 0xFF, 0x00]) + frame(0xF2, [7, 7]) + bytes([0x02]))
write(rx, "host-check-rejected", frame(0xAB, [5], host=True) + frame(0xAB, [5]))
write(rx, "junk-before-end", frame(0xAB, [9])[:-2] + b"\x55\x66\x03" + frame(0xAB, [9])[-1:])

sim = "corpus/sim_frames_fuzz"
for f in os.listdir(sim) if os.path.isdir(sim) else []:
    os.remove(os.path.join(sim, f))
picture = bytes(range(40))
s = sum(picture)
download = (frame(0xAA, [1, len(picture), 0, 0], True) + frame(0xAB, picture[:30], True) +
            frame(0xAC, picture[30:], True) + frame(0xAD, list(s.to_bytes(4, "little")), True))
write(sim, "picture", b"\x00" + download)
write(sim, "picture-noise-first-command", b"\x03" + download)
fw = bytes(range(20))
write(sim, "firmware", b"\x00" + frame(0xF0, [20, 0, 0, 0, 0, 0x10, 0, 0], True) +
      frame(0xF1, fw, True) + frame(0xF3, list(sum(fw).to_bytes(4, "little")), True))
write(sim, "one-shots", b"\x04" + frame(0x1C, [1], True) + frame(0x1D, [3, 0], True) +
      frame(0x1E, [3, 12, 31, 23, 59, 58], True) + frame(0x1F, [2], True) + frame(0xA0, [0xFC], True))
write(sim, "repeat-and-bad-sum", b"\x00" + frame(0xAA, [2, 3, 0, 0], True) + frame(0xAB, [1, 2, 3], True) +
      frame(0xAB, [1, 2, 3], True) + frame(0xAD, [0, 0, 0, 0], True))
write(sim, "reports", b"\x00" + pad(frame(0xAA, [1, 1, 0, 0], True)) + pad(frame(0xAB, [9], True)))

names = "corpus/port_names_fuzz"
os.makedirs(names, exist_ok=True)
write(names, "windows", b"USB Serial Port (COM12)\nCommunications Port (COM5)\nPrinter Port (LPT1)\n"
      b"Silicon Labs CP210x (com3)\nCOM1\nCOM256\nCOM255\n")
write(names, "udev", b"0003:00001EA7:0000005A\n0005:0000046D:0000B33B\nUSB\\x20Serial\\x2fUART\n"
      b"bad\\x2\n\\x\n")

desc = "corpus/hid_report_descriptor_fuzz"
os.makedirs(desc, exist_ok=True)
write(desc, "vendor-64", bytes.fromhex("0600ff0901a1011500 26ff00 7508 9540 0901 8102 9540 0901 9102 c0".replace(" ", "")))
write(desc, "numbered", bytes.fromhex("0600ff0901a101850115002 6ff00 7508 953f 0901 8102 8502 9520 0901 9102 c0".replace(" ", "")))
PY
ls corpus/*/ | wc -l

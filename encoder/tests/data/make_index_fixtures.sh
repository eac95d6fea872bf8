#!/usr/bin/env bash
# Regenerates the MP3 files of the frame index tests and their reference
# index files. The MP3 files: a clean constant-rate stream, the same stream
# behind 3000 bytes of junk with two planted false headers (as cut streams
# and broken tags leave), and a variable-rate stream with its "Xing" frame.
# The ".mfi" files are written by the encoder tool given as the argument
# (copying each MP3 file into a folder indexes it there). The tests hold
# every later index to them byte for byte, so regenerate them only when the
# index itself is meant to change.
#
# Usage: encoder/tests/data/make_index_fixtures.sh BUILD/encoder/sonpress
#        (needs sox and lame)
set -euo pipefail
sonpress=$(realpath "$1")
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# -R: repeatable output; -D: no dither.
sox -R -D -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440 sine 660 gain -6
sox -R -D -n -r 44100 -c 2 -b 16 "$work/mixed.wav" synth 4 sine 300:3000 pinknoise gain -6
lame --quiet -t -b 128 "$work/tone.wav" index_clean.mp3
lame --quiet -V 2 "$work/mixed.wav" index_vbr.mp3

sox -R -n -t raw -r 3000 -c 1 -b 8 -e signed "$work/junk.raw" synth 1 whitenoise
for at in 700 2500; do
  # MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo: a header that the
  # frame length after it does not confirm.
  printf '\xff\xfb\x90\x40' | dd of="$work/junk.raw" bs=1 seek="$at" conv=notrunc status=none
done
cat "$work/junk.raw" index_clean.mp3 > index_junk.mp3

mkdir "$work/card" "$work/home"
for name in index_clean index_junk index_vbr; do
  KALEON_HOME="$work/home" QT_QPA_PLATFORM=offscreen \
    "$sonpress" "$PWD/$name.mp3" "$work/card" X 2>/dev/null
  cp "$work/card/$name.mfi" "$name.mfi"
done

#!/usr/bin/env bash
# Regenerates the compressed wave fixtures of the format conversion tests and
# their reference decodes. The sources are tones made by sox; the encoded
# files come from sox and ffmpeg; every reference decode (.s16: raw 16-bit
# little-endian, interleaved) comes from ffmpeg's own decoders.
#
# Usage: engine/tests/data/make_fixtures.sh   (needs sox and ffmpeg)
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# -R: repeatable output; -D: no dither.
tone() { # rate channels seconds file
  sox -R -D -n -r "$1" -c "$2" -b 16 "$work/$4" synth "$3" sine 440 sine 1250 gain -3
}
sweep() { # rate channels seconds file
  sox -R -D -n -r "$1" -c "$2" -b 16 "$work/$4" synth "$3" sine 300:2400 gain -4
}
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
reference() { # file [decoder]
  local decoder=()
  if [ $# -gt 1 ]; then decoder=(-c:a "$2"); fi
  ff "${decoder[@]}" -i "$1" -f s16le -c:a pcm_s16le "${1%.wav}.s16"
}

tone 8000 2 0.25 tone8s.wav
tone 22050 1 0.2 tone22m.wav
sweep 8000 1 0.3 sweep8m.wav
sweep 22050 1 0.2 sweep22m.wav
sweep 16000 2 0.25 sweep16s.wav

sox -R -D "$work/tone8s.wav" -e a-law acm_alaw_8k_stereo.wav
sox -R -D "$work/tone8s.wav" -e u-law acm_mulaw_8k_stereo.wav
sox -R -D "$work/tone22m.wav" -e ima-adpcm acm_ima_22k_mono.wav
ff -i "$work/tone8s.wav" -c:a adpcm_ima_wav acm_ima_8k_stereo.wav
sox -R -D "$work/tone8s.wav" -e ms-adpcm acm_msadpcm_8k_stereo.wav
ff -i "$work/sweep22m.wav" -c:a adpcm_ms acm_msadpcm_22k_mono.wav
sox -R -D "$work/sweep8m.wav" -e gsm-full-rate acm_gsm_8k_mono.wav
ff -i "$work/sweep16s.wav" -c:a libmp3lame -b:a 48k acm_mp3_16k_stereo.wav
ff -i "$work/sweep16s.wav" -c:a mp2 -b:a 64k acm_mp2_16k_stereo.wav

for f in acm_alaw_8k_stereo acm_mulaw_8k_stereo acm_ima_22k_mono acm_ima_8k_stereo \
         acm_msadpcm_8k_stereo acm_msadpcm_22k_mono acm_mp3_16k_stereo acm_mp2_16k_stereo; do
  reference "$f.wav"
done
# ffmpeg's own GSM decoder, not the libgsm one our driver uses.
reference acm_gsm_8k_mono.wav gsm_ms

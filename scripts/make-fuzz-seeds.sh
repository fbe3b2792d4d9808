#!/usr/bin/env bash
# Small real media files as the fuzz targets' first inputs, one folder per
# reader: make-fuzz-seeds.sh <folder> makes <folder>/image, video and audio.
# Needs ffmpeg (the tests' clip maker); encoders that this ffmpeg lacks are
# left out.
set -euo pipefail
out=${1:?usage: make-fuzz-seeds.sh <folder>}
mkdir -p "$out/image" "$out/video" "$out/audio"

ff() { ffmpeg -hide_banner -loglevel error -y "$@" || echo "skipped: ${*: -1}" >&2; }
src=(-f lavfi -i "testsrc2=size=32x24:rate=10:duration=0.3")
alpha=(-f lavfi -i "color=c=red@0.5:size=16x12:duration=0.1,format=rgba")
tone=(-f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.3")

# Images: the formats the image reader meets, one with EXIF (camera, date,
# aperture, GPS), and the two hostile shapes the tests know.
ff "${src[@]}" -frames:v 1 "$out/image/plain.jpg"
ff "${src[@]}" -frames:v 1 "$out/image/plain.png"
ff "${alpha[@]}" -frames:v 1 "$out/image/alpha.png"
ff "${src[@]}" -frames:v 1 "$out/image/plain.gif"
ff "${src[@]}" -frames:v 1 "$out/image/plain.bmp"
ff "${src[@]}" -frames:v 1 "$out/image/plain.tiff"
ff "${src[@]}" -frames:v 1 -c:v libwebp "$out/image/plain.webp"
if [ -s "$out/image/plain.jpg" ]; then
  exif='\xff\xe1\x00\xb0\x45\x78\x69\x66\x00\x00\x49\x49\x2a\x00\x08\x00\x00\x00\x03\x00\x0f\x01\x02\x00\x06\x00'
  exif+='\x00\x00\x32\x00\x00\x00\x69\x87\x04\x00\x01\x00\x00\x00\x38\x00\x00\x00\x25\x88\x04\x00\x01\x00\x00\x00'
  exif+='\x72\x00\x00\x00\x00\x00\x00\x00\x43\x61\x6e\x6f\x6e\x00\x02\x00\x9d\x82\x05\x00\x01\x00\x00\x00\x56\x00'
  exif+='\x00\x00\x03\x90\x02\x00\x14\x00\x00\x00\x5e\x00\x00\x00\x00\x00\x00\x00\x1c\x00\x00\x00\x0a\x00\x00\x00'
  exif+='\x32\x30\x32\x34\x3a\x30\x35\x3a\x30\x31\x20\x31\x33\x3a\x34\x35\x3a\x31\x30\x00\x02\x00\x01\x00\x02\x00'
  exif+='\x02\x00\x00\x00\x53\x00\x00\x00\x02\x00\x05\x00\x03\x00\x00\x00\x90\x00\x00\x00\x00\x00\x00\x00\x21\x00'
  exif+='\x00\x00\x01\x00\x00\x00\x1e\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'
  { printf '\xff\xd8'; printf "$exif"; tail -c +3 "$out/image/plain.jpg"; } > "$out/image/exif.jpg"
  # Cut before its frame header: the header read fails.
  sof=$(LC_ALL=C grep -obUaP '\xff\xc0' "$out/image/plain.jpg" | head -1 | cut -d: -f1 || true)
  if [ -n "$sof" ]; then head -c "$sof" "$out/image/plain.jpg" > "$out/image/damaged.jpg"; fi
fi
if [ -s "$out/image/plain.png" ]; then
  # A text chunk right after the header that claims 2 GiB.
  { head -c 33 "$out/image/plain.png"; printf '\x7f\xff\xff\xffzTXtComment\x00\x00'; tail -c +34 "$out/image/plain.png"; } \
    > "$out/image/crafted.png"
fi

# Video: containers and codecs of editors' footage, a timecode track, capture
# metadata.
ff "${src[@]}" -c:v libx264 -pix_fmt yuv420p "$out/video/h264.mp4"
ff "${src[@]}" "${tone[@]}" -c:v libx264 -c:a aac -timecode 01:00:00:00 \
   -metadata creation_time=2024-05-01T13:45:10Z -metadata location=+37.5665+126.9780/ "$out/video/camera.mov"
ff "${src[@]}" -c:v prores_ks -profile:v 0 "$out/video/prores.mov"
ff "${src[@]}" -c:v mpeg4 "$out/video/mpeg4.avi"
ff "${src[@]}" -c:v libvpx-vp9 "$out/video/vp9.webm"
ff "${src[@]}" -c:v mjpeg "$out/video/mjpeg.mkv"
ff "${src[@]}" -c:v libx265 -x265-params log-level=none "$out/video/hevc.mp4"

# Audio: what the codec table names, and one outside it.
ff "${tone[@]}" -c:a pcm_s16le "$out/audio/pcm16.wav"
ff "${tone[@]}" -c:a pcm_s24le "$out/audio/pcm24.wav"
ff "${tone[@]}" -c:a pcm_s16be "$out/audio/pcm16.aiff"
ff "${tone[@]}" -c:a aac "$out/audio/aac.m4a"
ff "${tone[@]}" -c:a alac "$out/audio/alac.m4a"
ff "${tone[@]}" -c:a flac "$out/audio/sound.flac"
ff "${tone[@]}" -c:a libmp3lame "$out/audio/sound.mp3"
ff "${tone[@]}" -c:a libopus "$out/audio/sound.ogg"
find "$out" -type f -empty -delete

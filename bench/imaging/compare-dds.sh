#!/usr/bin/env bash
# Quality and time of one DDS conversion per image: this engine's road
# (dds_convert), the image library's own mipmaps and DXT writer, `nvcompress
# -fast`, `nvcompress` at its normal quality and ImageMagick. Quality is the PSNR
# of level 0 against the source, every file decoded by ImageMagick; time is the
# whole process's wall-clock time. "3-col" counts DXT1 blocks in the
# three-colour mode (colour 0 <= colour 1), whose fourth colour is transparent.
# Needs libnvtt-bin, imagemagick and python3.
#
# Usage: bench/imaging/compare-dds.sh [BUILD_DIR [IMAGE...]]
# Without images it makes 2048 x 2048 test textures with ImageMagick and adds the
# JPEG photos of tests/data/images.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
dds_convert=$build/bench/imaging/dds_convert
[ -x "$dds_convert" ] || { echo "compare-dds: build $dds_convert first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

images=("$@")
if [ ${#images[@]} -eq 0 ]; then
  convert -seed 7 -size 2048x2048 plasma:fractal -blur 0x1 -quality 90 "$work/plasma.jpg"
  convert -size 2048x2048 tile:granite: -quality 90 "$work/granite.jpg"
  convert logo: -resize '2048x2048!' -quality 90 "$work/logo.jpg"
  convert -seed 3 -size 2048x2048 plasma:fractal \
    \( -seed 4 -size 2048x2048 plasma:fractal -colorspace gray -level 40%,60% \) \
    -alpha off -compose copy_opacity -composite "$work/plasma-alpha.png"
  images=("$work/plasma.jpg" "$work/granite.jpg" "$work/logo.jpg" "$work/plasma-alpha.png"
          "$root/tests/data/images/go/video-001.jpeg" "$root/tests/data/images/go/video-001.q50.420.jpeg"
          "$root/tests/data/images/go/benchNRGBA-gradient.png")
fi

# Milliseconds of wall-clock time the command takes.
time_ms() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

psnr() {
  compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}'
}

three_colour_blocks() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
fourcc = data[84:88]
if fourcc != b'DXT1':
    print('-')
    sys.exit()
print(sum(1 for o in range(128, len(data) - 7, 8)
          if struct.unpack_from('<H', data, o)[0] <= struct.unpack_from('<H', data, o + 2)[0]))
PY
}

printf '%-28s %-5s %-22s %8s %9s %7s\n' image fmt converter ms "PSNR dB" 3-col
for image in "${images[@]}"; do
  name=$(basename "$image")
  reference="$work/reference.png"
  convert "$image" "$reference"
  if [ "$(identify -format '%A' "$reference")" = "True" ] || [ "$(identify -format '%A' "$reference")" = "Blend" ]; then
    format=DXT5; nv=-bc3; im=dxt5
  else
    format=DXT1; nv=-bc1; im=dxt1
  fi
  declare -A commands=(
    ["engine (NVTT fastest)"]="$dds_convert $image $work/engine.dds"
    ["image library DXT"]="$dds_convert --image-library $image $work/devil.dds"
    ["nvcompress -fast"]="nvcompress -nocuda -fast $nv $image $work/nvfast.dds"
    ["nvcompress (normal)"]="nvcompress -nocuda $nv $image $work/nvnormal.dds"
    ["ImageMagick"]="convert $image -define dds:compression=$im $work/magick.dds"
  )
  declare -A outputs=(["engine (NVTT fastest)"]=engine ["image library DXT"]=devil ["nvcompress -fast"]=nvfast
           ["nvcompress (normal)"]=nvnormal ["ImageMagick"]=magick)
  for converter in "engine (NVTT fastest)" "image library DXT" "nvcompress -fast" "nvcompress (normal)" "ImageMagick"; do
    output="$work/${outputs[$converter]}.dds"
    rm -f "$output"
    # shellcheck disable=SC2086
    ms=$(time_ms ${commands[$converter]})
    if [ -s "$output" ]; then
      printf '%-28s %-5s %-22s %8s %9s %7s\n' "$name" "$format" "$converter" "$ms" \
        "$(psnr "$reference" "$output")" "$(three_colour_blocks "$output")"
    else
      printf '%-28s %-5s %-22s %8s %9s %7s\n' "$name" "$format" "$converter" "$ms" failed -
    fi
  done
done

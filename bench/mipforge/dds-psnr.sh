#!/usr/bin/env bash
# Quality of one DDS file against its source: the FourCC the alpha rule asks for
# (DXT5 with a companion or when ImageMagick sees alpha in the source), the
# file's FourCC and the PSNR (dB) of ImageMagick's decoding of level 0 against
# the source; "unreadable" when ImageMagick cannot decode the DDS.
# Usage: dds-psnr.sh SOURCE DDS [ALPHA_COMPANION]
# Prints: expected-FourCC TAB FourCC TAB PSNR
set -uo pipefail

source=$1 dds=$2 companion=${3:-}
magick=/usr/bin/convert
[ -x "$magick" ] || magick=$(command -v convert)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The reference holds the source's samples: CMYK is converted, every other colour
# space only relabelled (ImageMagick would gamma-correct a PNG whose gAMA chunk
# says linear, which no texture converter does).
colours=(-set colorspace sRGB)
[ "$(identify -format '%[colorspace]' "$source" 2>/dev/null | head -1)" = CMYK ] && colours=(-colorspace sRGB)
if [ -n "$companion" ]; then
  expected=DXT5
  "$magick" "$source" "${colours[@]}" "$companion" -alpha off -compose copy_opacity -composite -depth 8 \
    "$scratch/reference.png"
else
  case $(identify -format '%A' "$source" 2>/dev/null | head -1) in
    True|Blend) expected=DXT5 ;;
    *) expected=DXT1 ;;
  esac
  "$magick" "$source" "${colours[@]}" -depth 8 "$scratch/reference.png"
fi

fourcc=$(head -c 88 "$dds" 2>/dev/null | tail -c 4 | tr -d '\0')
[ -n "$fourcc" ] || fourcc=none
# A DXT1 file has no alpha to compare.
if [ "$fourcc" = DXT1 ]; then
  "$magick" "$dds" -alpha off "$scratch/decoded.png" 2>/dev/null
  "$magick" "$scratch/reference.png" -background black -alpha remove -alpha off "$scratch/reference.png"
else
  "$magick" "$dds" "$scratch/decoded.png" 2>/dev/null
fi
if [ -s "$scratch/decoded.png" ]; then
  psnr=$(compare -metric PSNR "$scratch/reference.png" "$scratch/decoded.png" null: 2>&1 | awk '{print $1}')
else
  psnr=unreadable
fi
printf '%s\t%s\t%s\n' "$expected" "$fourcc" "$psnr"

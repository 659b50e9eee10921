#!/usr/bin/env bash
# Generates the converter's acceptance and benchmark corpus: a few hundred
# game-like textures from ImageMagick's built-in generators (plasma and fractal
# plasma, gradients, noise, tiled patterns, built-in pictures, text labels), in
# every source kind the converter reads, plus the committed test images and a few
# corrupt files. The same seeds give the same files on every run.
#
# Usage: bench/mipforge/make-corpus.sh OUTPUT_DIR
#   OUTPUT_DIR/flat/...   sources directly in one directory (and a few in flat/sub)
#   OUTPUT_DIR/tree/...   sources in nested directories, Unicode names among them
#   OUTPUT_DIR/manifest.tsv   one line per file: path, kind, "good" or "bad"
# Needs imagemagick and fonts-dejavu-core. OUTPUT_DIR must not exist or be empty.
set -euo pipefail

out=${1:?usage: make-corpus.sh OUTPUT_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
# The real ImageMagick, not a wrapper that may sit before it on the path.
magick=/usr/bin/convert
[ -x "$magick" ] || magick=$(command -v convert)
font=DejaVu-Sans

mkdir -p "$out"
[ -z "$(ls -A "$out")" ] || { echo "make-corpus: $out is not empty" >&2; exit 1; }
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
manifest=$out/manifest.tsv
: > "$manifest"

note() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >> "$manifest"; }

# Folders the generated files are spread over; the first is the flat one.
folders=(flat tree/env tree/env/rock tree/env/rock/moss tree/sky tree/ui tree/ui/buttons
         "tree/props/crates/wood" "tree/levels/01/deep/er/still" "tree/Ébène" flat flat/sub)
generators=(plasma terrain stone clouds sky radial bricks checker hexagons granite rose logo wizard label noise)
labels=(START OPTIONS "LEVEL 3" QUIT "HP 100" AMMO "GAME OVER" LOADING)
sizes=(1x1 2x2 3x5 4x4 7x1 1x9 13x17 16x16 31x33 64x64 100x75 127x129 128x128 200x300 256x256 257x255
       300x200 512x512 640x480 511x1023 1000x1000 1024x1024 1023x769 1024x512 333x222 96x48)

# An opaque RGB picture: generator, width, height, seed, output (MIFF).
make_base() {
  local generator=$1 width=$2 height=$3 seed=$4 output=$5 size=${2}x${3}
  case $generator in
    plasma)   "$magick" -seed "$seed" -size "$size" plasma: "$output" ;;
    terrain)  "$magick" -seed "$seed" -size "$size" plasma:fractal -blur 0x1 "$output" ;;
    stone)    "$magick" -seed "$seed" -size "$size" xc:gray50 +noise Random -blur 0x1.5 -colorspace gray \
                -auto-level -colorspace sRGB +level-colors '#2b2620,#b8a88f' "$output" ;;
    clouds)   "$magick" -seed "$seed" -size "$size" plasma:white-steelblue -blur 0x3 "$output" ;;
    sky)      "$magick" -size "$size" gradient:'#0b1d4a-#9ec9f0' "$output" ;;
    radial)   "$magick" -size "$size" radial-gradient:'#ffe08a-#6b1d05' "$output" ;;
    bricks)   "$magick" -size "$size" pattern:bricks +level-colors '#6e2a1a,#c9b39b' "$output" ;;
    checker)  "$magick" -size "$size" pattern:checkerboard +level-colors '#202020,#e0e0e0' "$output" ;;
    hexagons) "$magick" -size "$size" pattern:hexagons +level-colors '#0d3b2e,#7fd1b9' "$output" ;;
    granite)  "$magick" -size "$size" tile:granite: "$output" ;;
    rose)     "$magick" rose: -resize "${size}!" "$output" ;;
    logo)     "$magick" logo: -resize "${size}!" "$output" ;;
    wizard)   "$magick" wizard: -resize "${size}!" -background white -flatten "$output" ;;
    label)    "$magick" -size "$size" gradient:'#30343c-#15171b' -font "$font" -fill '#f0d060' \
                -pointsize "$(( height / 3 > 6 ? height / 3 : 6 ))" -gravity center \
                -annotate 0 "${labels[$(( seed % ${#labels[@]} ))]}" "$output" ;;
    noise)    "$magick" -seed "$seed" -size "$size" xc: +noise Random "$output" ;;
  esac
}

# A grey alpha mask: soft fractal-plasma cut-outs, or hard ones for palettes.
make_mask() {
  local width=$1 height=$2 seed=$3 output=$4 hard=${5:-}
  if [ -n "$hard" ]; then
    "$magick" -seed "$seed" -size "${width}x${height}" plasma:fractal -colorspace gray -blur 0x2 -threshold 50% \
      "$output"
  else
    "$magick" -seed "$seed" -size "${width}x${height}" plasma:fractal -colorspace gray -blur 0x2 -level 35%,65% \
      "$output"
  fi
}

with_alpha() { # base mask output-with-prefix [extra options...]
  local base=$1 mask=$2 output=$3
  shift 3
  "$magick" "$base" "$mask" -alpha off -compose copy_opacity -composite "$@" "$output"
}

# Writes one source of a kind from generator, size and seed.
make_source() {
  local kind=$1 generator=$2 size=$3 seed=$4 path=$5
  local width=${size%x*} height=${size#*x}
  local base=$scratch/base.miff mask=$scratch/mask.miff
  mkdir -p "$(dirname "$out/$path")"
  make_base "$generator" "$width" "$height" "$seed" "$base"
  case $kind in
    jpeg)             "$magick" "$base" -type TrueColor -quality $(( 70 + seed % 26 )) -sampling-factor "$([ $(( seed % 2 )) -eq 0 ] && echo 4:2:0 || echo 4:4:4)" "$out/$path" ;;
    jpeg-progressive) "$magick" "$base" -type TrueColor -quality 85 -interlace Plane "$out/$path" ;;
    jpeg-grey)        "$magick" "$base" -colorspace Gray -quality 88 "$out/$path" ;;
    jpeg-cmyk)        "$magick" "$base" -colorspace CMYK -quality 90 "$out/$path" ;;
    jpeg-alpha)
      "$magick" "$base" -type TrueColor -quality 90 "$out/$path"
      make_mask "$width" "$height" $(( seed + 1000 )) "$mask"
      "$magick" "$mask" -quality 90 "$out/${path%.*}_alpha.jpg"
      note "${path%.*}_alpha.jpg" jpeg-companion good ;;
    png-rgb)          "$magick" "$base" PNG24:"$out/$path" ;;
    png-rgba)         make_mask "$width" "$height" $(( seed + 1000 )) "$mask"
                      with_alpha "$base" "$mask" PNG32:"$out/$path" ;;
    png-grey)         "$magick" "$base" -colorspace Gray -depth 8 -define png:color-type=0 -define png:bit-depth=8 \
                        PNG:"$out/$path" ;;
    png-grey-lowbit)  "$magick" "$base" -colorspace Gray -depth $(( seed % 2 == 0 ? 4 : 2 )) -define png:color-type=0 \
                        -define png:bit-depth=$(( seed % 2 == 0 ? 4 : 2 )) PNG:"$out/$path" ;;
    png-grey-alpha)   make_mask "$width" "$height" $(( seed + 1000 )) "$mask"
                      with_alpha "$base" "$mask" PNG:"$out/$path" -colorspace Gray -depth 8 \
                        -define png:color-type=4 -define png:bit-depth=8 ;;
    png-palette)      "$magick" "$base" +dither -colors $(( 16 + seed % 200 )) PNG8:"$out/$path" ;;
    png-palette-trns) make_mask "$width" "$height" $(( seed + 1000 )) "$mask" hard
                      with_alpha "$base" "$mask" PNG8:"$out/$path" ;;
    png-16)           "$magick" "$base" -depth 16 PNG48:"$out/$path" ;;
    png-16-rgba)      make_mask "$width" "$height" $(( seed + 1000 )) "$mask"
                      with_alpha "$base" "$mask" PNG64:"$out/$path" -depth 16 ;;
    png-16-grey)      "$magick" "$base" -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 \
                        PNG:"$out/$path" ;;
    png-interlaced)   if [ $(( seed % 2 )) -eq 0 ]; then
                        "$magick" "$base" -interlace PNG PNG24:"$out/$path"
                      else
                        make_mask "$width" "$height" $(( seed + 1000 )) "$mask"
                        with_alpha "$base" "$mask" PNG32:"$out/$path" -interlace PNG
                      fi ;;
  esac
  note "$path" "$kind" good
}

# kind, count, extension: the files run through the sizes, generators and
# folders in steps that do not repeat together.
kinds=(
  "jpeg 24 jpg" "jpeg-progressive 12 jpg" "jpeg-grey 12 jpg" "jpeg-cmyk 10 jpg" "jpeg-alpha 16 jpg"
  "png-rgb 20 png" "png-rgba 20 png" "png-grey 12 png" "png-grey-lowbit 8 png" "png-grey-alpha 12 png"
  "png-palette 14 png" "png-palette-trns 14 png" "png-16 10 png" "png-16-rgba 8 png" "png-16-grey 6 png"
  "png-interlaced 12 png"
)
serial=0
for entry in "${kinds[@]}"; do
  read -r kind count extension <<< "$entry"
  for (( i = 0; i < count; i++ )); do
    serial=$(( serial + 1 ))
    size=${sizes[$(( serial * 7 % ${#sizes[@]} ))]}
    generator=${generators[$(( (serial * 4 + i) % ${#generators[@]} ))]}
    folder=${folders[$(( serial % ${#folders[@]} ))]}
    make_source "$kind" "$generator" "$size" "$serial" "$folder/${kind}-${generator}-${size}-${serial}.${extension}"
  done
done

# Large textures and 4096-wide strips.
make_source jpeg terrain 2048x2048 901 "flat/big-terrain-2048.jpg"
make_source jpeg-alpha plasma 2048x2048 902 "tree/env/big-foliage-2048.jpg"
make_source png-rgba terrain 2048x2048 903 "tree/props/big-decal-2048.png"
make_source png-rgb granite 2048x2048 904 "flat/big-granite-2048.png"
make_source png-palette hexagons 2048x1024 905 "tree/ui/big-hexagons-2048x1024.png"
make_source jpeg-progressive clouds 2048x2048 906 "tree/sky/big-clouds-2048.jpg"
make_source jpeg sky 4096x32 907 "tree/sky/strip-sky-4096x32.jpg"
make_source png-rgba stone 4096x128 908 "flat/strip-stone-4096x128.png"
make_source png-grey terrain 4096x256 909 "tree/env/strip-height-4096x256.png"
make_source jpeg-cmyk bricks 4096x64 910 "tree/levels/01/strip-bricks-4096x64.jpg"

# Unicode names and upper-case suffixes.
make_source jpeg-alpha stone 256x256 920 "flat/Grüße_Stein.jpg"
make_source png-rgba clouds 128x64 921 "tree/ui/ボタン.png"
make_source png-palette bricks 100x100 922 "tree/env/камень мох.png"
make_source jpeg wizard 200x200 923 "flat/Café Wall.JPG"
make_source png-grey-alpha terrain 64x64 924 "tree/Ébène/Ombre.PNG"

# A source whose name ends like the converter's old temporary files.
make_source png-rgb bricks 64x64 927 "tree/props/decal.png"
make_source png-rgb checker 64x64 928 "tree/props/decal_tmp.png"

# A grey JPEG cannot take an alpha companion: it is refused like a corrupt file.
mkdir -p "$out/tree/sky"
make_base sky 64 32 925 "$scratch/base.miff"
"$magick" "$scratch/base.miff" -colorspace Gray -quality 88 "$out/tree/sky/grey-with-companion.jpg"
make_mask 64 32 926 "$scratch/mask.miff"
"$magick" "$scratch/mask.miff" -quality 90 "$out/tree/sky/grey-with-companion_alpha.jpg"
note tree/sky/grey-with-companion.jpg jpeg-grey-companion bad
note tree/sky/grey-with-companion_alpha.jpg jpeg-companion good

# Corrupt files: each must fail alone with one message naming it.
mkdir -p "$out/tree/env" "$out/tree/ui/buttons" "$out/tree/sky" "$out/tree/props" "$out/tree/levels" "$out/flat"
"$magick" -seed 930 -size 300x200 plasma:fractal -quality 90 "$scratch/whole.jpg"
head -c $(( $(stat -c %s "$scratch/whole.jpg") * 2 / 5 )) "$scratch/whole.jpg" > "$out/flat/broken-truncated.jpg"
note flat/broken-truncated.jpg corrupt bad
"$magick" -seed 931 -size 300x200 plasma:fractal PNG24:"$scratch/whole.png"
head -c $(( $(stat -c %s "$scratch/whole.png") / 2 )) "$scratch/whole.png" > "$out/tree/env/broken-truncated.png"
note tree/env/broken-truncated.png corrupt bad
cp "$scratch/whole.png" "$out/tree/ui/buttons/broken-zeroed.png"
dd if=/dev/zero of="$out/tree/ui/buttons/broken-zeroed.png" bs=1 seek=200 count=400 conv=notrunc status=none
note tree/ui/buttons/broken-zeroed.png corrupt bad
"$magick" -seed 932 -size 40x40 xc: +noise Random -depth 8 gray:"$out/flat/broken-random.png"
note flat/broken-random.png corrupt bad
: > "$out/tree/props/broken-empty.jpg"
note tree/props/broken-empty.jpg corrupt bad
printf 'not an image\n' > "$out/tree/sky/broken-text.jpg"
note tree/sky/broken-text.jpg corrupt bad
"$magick" -seed 933 -size 64x64 plasma: tga:"$out/flat/broken-targa.jpg"
note flat/broken-targa.jpg corrupt bad
"$magick" -seed 934 -size 64x64 plasma: gif:"$out/tree/levels/broken-gif.png"
note tree/levels/broken-gif.png corrupt bad
# A JPEG whose frame header claims 0 x 0 pixels.
cp "$scratch/whole.jpg" "$out/tree/ui/broken-header.jpg"
offset=$(LC_ALL=C grep -obUaP '\xFF\xC0' "$out/tree/ui/broken-header.jpg" | head -1 | cut -d: -f1)
printf '\x00\x00\x00\x00' | dd of="$out/tree/ui/broken-header.jpg" bs=1 seek=$(( offset + 5 )) conv=notrunc status=none
note tree/ui/broken-header.jpg corrupt bad

# Files the walk skips.
printf 'textures of the acceptance corpus\n' > "$out/tree/readme.txt"

# The committed test images, renamed to the suffixes the converter reads; a
# name's dots become dashes so that no two share a stem.
while IFS= read -r -d '' image; do
  relative=${image#"$root/tests/data/images/"}
  folder=$(dirname "$relative")
  file=$(basename "$relative")
  case $file in
    *.jpeg|*.jpg) extension=jpg ;;
    *.png) extension=png ;;
    *) continue ;;
  esac
  stem=${file%.*}
  target="tree/testimages/$folder/${stem//./-}-${file##*.}.$extension"
  mkdir -p "$(dirname "$out/$target")"
  cp "$image" "$out/$target"
  case $file in
    invalid-*) note "$target" "test-$folder" bad ;;
    *) note "$target" "test-$folder" good ;;
  esac
done < <(find "$root/tests/data/images" -type f -print0 | sort -z)

good=$(awk -F'\t' '$3 == "good"' "$manifest" | wc -l)
bad=$(awk -F'\t' '$3 == "bad"' "$manifest" | wc -l)
echo "make-corpus: $good good and $bad corrupt sources in $out"

#!/usr/bin/env bash
# Runs the converter of a build on the bundled samples and lists what it wrote.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
"$build/tools/Mipforge/Mipforge" -res samples/ -xml mipforge.xml
echo "DDS files written beside their sources in samples/textures:"
find samples/textures -name '*.dds' | sort | while read -r dds; do
  printf '  %s (%s bytes)\n' "$dds" "$(stat -c %s "$dds")"
done

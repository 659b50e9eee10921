#!/usr/bin/env bash
# Expansion of one 2048 x 2048 DXT1 level: the engine's DDS reader against
# Pillow's DXT decoder on the same file, both on one thread, the file already in
# memory: the median processor time of several runs each, which a busy shared
# machine disturbs less than wall-clock time. Needs Pillow: Debian's python3-pil for
# /usr/bin/python3, or another interpreter named in PYTHON.
#
# Usage: bench/imaging/dds-expand-vs-pillow.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bench=$build/bench/imaging/dds_reader_bench
[ -x "$bench" ] || { echo "dds-expand-vs-pillow: build $bench first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" --dds-file="$work/stone-dxt1.dds" --benchmark_filter=BM_ExpandDxt1Level \
  --benchmark_repetitions=10 --benchmark_format=json --benchmark_out="$work/engine.json" >/dev/null

"${PYTHON:-/usr/bin/python3}" - "$work/stone-dxt1.dds" "$work/engine.json" <<'PYTHON'
import io
import json
import statistics
import sys
import time

from PIL import Image

data = open(sys.argv[1], 'rb').read()
runs = []
for _ in range(20):
    start = time.process_time()
    image = Image.open(io.BytesIO(data))
    image.load()
    runs.append((time.process_time() - start) * 1000.0)
assert image.size == (2048, 2048)
pillow = statistics.median(runs)

report = json.load(open(sys.argv[2]))
engine = [b['cpu_time'] for b in report['benchmarks']
          if b.get('aggregate_name') == 'median' and b['run_name'] == 'BM_ExpandDxt1Level'][0]
print('2048 x 2048 DXT1 level, median processor ms: engine %.2f, Pillow %s %.2f; engine / Pillow = %.2f'
      % (engine, Image.__version__, pillow, engine / pillow))
PYTHON

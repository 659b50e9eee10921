#!/usr/bin/env bash
# Runs the main program of a build on the bundled samples.
set -euo pipefail
build=${1:-build}
echo "Nothing to run yet: the build in $build holds only the engine libraries and their tests."

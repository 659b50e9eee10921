#!/usr/bin/env bash
# Runs the main program of a build on the bundled samples. Until the converter
# exists, a smoke program starts and stops the engine and lists its type records.
set -euo pipefail
build=${1:-build}
"$build/tools/EngineSmoke/EngineSmoke"

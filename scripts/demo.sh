#!/usr/bin/env bash
# Installs what is missing, builds, writes the sample market into sample/ and screens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/korvane-cli sample-data sample
build/korvane-cli summary -C sample

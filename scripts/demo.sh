#!/usr/bin/env bash
# Installs what is missing, builds, writes the sample market into sample/, screens it with the demo
# settings and shows the results.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/korvane-cli sample-data sample
cp docs/demo-settings/Zarek8Env.csv sample/Zarek8Env.csv
build/korvane-cli screen -C sample
build/korvane-cli show sample/Zarek8.TXT

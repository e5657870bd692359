#!/usr/bin/env bash
# Starts the window on the sample market under a virtual X display and saves a picture of it to
# docs/screenshot.png; then screens the sample market with the demo settings and saves a picture
# of the results window with the chart of the first stock to docs/results.png. Builds first when
# the programs are missing; writes sample/ when it is.
# BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [[ ! -x "$build_dir/app/korvane" || ! -x "$build_dir/korvane-cli" ]]; then
  scripts/build.sh
fi
if [[ ! -f sample/driver ]]; then
  "$build_dir/korvane-cli" sample-data sample
fi
mkdir -p docs
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
  "$build_dir/app/korvane" --workdir sample --screenshot docs/screenshot.png
echo "Wrote docs/screenshot.png"

cp docs/demo-settings/Zarek8Env.csv sample/Zarek8Env.csv
"$build_dir/korvane-cli" screen -C sample
xvfb-run --auto-servernum --server-args="-screen 0 1400x1000x24 -dpi 96" \
  "$build_dir/app/korvane" --workdir sample --results --screenshot docs/results.png
echo "Wrote docs/results.png"

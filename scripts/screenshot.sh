#!/usr/bin/env bash
# Starts the window on the sample market under a virtual X display and saves a picture of it to
# docs/screenshot.png; then screens the sample market with the demo settings and saves pictures of
# the results window at its size of 1280 x 820: every column of the grid with the chart's crosshair
# readout (docs/results.png), the same in weekly bars (docs/results-weekly.png), and the backtest
# tab with its controls after a backtest (docs/backtest.png). Builds first when the programs are
# missing; writes sample/ when it is. The window's remembered preferences are left alone: the
# pictures are made with a configuration folder of their own.
# BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [[ ! -x "$build_dir/app/korvane" || ! -x "$build_dir/app/korvane-screenshots" ||
  ! -x "$build_dir/korvane-cli" ]]; then
  scripts/build.sh
fi
if [[ ! -f sample/driver ]]; then
  "$build_dir/korvane-cli" sample-data sample
fi
mkdir -p docs
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
  "$build_dir/app/korvane" --workdir sample --screenshot docs/screenshot.png
echo "Wrote docs/screenshot.png"

cp docs/demo-settings/Zarek8Env.csv sample/Zarek8Env.csv
"$build_dir/korvane-cli" screen -C sample
xvfb-run --auto-servernum --server-args="-screen 0 1400x1000x24 -dpi 96" \
  "$build_dir/app/korvane-screenshots" sample docs

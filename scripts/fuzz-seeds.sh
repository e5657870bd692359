#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into DIR (default build-fuzz/seeds), one folder per
# target, from a small sample market written and screened by the korvane-cli at CLI (default
# build-fuzz/korvane-cli): a few real files of each kind, whole and truncated. Inputs that stand
# for two files or pick a file by their first byte are laid out as the target's comment says.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-fuzz/seeds}
cli=${2:-build-fuzz/korvane-cli}

market=$(mktemp -d)
trap 'rm -rf "$market"' EXIT
"$cli" sample-data "$market" --stocks 200 >/dev/null
data=$market/data
manifest=$market/sample-manifest.txt

rm -rf "$out"
seed() {  # seed TARGET NAME: the seed's bytes come from stdin
  mkdir -p "$out/$1"
  cat >"$out/$1/$2"
}
byte() { printf "\\$(printf '%03o' "$1")"; }
# The series file of a code for a period letter: folder k holds codes 1000k + 1 to 1000(k + 1).
series() { echo "$data/$1/$((($2 - 1) / 1000))/$1$2"; }
# The code of the first manifest line that starts with WHAT.
planted() { awk -v what="$1" '$1 == what { print $2; exit }' "$manifest"; }

split_code=$(planted split)
seed price_series d1001 <"$(series d 1001)"
seed price_series w1001 <"$(series w 1001)"
seed price_series m1001 <"$(series m 1001)"
seed price_series "d$split_code-split" <"$(series d "$split_code")"
seed price_series "w$split_code-split" <"$(series w "$split_code")"
for what in suspended late-listing fractional-volume zero-volume; do
  code=$(planted "$what")
  seed price_series "d$code-$what" <"$(series d "$code")"
done
head -c 1000 "$(series d 1001)" | seed price_series d1001-first-1000
head -c 7787 "$(series d "$split_code")" | seed price_series "d$split_code-half-record-short"

# Byte 0 picks the screening bar, byte 1 the screening week (0: bar 300); then a weekly and a
# daily file of equal length.
for code in 1001 "$split_code" "$(planted late-listing)" "$(planted suspended)"; do
  { byte 0; byte 0; cat "$(series w "$code")" "$(series d "$code")"; } | seed screening_series "$code"
done
{ byte 10; byte 3; cat "$(series w "$split_code")" "$(series d "$split_code")"; } |
  seed screening_series "$split_code-bar-290-week-297"

{ cat "$data/date.day"; byte 0; cat "$data/DATE.WEK"; } | seed calendar day-and-week
{ cat "$data/date.mon"; byte 0; cat "$data/DATE.WEK"; } | seed calendar month-and-week
seed calendar day-alone <"$data/date.day"
{ head -c 900 "$data/date.day"; byte 0; cat "$data/DATE.WEK"; } | seed calendar day-short

seed driver sample <"$market/driver"
printf '"%s/",1\r\n' "$data" | seed driver absolute
printf 'data\r\n' | seed driver unquoted
printf '"no-such-folder/"\r\n' | seed driver missing-folder

# Settings that let every stock with a year of bars pass: only the trading index, from 0 to 100,
# over every stock.
printf '1,0,0,0,0,0,0,0,0,0\r\n"0","100","5","5","25","5","1.3","0","10","5","25","9","3","3","0","20"\r\n0,0\r\n0\r\n0\r\n0,""\r\n' \
  >"$market/Zarek8Env.csv"
"$cli" screen -C "$market" >/dev/null 2>&1
seed results_file whole <"$market/Zarek8.TXT"
head -n 5 "$market/Zarek8.TXT" | seed results_file first-5-lines
head -c 300 "$market/Zarek8.TXT" | seed results_file first-300
seed settings every-stock <"$market/Zarek8Env.csv"
seed settings demo <docs/demo-settings/Zarek8Env.csv
head -c 60 docs/demo-settings/Zarek8Env.csv | seed settings demo-first-60
# The window's start-up values, as a run without a settings file saves them.
rm "$market/Zarek8Env.csv"
"$cli" screen -C "$market" --save-settings >/dev/null 2>&1
seed settings start-up <"$market/Zarek8Env.csv"

for file in date.day DATE.WEK T1Code.Tbl 225Code.Tbl; do seed csv_reader "$file" <"$data/$file"; done
seed csv_reader Zarek8Env.csv <docs/demo-settings/Zarek8Env.csv
head -c 2000 "$out/results_file/whole" | seed csv_reader Zarek8.TXT-first-2000

# The first byte b picks the choice 1 + b % 13 (13 becomes 14): 0 T0Code.Tbl, 1 T1Code.Tbl,
# 8 225Code.Tbl, 11 KARAURI.Tbl.
{ byte 1; cat "$data/T1Code.Tbl"; } | seed code_table T1Code.Tbl
{ byte 0; cat "$data/T0Code.Tbl"; } | seed code_table T0Code.Tbl
{ byte 8; cat "$data/225Code.Tbl"; } | seed code_table 225Code.Tbl
{ byte 11; head -c 30 "$data/KARAURI.Tbl"; } | seed code_table KARAURI.Tbl-first-30

# The first byte is the digit of the INDEX file.
for digit in 1 6 7; do { byte "$digit"; cat "$data/INDEX$digit"; } | seed index "INDEX$digit"; done
{ byte 4; head -c 999 "$data/INDEX4"; } | seed index INDEX4-first-999

seed my_fund INPTMP1 <"$market/INPTMP1"
seed my_fund INPTMP2 <"$market/INPTMP2"
head -c 4000 "$market/INPTMP3" | seed my_fund INPTMP3-first-4000

# Pages of the data API as its documentation shows them, one with a next page, and one cut.
seed jquants_page bars <<'PAGE'
{"data":[{"Date":"2024-01-10","Code":"13010","O":1870,"H":1890.0,"L":1860,"C":1882.5,"UL":"0","LL":"0","Vo":16400,"Va":30866000,"AdjFactor":0.5,"AdjO":1870},{"Date":"2024-01-10","Code":"130A0","O":null,"H":null,"L":null,"C":null,"Vo":null,"Va":null,"AdjFactor":1.0}],"pagination_key":"value1.value2."}
PAGE
seed jquants_page master <<'PAGE'
{"data":[{"Date":"2024-01-12","Code":"72030","CoName":"トヨタ自動車","CoNameEn":"TOYOTA MOTOR CORPORATION","S17":"6","S17Nm":"自動車・輸送機","S33":"3700","S33Nm":"輸送用機器","ScaleCat":"TOPIX Core30","Mkt":"0111","MktNm":"プライム","Mrgn":"2","MrgnNm":"貸借"}]}
PAGE
seed jquants_page calendar <<'PAGE'
{"data":[{"Date":"2024-01-04","HolDiv":"2"},{"Date":"2024-01-05","HolDiv":"1"},{"Date":"2024-01-06","HolDiv":"0"}]}
PAGE
seed jquants_page topix <<'PAGE'
{"data":[{"Date":"2024-01-04","O":2450.12,"H":"2470.5","L":2440.01,"C":2465.25}],"pagination_key":null}
PAGE
head -c 100 "$out/jquants_page/bars" | seed jquants_page bars-first-100

echo "Wrote the seed corpus of $(ls "$out" | wc -l) fuzz targets to $out"

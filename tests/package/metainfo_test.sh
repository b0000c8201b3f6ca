#!/usr/bin/env bash
# The AppStream metainfo passes the validator without the network and without even a pedantic note
# (such as an id with capitals), every summary fits the 35 characters software centres show, and its
# newest release is this version on its release date (so a new version cannot ship with an old
# release list).
# Usage: metainfo_test.sh METAINFO VERSION DATE
set -uo pipefail
metainfo=$1 version=$2 date=$3
report=$(appstreamcli validate --no-net --pedantic --explain "$metainfo") || { echo "$report"; exit 1; }
! grep -q '^[EWIP]: ' <<<"$report" || { echo "$report"; exit 1; }
while IFS= read -r summary; do
  [ "$(LC_ALL=C.UTF-8 wc -m <<<"$summary")" -le 36 ] || { echo "summary longer than 35 characters: $summary" >&2; exit 1; }
done < <(sed -n 's|.*<summary[^>]*>\(.*\)</summary>.*|\1|p' "$metainfo")
newest=$(grep -o -m1 '<release [^>]*>' "$metainfo")
[[ $newest == *"version=\"$version\""* && $newest == *"date=\"$date\""* ]] ||
  { echo "the newest release is $newest, not version $version of $date" >&2; exit 1; }

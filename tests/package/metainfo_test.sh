#!/usr/bin/env bash
# The AppStream metainfo passes the validator without the network, and its newest release is this
# version on its release date (so a new version cannot ship with an old release list).
# Usage: metainfo_test.sh METAINFO VERSION DATE
set -uo pipefail
metainfo=$1 version=$2 date=$3
appstreamcli validate --no-net --explain "$metainfo" || exit 1
newest=$(grep -o -m1 '<release [^>]*>' "$metainfo")
[[ $newest == *"version=\"$version\""* && $newest == *"date=\"$date\""* ]] ||
  { echo "the newest release is $newest, not version $version of $date" >&2; exit 1; }

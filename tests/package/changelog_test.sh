#!/usr/bin/env bash
# The packages' changelog parses without a warning, and its newest entry is this version on its release
# date (so a new version cannot ship with an old changelog).
# Usage: changelog_test.sh CHANGELOG VERSION DATE
set -uo pipefail
changelog=$1 version=$2 date=$3
warnings=$(dpkg-parsechangelog -l "$changelog" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
got=$(dpkg-parsechangelog -l "$changelog" -S Version)
[ "$got" = "$version" ] || { echo "the newest entry is version $got, not $version" >&2; exit 1; }
got=$(dpkg-parsechangelog -l "$changelog" -S Date)
[ "$got" = "$(date -R -u -d "$date")" ] || { echo "the newest entry is of $got, not $date" >&2; exit 1; }

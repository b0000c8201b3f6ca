#!/usr/bin/env bash
# Every command that "vintrel-cli --help" lists has an entry under COMMANDS in vintrel-cli(1), every
# option either program's --help names appears in its page, and both pages format without warnings.
# Usage: man_pages_test.sh BIN_DIR MAN_DIR
set -uo pipefail
bin=$1 man=$2
status=0
problem() { echo "$*" >&2; status=1; }

# A page's text without font changes, with "\-" as "-".
page_text() { sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$1"; }

# The options NAME --help names (--word), one a line.
help_options() { grep -o -E -- '(^|[^a-z-])--[a-z][a-z-]*' <<<"$1" | sed 's/^[^-]//' | sort -u; }

# check_options PAGE HELP: each option of HELP occurs in PAGE as a word.
check_options() {
  local text missing=() option
  text=$(page_text "$1")
  for option in $(help_options "$2"); do
    grep -q -E -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text" || missing+=("$option")
  done
  [ ${#missing[@]} -eq 0 ] || problem "$(basename "$1") does not mention these options of --help: ${missing[*]}"
}

cli_help=$("$bin/vintrel-cli" --help) || problem "vintrel-cli --help failed"
window_help=$("$bin/vintrel" --help) || problem "vintrel --help failed"

commands=$(awk 'listing && /^  [a-z]/ {print $1} /^commands:/ {listing = 1}' <<<"$cli_help")
[ -n "$commands" ] || problem "vintrel-cli --help lists no commands"
# An entry is the line after ".TP" in the COMMANDS section; its first word is the command.
in_page=$(page_text "$man/vintrel-cli.1" |
  awk '/^\.SH / {section = $2} section == "COMMANDS" && after_tp {print $2} {after_tp = ($0 == ".TP")}')
missing=()
for command in $commands; do
  grep -qx -- "$command" <<<"$in_page" || missing+=("$command")
done
[ ${#missing[@]} -eq 0 ] ||
  problem "vintrel-cli.1 has no entry under COMMANDS for: ${missing[*]} (add a .TP entry to resources/man/vintrel-cli.1.in)"
check_options "$man/vintrel-cli.1" "$cli_help"
check_options "$man/vintrel.1" "$window_help"

for page in "$man/vintrel.1" "$man/vintrel-cli.1"; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || problem "$(basename "$page") formats with warnings: $warnings"
done
exit $status

#!/usr/bin/env bash
# The bash completion of vintrel-cli registers itself and completes commands, options, slot numbers
# and file names by type, reading the commands from the program's --help; a command it has never
# heard of completes from its usage line alone.
# Usage: completion_test.sh COMPLETION_FILE BIN_DIR
set -uo pipefail
completion=$1 bin=$2
status=0

registered=$(bash --norc --noprofile -c "source '$completion' && complete -p vintrel-cli")
[ "$registered" = "complete -F _vintrel_cli vintrel-cli" ] || { echo "registered as: $registered" >&2; status=1; }

fixture=$(mktemp -d "${TMPDIR:-/tmp}/vintrel-completion.XXXXXX")
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/files/clips" "$fixture/stub"
(cd "$fixture/files" && touch a.dv B.AVI x.DV c.clk d.bmp e.TGA f.txt "g h.png" card.img old.card k.toml)
# A later vintrel-cli with commands of its own, nested options and a choice of options.
cat >"$fixture/stub/vintrel-cli" <<'STUB'
#!/bin/sh
printf '%s\n' "usage: vintrel-cli [--image FILE | --drive N] COMMAND [ARGUMENTS]" "" \
  "  --image FILE     an image" "" "commands:" \
  "  verify SLOT FILE.clk [--against FILE.dv] [--yes] check a slot" "  cards   list the cards" \
  "  write-clip SLOT FILE [--convert OUT.dv [--aspect 4:3|16:9] [--fill]] [--verify] [--yes] write" \
  "  copy-card (--to-drive N | --to-image FILE)... [--yes] copy the card"
STUB
chmod +x "$fixture/stub/vintrel-cli"

# complete PATH WORD...: the sorted completions of the last word, one line.
complete_words() {
  local path=$1
  shift
  (cd "$fixture/files" && PATH="$path:$PATH" bash --norc --noprofile -c '
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _vintrel_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' "$completion" "$@")
}

# Typed words (the last one is being completed, "" for a new word) and the completions expected.
cases=(
  "vintrel-cli wr|write-clip write-clock"
  "vintrel-cli --image card.img --yes de|decode-frame decode-record delete describe"
  "vintrel-cli describe |clips k.toml"
  "vintrel-cli --l|--lang"
  "vintrel-cli --lang |en ru"
  "vintrel-cli write-clip |0 1 2 3 4 5 6 7 8"
  "vintrel-cli move 1 |1 2 3 4 5 6 7 8"
  "vintrel-cli loop 2 |off on"
  "vintrel-cli write-clip 3 |B.AVI a.dv clips x.DV"
  "vintrel-cli read-clip 3 |a.dv clips x.DV"
  "vintrel-cli read-clock |c.clk clips"
  "vintrel-cli create-clock h.bmp m.bmp s.bmp |clips d.bmp e.TGA"
  "vintrel-cli create-clock h m s k --precision |1 10 15 30 5 60"
  "vintrel-cli create-clock h m s k --li|--light-h --light-v"
  "vintrel-cli open-clip a.dv --convert |a.dv clips x.DV"
  "vintrel-cli open-clip a.dv --p|--preview"
  "vintrel-cli thumbnail 1 |clips g h.png"
  "vintrel-cli info |--json"
  "vintrel-cli decode-frame a.dv 7 g|g h.png"
  "vintrel-cli recover -|--apply --backup --json --slot --verify --yes"
  "vintrel-cli recover --apply --backup |clips old.card"
)
for case in "${cases[@]}"; do
  read -ra words <<<"${case%%|*}"
  [[ ${case%%|*} == *" " ]] && words+=("")
  got=$(complete_words "$bin" "${words[@]}")
  [ "$got" = "${case#*|} " ] || { echo "'${case%%|*}': got '$got', expected '${case#*|}'" >&2; status=1; }
done

stub_cases=(
  "vintrel-cli |cards copy-card verify write-clip"
  "vintrel-cli verify |0 1 2 3 4 5 6 7 8"
  "vintrel-cli verify 4 |c.clk clips"
  "vintrel-cli verify 4 --against |a.dv clips x.DV"
  "vintrel-cli verify 4 c.clk -|--against --yes"
  "vintrel-cli write-clip 1 a.dv -|--aspect --convert --fill --verify --yes"
  "vintrel-cli write-clip 1 a.dv --convert |a.dv clips x.DV"
  "vintrel-cli write-clip 1 a.dv --convert o.dv --aspect |16:9 4:3"
  "vintrel-cli copy-card -|--to-drive --to-image --yes"
  "vintrel-cli copy-card --to-drive 2 --to-image c|c.clk card.img clips"
)
for case in "${stub_cases[@]}"; do
  read -ra words <<<"${case%%|*}"
  [[ ${case%%|*} == *" " ]] && words+=("")
  got=$(complete_words "$fixture/stub" "${words[@]}")
  [ "$got" = "${case#*|} " ] || { echo "(new command) '${case%%|*}': got '$got', expected '${case#*|}'" >&2; status=1; }
done
exit $status

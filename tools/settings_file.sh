# shellcheck shell=bash
# Reads and writes one key of a Vintrel settings file (INI text) from shell scripts; source it.
# Section and key names match without regard to case, as the program matches them.

# settings_get FILE SECTION KEY: prints the value, or nothing when the file, section or key is missing.
settings_get() {
  [ -f "$1" ] || return 0
  awk -v section="$2" -v key="$3" '
    function trim(text) { gsub(/^[ \t\r]+|[ \t\r]+$/, "", text); return text }
    /^[ \t]*\[/ { name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
                  inside = tolower(trim(name)) == tolower(section); next }
    inside && index($0, "=") > 0 && tolower(trim(substr($0, 1, index($0, "=") - 1))) == tolower(key) {
      print trim(substr($0, index($0, "=") + 1)); exit }
  ' "$1"
}

# settings_set FILE SECTION KEY VALUE: updates the key in place, adding the section or key when missing.
# The file is replaced whole, so a reader never sees it half written.
settings_set() {
  local file=$1 temporary
  mkdir -p "$(dirname "$file")"
  temporary=$(mktemp "$file.XXXXXX")
  # mktemp makes the file private; keep the old file's mode, or give a new one the usual mode.
  chmod --reference="$file" "$temporary" 2>/dev/null || chmod "$(printf '%o' $((0666 & ~0$(umask))))" "$temporary"
  { [ -f "$file" ] && cat "$file"; true; } | awk -v section="$2" -v key="$3" -v value="$4" '
    function trim(text) { gsub(/^[ \t\r]+|[ \t\r]+$/, "", text); return text }
    function add() { if (inside && !done) { print key "=" value; done = 1 } }
    /^[ \t]*\[/ { add(); name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
                  inside = tolower(trim(name)) == tolower(section); print; next }
    inside && !done && index($0, "=") > 0 && tolower(trim(substr($0, 1, index($0, "=") - 1))) == tolower(key) {
      print key "=" value; done = 1; next }
    { print }
    END { add(); if (!done) print "[" section "]\n" key "=" value }
  ' > "$temporary" && mv -f "$temporary" "$file"
}

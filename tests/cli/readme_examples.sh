#!/usr/bin/env bash
# Runs every kalibracja-cli example of the README, as a reader would type it,
# in an empty folder:
#   - each line of a ```sh block that starts with "kalibracja-cli" must
#     succeed (a date list may report its bad rows with status 1);
#   - each transcript (indented lines, "$ COMMAND" followed by its output)
#     must print exactly the output shown; "$ cat FILE" shows a file the
#     later commands read, and is written first.
# Usage: readme_examples.sh README.md KALIBRACJA-CLI WORK_DIR
set -euo pipefail
readme=$(realpath "$1")
cli=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work/examples"
cd "$work"
bin=$work/bin
mkdir -p "$bin"
ln -s "$cli" "$bin/kalibracja-cli"
export PATH="$bin:$PATH"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# Splits the README into examples/N.cmd and examples/N.out (a transcript's
# command and output) and examples/N.line (a command of a ```sh block).
awk -v dir=examples '
  function close_transcript() { if (out != "") close(out); out = "" }
  /^```sh$/ { in_sh = 1; next }
  /^```/ { in_sh = 0; next }
  in_sh && /^kalibracja-cli / {
    line = $0; sub(/[ ]+#.*$/, "", line)
    n++; print line > (dir "/" n ".line"); close(dir "/" n ".line"); next
  }
  /^    \$ / {
    close_transcript(); n++
    command = substr($0, 7); print command > (dir "/" n ".cmd"); close(dir "/" n ".cmd")
    out = dir "/" n ".out"; printf "" > out; next
  }
  out != "" && /^    / { print substr($0, 5) > out; next }
  { close_transcript() }
' "$readme"

failures=0
fail() { echo "README example: $*" >&2; failures=$((failures + 1)); }
count=$(ls examples | grep -c "\.\(cmd\|line\)$")
[ "$count" -ge 10 ] || fail "only $count examples found in $readme"

# The files the transcripts show, before any command reads them.
for cmd in examples/*.cmd; do
  read -r word file rest < "$cmd"
  if [ "$word" = cat ] && [ -z "${rest:-}" ]; then cp "${cmd%.cmd}.out" "$file"; fi
done
for cmd in $(ls examples/*.cmd | sort -t/ -k2 -n); do
  read -r word file rest < "$cmd"
  [ "$word" = cat ] && [ -z "${rest:-}" ] && continue
  expected=${cmd%.cmd}.out
  status=0
  sh -c "$(cat "$cmd")" > "${cmd%.cmd}.got" 2> "${cmd%.cmd}.err" || status=$?
  if ! cmp -s "${cmd%.cmd}.got" "$expected"; then
    fail "\"$(cat "$cmd")\" printed something else than the README shows:"
    diff "$expected" "${cmd%.cmd}.got" >&2 || true
  fi
done
for line in $(ls examples/*.line 2>/dev/null | sort -t/ -k2 -n); do
  status=0
  sh -c "$(cat "$line")" > "${line%.line}.got" 2> "${line%.line}.err" || status=$?
  if [ "$status" -eq 1 ] && grep -q "rows could not be calibrated" "${line%.line}.err"; then
    status=0
  fi
  [ "$status" -eq 0 ] || fail "\"$(cat "$line")\" exited with $status: $(cat "${line%.line}.err")"
done
[ "$failures" -eq 0 ] || exit 1
echo "$count README examples ran as shown"

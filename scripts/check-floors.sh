#!/usr/bin/env bash
# Every include between folders of src/ goes down the floors of scripts/floors.txt.
set -eu
root=${1:-.}
awk '
  FNR == NR {
    if ($0 ~ /^[ \t]*(#|$)/) next
    floor[$1] = $2
    for (i = 3; i <= NF; i++) peer[$1 "/" $i] = 1
    next
  }
  match($0, /^[ \t]*#[ \t]*include[ \t]*"[a-z_]+\//) {
    target = substr($0, RSTART, RLENGTH); sub(/.*"/, "", target); sub(/\/$/, "", target)
    n = split(FILENAME, part, "/"); from = part[n - 1]
    if (!(from in floor)) { print FILENAME ": folder " from " is not in floors.txt"; bad = 1; next }
    if (!(target in floor) || target == from) next
    if (floor[target] > floor[from] || (floor[target] == floor[from] && !((from "/" target) in peer))) {
      printf "%s:%d: %s (floor %s) includes %s (floor %s)\n", FILENAME, FNR, from, floor[from], target, floor[target]
      bad = 1
    }
  }
  END { exit bad }
' "$root/scripts/floors.txt" $(find "$root/src" -mindepth 2 -name '*.h' -o -mindepth 2 -name '*.cpp' | sort)
# The packet engine reaches the system's file calls through files/ only.
if grep -nE '^[ \t]*#[ \t]*include[ \t]*<(sys/|unistd\.h|fcntl\.h|dirent\.h)' "$root"/src/packet/*; then
  echo "packet/ includes a system header (above): its file calls belong in files/" >&2
  exit 1
fi
echo "every include goes down the floors"

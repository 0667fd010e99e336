#!/usr/bin/env bash
# What a user installs: --version of both programs, the man pages (checked by groff),
# the layout of `cmake --install` (stripped programs, gzipped man pages, README,
# copyright, Debian changelog, help file, bash completion),
# the installed viewer reading the installed TORVA.HLP before the board's (and the
# board's own copy when the program has none beside it), and the Debian package from cpack, unpacked into a scratch
# root, run from there and passed by lintian without an error.
set -euo pipefail
build=${TORVA_BIN_DIR:?}
src=${TORVA_SOURCE_DIR:?}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmux_setup install
export LANG=C.UTF-8 LC_ALL=C.UTF-8
die() { echo "FAIL: $*"; exit 1; }

# --- --version: name, version, and the commit when the source is a git checkout -------
commit=$(git -C "$src" rev-parse --short=12 HEAD 2>/dev/null || true)
for program in torva torva-pkt; do
  line=$("$build/$program" --version) || die "$program --version failed"
  [ "$(printf '%s\n' "$line" | wc -l)" = 1 ] || die "$program --version: more than one line"
  case $line in "$program 2.00"*) ;; *) die "$program --version: $line" ;; esac
  if [ -n "$commit" ]; then
    grep -qF "(commit $commit" <<<"$line" || die "$program --version lacks commit $commit: $line"
  fi
done

# --- man pages: hand-written roff that groff reads without a warning -----------------
for page in torva.1 torva-pkt.1; do
  warnings=$(groff -man -ww -z "$src/man/$page" 2>&1) || die "groff failed on $page"
  [ -z "$warnings" ] || die "groff warns on $page: $warnings"
done

# --- cmake --install ------------------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/torva bin/torva-pkt share/man/man1/torva.1.gz share/man/man1/torva-pkt.1.gz \
  share/doc/torva/README.md share/doc/torva/copyright share/doc/torva/changelog.Debian.gz \
  share/torva/TORVA.HLP share/bash-completion/completions/torva-pkt; do
  [ -f "$prefix/$file" ] || die "not installed: $file"
done
for page in torva.1 torva-pkt.1; do
  gzip -dc "$prefix/share/man/man1/$page.gz" | cmp -s - "$src/man/$page" ||
    die "installed $page.gz is not the page"
done
for program in torva torva-pkt; do
  readelf -S "$prefix/bin/$program" | grep -qF '.symtab' && die "$program is not stripped"
done
cmp -s "$src/data/TORVA.HLP" "$prefix/share/torva/TORVA.HLP" || die "installed help file differs"

# --- the installed viewer: its own help file when the board has none ------------------
help_title() {  # help_title SESSION BOARD [PROGRAM]: F1 twice shows the F1 topic's page
  local session=$1 board=$2 torva=${3:-$prefix/bin/torva}
  start_torva "$session" "$board"
  wait_for "$session" "W W I V   N E T W O R K"
  tm send-keys -t "$session" x
  wait_for "$session" "Use cursor pad keys to select packet"
  tm send-keys -t "$session" Enter
  wait_for "$session" "Use cursor keys to step through packet"
  tm send-keys -t "$session" F1
  wait_for "$session" "TORVA Command Keys"
  tm send-keys -t "$session" F1
}
board=$work/board
"$build/torva-pkt" demo-board "$board" >/dev/null
rm -f "$board/TORVA.HLP"
printf '[TORVA]\r\n' >"$board/TORVA.INI"  # no first-run notice
help_title installed "$board"
wait_for installed "The key help screen"
[ ! -e "$board/TORVA.HLP" ] || die "the help file was copied into the board"
own=$work/own
"$build/torva-pkt" demo-board "$own" >/dev/null
printf '[TORVA]\r\n' >"$own/TORVA.INI"
printf '\x10F1\x11 The board'"'"'s own help\r\nWritten by the sysop.\r\n' >"$own/TORVA.HLP"
# The program's own help comes first; a program with none beside it reads the board's.
help_title beside "$own"
wait_for beside "The key help screen"
mkdir -p "$work/lone/bin"
cp "$prefix/bin/torva" "$work/lone/bin/torva"
help_title own "$own" "$work/lone/bin/torva"
wait_for own "The board's own help"
wait_for own "Written by the sysop."

# --- the Debian package ---------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; die "cpack -G DEB failed"; }
deb=$(ls "$work"/deb/torva_*.deb) || die "no package written"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6 libstdc++6; do
  grep -qF "$lib" <<<"$depends" || die "Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$work/root"
for file in usr/share/man/man1/torva.1.gz usr/share/man/man1/torva-pkt.1.gz \
  usr/share/torva/TORVA.HLP usr/share/doc/torva/README.md usr/share/doc/torva/copyright \
  usr/share/doc/torva/changelog.Debian.gz usr/share/bash-completion/completions/torva-pkt; do
  [ -f "$work/root/$file" ] || die "package lacks $file"
done
for field in Maintainer Homepage; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || die "the package has no $field"
done
command -v lintian >/dev/null || die "lintian is not installed (scripts/deps.sh installs it)"
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then
  cat "$work/lintian.log"
  die "lintian reports errors on the package"
fi
line=$("$work/root/usr/bin/torva-pkt" --version) || die "the packaged torva-pkt does not run"
case $line in "torva-pkt 2.00"*) ;; *) die "packaged torva-pkt --version: $line" ;; esac
echo "install e2e: all passed"

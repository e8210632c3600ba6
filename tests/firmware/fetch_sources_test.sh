#!/usr/bin/env bash
# The source entries the firmware libraries' fetch gives apt, from a machine's
# apt sources: package entries become source entries (one-line and deb822
# files alike, disabled stanzas and comments left out); a machine that has
# source entries of its own keeps just those.
#   fetch_sources_test.sh FETCH_SCRIPT
set -euo pipefail
fetch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Runs the fetch's sources step on a machine whose apt sources are the files
# in $work/CASE/etc, and compares what it wrote with the expected text.
check() {  # case expected-one-line expected-deb822
  local c=$1
  printf 'Dir::Etc::sourcelist "%s/etc/sources.list";\nDir::Etc::sourceparts "%s/etc/parts";\n' "$work/$c" "$work/$c" >"$work/$c/apt.conf"
  APT_CONFIG=$work/$c/apt.conf "$fetch" --sources-only "$work/$c/out"
  local got_list got_822
  got_list=$(cat "$work/$c/out/apt/sources.list.d/machine.list")
  got_822=$(cat "$work/$c/out/apt/sources.list.d/"machine-*.sources 2>/dev/null || true)
  if [ "$got_list" != "$2" ]; then
    printf 'FAIL %s: one-line entries\n--- expected\n%s\n--- got\n%s\n' "$c" "$2" "$got_list"
    failures=$((failures + 1))
  fi
  if [ "$got_822" != "$3" ]; then
    printf 'FAIL %s: deb822 entries\n--- expected\n%s\n--- got\n%s\n' "$c" "$3" "$got_822"
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/packages/etc/parts"
cat >"$work/packages/etc/sources.list" <<'LIST'
# deb http://archive.example/old stable main
deb [signed-by=/k.gpg] http://archive.example/debian stable main contrib
  deb http://security.example/debian stable-security main
LIST
cat >"$work/packages/etc/parts/main.sources" <<'SRC'
Types: deb
# a comment inside a stanza
URIs: http://archive.example/debian
Suites: stable stable-updates
Components: main
Signed-By: /k.gpg

Types: deb
URIs: http://off.example/debian
Suites: stable
Components: main
Enabled: no
SRC
printf 'deb http://elsewhere.example/ nodistro main\n' >"$work/packages/etc/parts/other.list.disabled"
check packages "deb-src [signed-by=/k.gpg] http://archive.example/debian stable main contrib
deb-src http://security.example/debian stable-security main" "Types: deb-src
URIs: http://archive.example/debian
Suites: stable stable-updates
Components: main
Signed-By: /k.gpg"

mkdir -p "$work/sources/etc/parts"
cat >"$work/sources/etc/sources.list" <<'LIST'
deb http://archive.example/debian stable main
deb-src http://mirror.example/debian stable main
LIST
cat >"$work/sources/etc/parts/main.sources" <<'SRC'
Types: deb
URIs: http://archive.example/debian
Suites: stable
Components: main

Types: deb deb-src
URIs: http://both.example/debian
Suites: stable
Components: main
SRC
check sources "deb-src http://mirror.example/debian stable main" "Types: deb-src
URIs: http://both.example/debian
Suites: stable
Components: main"

[ $failures -eq 0 ] && echo "fetch sources: all cases passed"
exit $((failures > 0))

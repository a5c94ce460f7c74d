#!/usr/bin/env bash
# How a configure chooses the optional parts: a part left AUTO is built when
# what it needs is found and left out otherwise; a part asked for (ON) whose
# needs are missing is a configure error naming them, never a silent OFF.
# Each case configures the source tree into a scratch folder with some
# packages hidden from CMake: configure_parts.sh SOURCE_DIR.
set -euo pipefail
source=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
hide_all=(-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)
status=0
# expect NAME STATUS TEXT ARGS...: the configure with ARGS exits with STATUS
# (0 or 1) and prints TEXT.
expect() {
  local name=$1 want=$2 text=$3; shift 3
  local got=0
  cmake -S "$source" -B "$work/$name" -G Ninja "$@" >"$work/$name.log" 2>&1 || got=1
  if [ "$got" != "$want" ] || ! tr -s ' \n' ' ' <"$work/$name.log" | grep -qF -- "$text"; then
    echo "configure_parts: $name: exit $got (expected $want), or no \"$text\" in:"; cat "$work/$name.log"
    status=1
  fi
}
need="but this configure does not find what it needs:"
expect nothing_found 0 "-- KALVEN: tests OFF, tools OFF, Python OFF" "${hide_all[@]}"
expect python_asked 1 "KALVEN_BUILD_PYTHON=ON asks for the Python package, $need pybind11" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON -DKALVEN_BUILD_PYTHON=ON
expect tests_asked 1 "KALVEN_BUILD_TESTS=on asks for the test suite, $need GoogleTest" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DKALVEN_BUILD_TESTS=on -DKALVEN_BUILD_PYTHON=OFF
expect tools_asked 1 "KALVEN_BUILD_TOOLS=1 asks for the kalven command, $need readline" \
  "${hide_all[@]}" -DKALVEN_BUILD_TOOLS=1
expect parts_off 0 "-- KALVEN: tests OFF, tools OFF, Python OFF" \
  -DKALVEN_BUILD_TESTS=OFF -DKALVEN_BUILD_TOOLS=OFF -DKALVEN_BUILD_PYTHON=OFF -DGATHRA_BUILD=OFF
exit $status

#!/usr/bin/env bash
# The man pages render without a warning, in groff and through man -l.
#
#   man_pages.sh PAGE...
set -u
command -v groff >/dev/null || { echo "SKIP: groff is not installed (Debian package groff-base)"; exit 77; }
failures=0
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL $page: groff says:"; echo "$warnings"; failures=$((failures + 1)); }
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAIL $page: man -l says:"; echo "$warnings"; failures=$((failures + 1)); }
  fi
  groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | grep -q '^NAME$' || {
    echo "FAIL $page: no NAME section rendered"
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures != 0))

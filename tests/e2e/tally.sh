# shellcheck shell=bash
# Sourced by the scripts that check the program from outside: counts the
# checks and ends with the "N passed, M failed" line.
passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# A check that later steps cannot do without: on failure the run ends here.
require() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; echo "(the remaining steps need this)"; finish; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

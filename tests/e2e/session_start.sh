# shellcheck shell=bash
# Sourced first by every end-to-end session, which is called as
#   SESSION PROGRAM E2E_PROBE TEST_DATA_DIR ARTIFACTS_DIR
# Names those four, brings in the X session and the tally of checks, lays
# the artefacts folder anew with its work folder, and ends the session (the
# program, the X server) however the script ends.
# shellcheck disable=SC2034  # the sessions use what is named here
program=$1
probe=$2
data=$3
artifacts=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=x_session.sh
source "$here/x_session.sh"
# shellcheck source-path=SCRIPTDIR source=tally.sh
source "$here/tally.sh"
rm -rf "$artifacts"
work=$artifacts/work
mkdir -p "$work"
app=""
trap end_session EXIT

# Runs a check until it holds, for up to 10 s: a window still being painted
# or a picture still being shown.
until_holds() {
  for _ in $(seq 20); do "$@" 2>/dev/null && return 0; sleep 0.5; done
  "$@"
}

# What the install and package checks share, sourced by each: a failed check is counted
# and the run goes on, so that one run names every difference; `finish WHAT` ends it.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1 as expected"
  exit 0
}

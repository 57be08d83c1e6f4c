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

# make_packages WHAT FILE...: CPack makes the packages of the caller's $build with its
# $cpack into $work/out, which must then hold exactly the FILEs; otherwise the run ends.
make_packages() {
  local what="$1" made
  shift
  if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack failed"
    finish "$what"
  fi
  made="$(cd "$work/out" && ls -p | grep -v /$ | sort)"
  [ "$made" = "$(printf '%s\n' "$@" | sort)" ] ||
    { echo "$made"; fail "the packages made are not exactly $*"; finish "$what"; }
}

# expect_only LABEL ROOT FILE...: below ROOT lie exactly the FILEs (paths relative to ROOT),
# and no other file.
expect_only() {
  local label="$1" root="$2"
  shift 2
  if ! diff <(printf '%s\n' "$@" | sort) <(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/$label.diff"; then
    cat "$work/$label.diff"
    fail "$label: not exactly the expected files (< expected, > there)"
  fi
}

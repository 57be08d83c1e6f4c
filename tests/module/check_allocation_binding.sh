#!/usr/bin/env bash
# Checks that a Linux module binds the global allocation functions to its own definitions:
# it defines every one of them and imports none of them from another object.
#   check_allocation_binding.sh <module.so>
set -euo pipefail
binary="$1"
# operator new, new[], and their aligned forms (Itanium names on x86-64).
names='_Znwm _Znam _ZnwmSt11align_val_t _ZnamSt11align_val_t'
status=0
defined="$(nm --defined-only "$binary" | awk '{print $3}')"
imported="$(nm -D --undefined-only "$binary" | awk '{print $2}' | sed 's/@.*//')"
for name in $names; do
  if ! grep -qx "$name" <<< "$defined"; then
    echo "$binary does not define $name"
    status=1
  fi
  if grep -qx "$name" <<< "$imported"; then
    echo "$binary imports $name, so its calls may reach another object's definition"
    status=1
  fi
done
exit "$status"

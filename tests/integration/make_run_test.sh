#!/usr/bin/env bash
# make run builds what it runs and nothing else: the build step make run would take (read from
# make -n, so nothing is built or started here) asks for targets, and everything those targets
# need, as the build tool lists it from scratch, is the program, the sample-picture writer and
# their libraries: no test, benchmark or fuzz target.
set -euo pipefail
source_dir=${LUMIVAR_SOURCE_DIR:?}
build=${LUMIVAR_BUILD_DIR:?}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

plan=$(make -s -n -C "$source_dir" run JOBS=1)
build_line=$(grep -E '^cmake --build' <<<"$plan" || true)
[[ -n $build_line ]] || fail "make run builds nothing: $plan"
targets=$(sed -n 's/.*--target //p' <<<"$build_line")
[[ -n $targets ]] || fail "make run builds every target: $build_line"

if [[ -n $targets ]]; then
  # shellcheck disable=SC2086
  commands=$(ninja -C "$build" -t commands $targets)
  for wanted in lumivar lumivar-sample-pictures; do
    grep -qE -- "-o $wanted( |$)" <<<"$commands" || fail "make run does not build $wanted"
  done
  unwanted=$(grep -E '(tests|bench|fuzz)/|gtest|gmock|benchmark' <<<"$commands" | head -3 || true)
  [[ -z $unwanted ]] || fail "make run builds more than it runs: $unwanted"
fi
# What it then runs is what it built.
grep -q 'make-sample-pictures build/lumivar-pictures' <<<"$plan" || fail "no sample pictures: $plan"
grep -q '\.\./lumivar$' <<<"$plan" || fail "the program is not started: $plan"

if ((failures > 0)); then exit 1; fi
echo "make run builds $(wc -w <<<"$targets") targets"

#!/usr/bin/env bash
# Checks brakmoor's command line: --help lists the subcommands, unknown options and bad values are
# clear errors with exit code 2, and the game runs headless from its menu and from its lobby.
set -u
bin="$1"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out="$("$bin" --help 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "--help exit code $rc"
grep -q "play" <<<"$out" || fail "--help does not list play"

expect_usage_error() {
  local out rc
  out="$("$bin" "$@" 2>&1)"; rc=$?
  [ $rc -eq 2 ] || fail "'$*' exit code $rc, wanted 2"
  [ -n "$out" ] || fail "'$*' printed no error"
}
expect_usage_error
expect_usage_error --bogus
expect_usage_error play --bogus
expect_usage_error play --frames -3
expect_usage_error play --frames many
expect_usage_error play --dt 5
expect_usage_error fly
expect_usage_error match --mode CTF
expect_usage_error match --bots many

out="$("$bin" match --list-maps 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "match --list-maps exit code $rc"
[ "$(grep -c . <<<"$out")" -ge 2 ] || fail "match --list-maps lists fewer than two maps: $out"

out="$("$bin" play --headless --frames 300 --profile "$profile" 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "headless game exit code $rc: $out"
grep -q "running the main menu" <<<"$out" || fail "the main menu did not start: $out"
grep -q "stopped after 300 frames" <<<"$out" || fail "the game did not run its frames: $out"
out="$("$bin" play --headless --lobby --frames 120 --realtime --profile "$profile" 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "headless lobby exit code $rc: $out"
grep -q "running the lobby" <<<"$out" || fail "the lobby did not start: $out"
expect_usage_error play --lobby --server
echo "ok"

#!/usr/bin/env bash
# Checks brakmoor's command line: --help lists the subcommands, unknown options and bad values are
# clear errors with exit code 2, the game runs headless from its menu and from its lobby, and bot
# matches (brakmoor match, and brakmoor play with no display) clean up after themselves.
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

# A bot match leaves nothing in the temporary directory.
tmp="$profile/tmp"; mkdir -p "$tmp"
out="$(TMPDIR="$tmp" "$bin" match --bots 2 --round-duration 5 --rounds 1 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "match exit code $rc: $out"
grep -q '"completed": true' <<<"$out" || fail "the match did not complete: $out"
[ -z "$(ls -A "$tmp")" ] || fail "match left files in the temporary directory: $(ls -A "$tmp")"
# The same at CPU speed, on the in-memory network.
out="$(TMPDIR="$tmp" "$bin" match --speed max --bots 4 --round-duration 30 --rounds 1 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "match --speed max exit code $rc: $out"
grep -q '"completed": true' <<<"$out" || fail "the match at CPU speed did not complete: $out"
[ -z "$(ls -A "$tmp")" ] || fail "match --speed max left files in the temporary directory: $(ls -A "$tmp")"

# With no display the game says so and plays a bot match whose feed, clock and scores print as
# plain lines; Ctrl-C ends it with the score table, and it too leaves nothing behind.
log="$profile/headless.txt"
env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$tmp" "$bin" play --profile "$profile" > "$log" 2>&1 &
pid=$!
# (A feed line travels through the room server first, so it may follow the first clock line.)
for _ in $(seq 1 300); do grep -q "^round 1/1" "$log" && grep -q "^  Bot1 connected" "$log" && break; sleep 0.1; done
kill -INT $pid; wait $pid; rc=$?
out="$(cat "$log")"
[ $rc -eq 130 ] || fail "interrupted headless match exit code $rc: $out"
grep -q "no display" <<<"$out" || fail "the game did not say there is no display: $out"
grep -q "^round 1/1  01:[0-9][0-9]  Team Blue [0-9]* : [0-9]* Team Red" <<<"$out" || fail "no clock and score line: $out"
grep -q "^  Bot1 connected" <<<"$out" || fail "no kill feed lines: $out"
grep -q "^Player  *Team  *Kills  Deaths" <<<"$out" || fail "no score table: $out"
[ "$(grep -c "^Bot[0-9]  " <<<"$out")" -eq 6 ] || fail "the score table lacks players: $out"
grep -q $'\r' <<<"$out" && fail "terminal control characters in plain output: $out"
[ -z "$(ls -A "$tmp")" ] || fail "the headless match left files in the temporary directory: $(ls -A "$tmp")"
echo "ok"

#!/usr/bin/env bash
# Checks brakmoor-load's command line: bad send phases, payloads and metrics pages are errors with
# exit code 2, and a short run on an embedded server reports the figures beside the end-to-end
# ones (the server's relay histogram, the tool's own CPU use) with the phase and payload asked for.
set -u
bin="$1"
fail() { echo "FAIL: $*"; exit 1; }

for bad in "--phase sideways" "--payload-bytes -1" "--payload-bytes 5000" "--metrics-url ftp://host/metrics"; do
  # shellcheck disable=SC2086
  out="$("$bin" --embedded $bad 2>&1)"; rc=$?
  [ $rc -eq 2 ] || fail "'$bad' exit code $rc, wanted 2: $out"
done

out="$("$bin" --embedded --rooms 2 --players 4 --rate 20 --warmup 0.5 --seconds 1 --threads 2 --payload-bytes 100 --report json 2>/dev/null)"; rc=$?
[ $rc -eq 0 ] || fail "load run exit code $rc: $out"
python3 - "$out" <<'PY' || fail "load report: $out"
import json, sys
j = json.loads(sys.argv[1])
assert j["phase"] == "spread" and j["payload_bytes"] == 100, j
assert j["errors"] == 0 and j["deliveries_per_s"] > 0, j
assert j["bytes_down_per_client_s"] > 100 * 3 * 20 * 0.5, "the payload travels with every update"
for key in ("server_relay_p99_ms", "load_cpu_cores", "load_busiest_thread", "late_send_fraction"):
    assert key in j, key
PY
echo "load command line OK"

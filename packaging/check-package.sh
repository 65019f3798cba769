#!/usr/bin/env bash
# Checks a built Brakmoor .deb as a packager and an operator would: lintian reports no errors,
# the unit passes systemd-analyze verify, and the package's own files, unpacked into a temporary
# root, run `brakmoor --help` and start brakmoor-server from the shipped configuration (healthy,
# ready, and stopping cleanly on SIGTERM).
#
#   packaging/check-package.sh build/release/package/brakmoor_VERSION_ARCH.deb
set -euo pipefail
deb="$1"
fail() { echo "package check FAILED: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"

root="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT

echo "lintian $deb"
lintian --fail-on error "$deb" || fail "lintian reports errors"

dpkg-deb -x "$deb" "$root"
for f in usr/bin/brakmoor usr/bin/brakmoor-server usr/bin/brakmoor-load etc/brakmoor/server.toml \
         usr/share/applications/brakmoor.desktop usr/share/icons/hicolor/scalable/apps/brakmoor.svg \
         usr/share/man/man6/brakmoor.6.gz usr/share/man/man1/brakmoor-server.1.gz usr/share/brakmoor/assets/models; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
unit="$(find "$root" -name brakmoor-server.service | head -n1)"
[ -n "$unit" ] || fail "the package lacks the systemd unit"
dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "no shared-library dependencies: $(dpkg-deb -f "$deb" Depends)"

# The unit as shipped, checked in a root that holds the package's files beside this machine's
# systemd targets and kill(1), as a system with the package installed would.
vroot="$root/verify-root"
mkdir -p "$vroot/bin" "$vroot/lib/systemd/system"
cp -a "$root/usr" "$root/etc" "$vroot/"
cp -a "$unit" "$vroot/lib/systemd/system/"
cp -a /lib/systemd/system/*.target "$vroot/lib/systemd/system/"
cp /bin/kill "$vroot/bin/kill"
verify="$(SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no --root="$vroot" /lib/systemd/system/brakmoor-server.service 2>&1)" ||
  fail "systemd-analyze verify rejects the unit: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify complains about the unit: $verify"

help="$("$root/usr/bin/brakmoor" --help)" || fail "brakmoor --help failed"
grep -q "play" <<<"$help" || fail "brakmoor --help does not list play"

# The server from the shipped configuration; flags move it to free ports.
metrics="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
log="$root/server.log"
"$root/usr/bin/brakmoor-server" --config "$root/etc/brakmoor/server.toml" --port 0 --metrics-port "$metrics" > "$log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  curl -fsS "http://127.0.0.1:$metrics/readyz" > /dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || fail "brakmoor-server stopped: $(cat "$log")"
  sleep 0.1
done
curl -fsS "http://127.0.0.1:$metrics/healthz" > /dev/null || fail "/healthz is not healthy: $(cat "$log")"
body="$(curl -fsS "http://127.0.0.1:$metrics/metrics")" || fail "no metrics"
grep -q "^brakmoor_" <<<"$body" || fail "the metrics hold no brakmoor counters"
grep -q "listening on udp" "$log" || fail "brakmoor-server did not say where it listens: $(cat "$log")"
kill -TERM "$pid"
rc=0; wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "brakmoor-server exit code $rc on SIGTERM: $(cat "$log")"
echo "package check passed: $deb"

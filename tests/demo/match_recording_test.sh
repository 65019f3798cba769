#!/bin/sh
# A bot match at CPU speed recorded into demo files: the files read back to the match's own
# report (kill feed, kills and deaths, team scores, rounds), they replay through the game to the
# same kill feed, scores and final positions, and a damaged copy is read (and replayed) up to its
# damage with a reason and exit code 1.
set -eu
brakmoor="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/demos"
"$brakmoor" match --bots 4 --mode TDM --round-duration 12 --rounds 2 --seed 7 --speed max --threads 1 \
  --record "$dir/demos" --report json > "$dir/report.json"
ls "$dir/demos" | grep -q 'r2-p1.bmdemo' || { echo "no file of the second round:"; ls "$dir/demos"; exit 1; }
"$brakmoor" demo info --json "$dir"/demos/*.bmdemo > "$dir/info.json"
python3 - "$dir/report.json" "$dir/info.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
info = json.load(open(sys.argv[2]))
def fail(what, a, b):
    print(what, "differs:\n report:", a, "\n demo:  ", b)
    sys.exit(1)
if info["map"] != report["map"]: fail("map", report["map"], info["map"])
if info["mode"] != report["mode"]: fail("mode", report["mode"], info["mode"])
# The report merges what every bot's screen showed, so a line shown again in the next round can
# be placed beside its first showing; the recording has the server's order. Same lines, as often.
if sorted(info["kill_feed"]) != sorted(report["kill_feed"]): fail("kill feed", report["kill_feed"], info["kill_feed"])
if not report["kill_feed"]: fail("kill feed (empty match)", report["kill_feed"], info["kill_feed"])
players = lambda ps: sorted((p["name"], p["team"], p["kills"], p["deaths"]) for p in ps)
if players(info["players"]) != players(report["players"]): fail("players", players(report["players"]), players(info["players"]))
if info["team_scores"] != report["team_scores"]: fail("team scores", report["team_scores"], info["team_scores"])
if info["rounds"] != report["rounds_played"]: fail("rounds", report["rounds_played"], info["rounds"])
if info["gaps"]: fail("gaps", [], info["gaps"])
PY
"$brakmoor" demo replay --speed 4 --report json "$dir"/demos/*.bmdemo > "$dir/replay.json"
python3 - "$dir/report.json" "$dir/replay.json" <<'PY'
import json, math, sys
report = json.load(open(sys.argv[1]))
replay = json.load(open(sys.argv[2]))
def fail(what, a, b):
    print(what, "differs:\n match: ", a, "\n replay:", b)
    sys.exit(1)
if sorted(replay["kill_feed"]) != sorted(report["kill_feed"]): fail("kill feed", report["kill_feed"], replay["kill_feed"])
players = lambda ps: sorted((p["name"], p["team"], p["kills"], p["deaths"]) for p in ps)
if players(replay["players"]) != players(report["players"]): fail("players", players(report["players"]), players(replay["players"]))
if replay["team_scores"] != report["team_scores"]: fail("team scores", report["team_scores"], replay["team_scores"])
# Where each character stood at the end: the replay shows the last state its player sent, which
# is at most one send interval (a stride or so) behind where the bot stood as the match ended.
live = {p["name"]: p["position"] for p in report["players"]}
for p in replay["players"]:
    a, b = live[p["name"]], p["position"]
    if (a is None) != (b is None) or (a is not None and math.dist(a, b) > 1.5):
        fail("final position of " + p["name"], a, b)
if not any(p["position"] for p in replay["players"]): fail("final positions (no character at the end)", live, None)
PY
"$brakmoor" demo info "$dir"/demos/*r1-p1.bmdemo | grep -q "^kills: "
# A copy cut in the middle: read up to the cut, said on stderr, exit 1.
first=$(ls "$dir"/demos/*r1-p1.bmdemo)
size=$(stat -c %s "$first")
head -c $((size / 2)) "$first" > "$dir/cut.bmdemo"
set +e
"$brakmoor" demo info "$dir/cut.bmdemo" > "$dir/cut.out" 2> "$dir/cut.err"
code=$?
set -e
[ "$code" = 1 ] || { echo "a cut file exits $code"; cat "$dir/cut.err"; exit 1; }
grep -q "truncated" "$dir/cut.err" || { echo "no reason for the cut:"; cat "$dir/cut.err"; exit 1; }
# It replays up to the cut, with the same reason and exit code.
set +e
"$brakmoor" demo replay --report json "$dir/cut.bmdemo" > "$dir/cut-replay.json" 2> "$dir/cut-replay.err"
code=$?
set -e
[ "$code" = 1 ] || { echo "a cut file replays with exit $code"; cat "$dir/cut-replay.err"; exit 1; }
grep -q "truncated" "$dir/cut-replay.err" || { echo "no reason for the cut replay:"; cat "$dir/cut-replay.err"; exit 1; }
python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); assert j["players"], j' "$dir/cut-replay.json"
# Not a demo at all: refused with exit 2.
echo "hello" > "$dir/not.bmdemo"
set +e
"$brakmoor" demo info "$dir/not.bmdemo" 2> "$dir/not.err"
code=$?
set -e
[ "$code" = 2 ] || { echo "a non-demo exits $code"; exit 1; }
grep -q "not a Brakmoor demo" "$dir/not.err"
echo "ok"

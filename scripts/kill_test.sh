#!/bin/bash
# Kill test of the recovery file: runs the real program on a running service
# under its own X server, steps the live view with Page Down / Page Up (and
# now and then saves with Ctrl+S), kills it with SIGKILL at a random moment,
# starts it again and checks that
#   - it shows the same service (the same entries in the same order),
#   - the live view shows the step that was live at the kill or the one
#     before it (the last key may not have been handled yet),
#   - the service file saved with Ctrl+S is always whole,
#   - DB.db loses nothing (the same rows, all readable, SQLite's check ok).
# Not part of the unit tests: it takes minutes.
#
#   scripts/kill_test.sh [BUILD_DIR] [ROUNDS]      (defaults: build, 50)
# Needs Xvfb, xdotool, sqlite3 and python3. Prints one line per round and a
# summary; exit status 1 when any round failed.
set -u
BUILD=$(realpath "${1:-build}")
ROUNDS=${2:-50}
WORK=$(mktemp -d /tmp/halvyn-kill-XXXXXX)
DISPLAY_NUMBER=${KILL_TEST_DISPLAY:-137}
TOOL="$BUILD/halvyn-tool"

cleanup() {
  [ -n "${APP:-}" ] && kill -9 "$APP" 2>/dev/null
  [ -n "${XVFB:-}" ] && kill "$XVFB" 2>/dev/null
}
trap cleanup EXIT

cd "$WORK" || exit 1
# The recent files of these runs stay out of the operator's settings.
export XDG_CONFIG_HOME="$WORK/config"
mapfile -t GUIDS < <("$BUILD/tests/kill_fixture" .)
[ "${#GUIDS[@]}" -eq 4 ] || { echo "fixture failed"; exit 1; }
# The steps of each song as the live view walks them (title and end included).
for g in "${GUIDS[@]}"; do "$TOOL" steps DB.db "$g" --all > "steps-$g.txt"; done

start_x() {
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 >/dev/null 2>&1 &
  XVFB=$!
  sleep 1
}
start_x
export DISPLAY=":$DISPLAY_NUMBER"
x_restarts=0

# The live state and the entries the program shows, from the recovery file it
# writes at once after its start.
live_state() { python3 -c 'import json,sys; d=json.load(open("DB.recovery.json")); l=d.get("live"); print((l["guid"]+" "+l["state"]) if l else "none")'; }
entries() { python3 -c 'import json; d=json.load(open("DB.recovery.json")); print(" ".join(e["guid"] for e in d["service"]["entries"]))'; }
index_of() { grep -nxF "$2" "steps-$1.txt" | head -1 | cut -d: -f1; }

EXPECTED_ENTRIES="${GUIDS[*]}"
expected=""   # "guid state" live at the kill
before=""     # the one before it
failures=0
kills=0
saves=0
start_ms=$(date +%s%3N)
for round in $(seq 1 "$ROUNDS"); do
  # An X server that went away (a shared machine) is not the program's fault.
  if ! kill -0 "$XVFB" 2>/dev/null; then
    echo "round $round: the X server had gone; started again"
    x_restarts=$((x_restarts + 1))
    start_x
  fi
  inode=$(stat -c %i DB.recovery.json 2>/dev/null)
  "$BUILD/halvyn" >/dev/null 2>"app-$round.log" &
  APP=$!
  win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --name " – Halvyn$" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  # The program rewrites the recovery file (a new inode: write, then rename)
  # right after restoring, before its title shows the service.
  sleep 0.6
  if [ -z "$win" ] && grep -q "could not connect to display" "app-$round.log"; then
    # The shared X server refused the connection: the environment, not the
    # program; the round is repeated once.
    wait $APP 2>/dev/null
    echo "round $round: the X server refused the connection; trying again"
    x_restarts=$((x_restarts + 1))
    "$BUILD/halvyn" >/dev/null 2>"app-$round.log" &
    APP=$!
    for _ in $(seq 1 100); do
      win=$(xdotool search --name " – Halvyn$" 2>/dev/null | head -1)
      [ -n "$win" ] && break
      sleep 0.1
    done
    sleep 0.6
  fi
  if [ -z "$win" ]; then
    kill -9 $APP 2>/dev/null; wait $APP 2>/dev/null
    echo "round $round: no window; the program said: $(tail -3 "app-$round.log" | tr '\n' ' ')"
    failures=$((failures + 1)); continue
  fi
  # The first start stores the default design; from then on nothing changes.
  [ "$round" -eq 1 ] && "$TOOL" search DB.db --filter "(Active=1)" > rows-before.txt
  shown=$(live_state)
  shown_entries=$(entries)
  verdict="ok"
  if [ "$(stat -c %i DB.recovery.json 2>/dev/null)" = "$inode" ]; then
    verdict="RECOVERY FILE NOT REWRITTEN"
  elif [ "$shown_entries" != "$EXPECTED_ENTRIES" ]; then
    verdict="WRONG SERVICE ($shown_entries)"
  elif [ -n "$expected" ] && [ "$shown" != "$expected" ] && [ "$shown" != "$before" ]; then
    verdict="WRONG STEP (shown $shown, live at the kill $expected, before $before)"
  fi
  if [ -f Sonntag.gdablauf ] && ! "$TOOL" service Sonntag.gdablauf >/dev/null 2>svc.err; then
    verdict="$verdict; SERVICE FILE BROKEN: $(cat svc.err)"
  fi
  [ "$verdict" = "ok" ] || failures=$((failures + 1))
  [ "$verdict" = "ok" ] && rm -f "app-$round.log"

  # Step from what is shown: a model of the live view over the song's steps.
  guid=${shown%% *}
  state=${shown#* }
  n=$(wc -l < "steps-$guid.txt")
  i=$(index_of "$guid" "$state")
  [ -z "$i" ] && i=1
  xdotool windowfocus --sync "$win" 2>/dev/null
  keys=$((RANDOM % 8 + 1))
  prev_i=$i
  for _ in $(seq 1 $keys); do
    prev_i=$i
    # Mostly onwards, but back from the end step, so the live step keeps changing.
    if { [ "$i" -lt "$n" ] && [ $((RANDOM % 10)) -lt 7 ]; } || [ "$i" -le 1 ]; then
      xdotool key --clearmodifiers Next; [ "$i" -lt "$n" ] && i=$((i + 1))
    else
      xdotool key --clearmodifiers Prior; [ "$i" -gt 1 ] && i=$((i - 1))
    fi
    if [ $((RANDOM % 6)) -eq 0 ]; then
      xdotool key --clearmodifiers ctrl+s; saves=$((saves + 1))
    fi
    sleep "0.$(printf '%03d' $((RANDOM % 250 + 40)))"
  done
  # The kill comes at a random moment after the last key (possibly before it was handled).
  sleep "0.$(printf '%03d' $((RANDOM % 120)))"
  kill -9 $APP
  wait $APP 2>/dev/null
  kills=$((kills + 1))
  expected="$guid $(sed -n "${i}p" "steps-$guid.txt")"
  before="$guid $(sed -n "${prev_i}p" "steps-$guid.txt")"
  echo "round $round: restart showed '$shown': $verdict; $keys keys, killed at '$expected'"
done

# The last restart's check.
"$BUILD/halvyn" >/dev/null 2>&1 &
APP=$!
sleep 3
shown=$(live_state)
if [ "$shown" != "$expected" ] && [ "$shown" != "$before" ]; then
  echo "final restart: WRONG STEP (shown $shown, expected $expected)"; failures=$((failures + 1))
fi
kill -9 $APP; wait $APP 2>/dev/null; APP=""

"$TOOL" search DB.db --filter "(Active=1)" > rows-after.txt
if ! cmp -s rows-before.txt rows-after.txt; then echo "DB.db: ROWS CHANGED"; diff rows-before.txt rows-after.txt; failures=$((failures + 1)); fi
if ! "$TOOL" check DB.db > check.txt; then echo "DB.db: UNREADABLE ROWS"; cat check.txt; failures=$((failures + 1)); fi
integrity=$(sqlite3 DB.db "PRAGMA integrity_check;")
[ "$integrity" = "ok" ] || { echo "DB.db: integrity_check: $integrity"; failures=$((failures + 1)); }
"$TOOL" service Sonntag.gdablauf --check > service-check.txt || { echo "Sonntag.gdablauf broken"; failures=$((failures + 1)); }

elapsed=$(( ($(date +%s%3N) - start_ms) / 1000 ))
echo "kills: $kills, Ctrl+S sent: $saves, failed rounds: $failures, X server restarts or refusals: $x_restarts, seconds: $elapsed, folder: $WORK"
[ "$failures" -eq 0 ]

#!/bin/bash
# Kills the program's library side with SIGKILL at random moments, during the
# first start and during saves, and checks the file after every kill against a
# copy taken before it. Not part of the test run; run by hand:
#
#   tests/soak/kill_test.sh BUILD_DIR [KILLS]
#
# KILLS (default 100) kills of each kind. Prints the figures and exits non-zero
# when any check failed.
#
# After a kill during the first start the file holds either no default design
# or all of it (design, gradient, three font styles), and the next start finds
# exactly one complete default design. After a kill during saves: the file is
# intact, every GUID has one row, every row that no save of that run touched is
# byte for byte what the copy held, every save reported done is in the file,
# only the save in flight may be either old or new, and a design stored with
# its gradient and font style is there with both or not at all.
set -u
BUILD=${1:?build folder}
KILLS=${2:-100}
TARGET=$(readlink -f "$BUILD")/tests/halvyn_kill_target
[ -x "$TARGET" ] || { echo "no $TARGET"; exit 2; }
WORK=$(mktemp -d /tmp/halvyn-kill-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }

# A random delay in microseconds, uniform in [0, $1). Bash only: starting an
# interpreter here would take longer than a whole first start.
random_us() { echo $(((RANDOM * 32768 + RANDOM) % $1)); }

# Runs the target in folder $1 with mode $2, kills it after $3 microseconds;
# prints whether it had finished on its own.
run_and_kill() {
  (cd "$1" && exec "$TARGET" "$2" >run.log 2>run.err) &
  local pid=$!
  sleep "$(printf '%d.%06d' $(($3 / 1000000)) $(($3 % 1000000)))"
  if kill -KILL "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null
    echo killed
  else
    wait "$pid" 2>/dev/null
    echo finished
  fi
}

# ---- First start ----
# The time a whole first start takes, so that kills fall all over it.
mkdir -p "$WORK/measure"
START_US=0
for i in 1 2 3; do
  rm -f "$WORK/measure/DB.db"
  t0=$(date +%s%N)
  (cd "$WORK/measure" && "$TARGET" firststart >/dev/null 2>&1)
  t1=$(date +%s%N)
  START_US=$((START_US + (t1 - t0) / 1000))
done
START_US=$((START_US / 3))
echo "first start takes about $((START_US / 1000)) ms"

FS_KILLED=0 FS_EMPTY=0 FS_NOFILE=0 FS_COMPLETE=0 FS_INFLIGHT=0
for ((n = 1; n <= KILLS; n++)); do
  dir="$WORK/first$n"
  mkdir -p "$dir"
  state=$(run_and_kill "$dir" firststart "$(random_us $((START_US * 12 / 10)))")
  [ "$state" = killed ] && FS_KILLED=$((FS_KILLED + 1))
  [ -f "$dir/DB.db-journal" ] && FS_INFLIGHT=$((FS_INFLIGHT + 1))
  if [ ! -f "$dir/DB.db" ]; then
    FS_NOFILE=$((FS_NOFILE + 1))
  else
    # What the kill left, read after SQLite has rolled back a hot journal.
    rows=$(python3 - "$dir/DB.db" <<'EOF'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
ok = c.execute("PRAGMA integrity_check").fetchone()[0]
tables = {r[0] for r in c.execute("SELECT name FROM sqlite_master WHERE type='table'")}
if "Items" not in tables:
    print(ok, "none", 0); sys.exit()
kinds = sorted(r[0] for r in c.execute("SELECT Kind FROM Items"))
print(ok, ",".join(kinds) or "empty", len(kinds))
EOF
)
    read -r ok kinds count <<<"$rows"
    [ "$ok" = ok ] || fail "first start $n: integrity $ok"
    case "$kinds" in
      none | empty) FS_EMPTY=$((FS_EMPTY + 1)) ;;
      TFont,TFont,TFont,TGradient,TTheme) FS_COMPLETE=$((FS_COMPLETE + 1)) ;;
      *) fail "first start $n: a partial default design: $kinds" ;;
    esac
  fi
  # The next start finds one complete default design.
  verdict=$(cd "$dir" && "$TARGET" verify 2>/dev/null)
  set -- $verdict
  [ "${4:-}" = 4 ] && [ "${6:-}" = 1 ] && [ "${8:-}" = 1 ] || fail "first start $n: next start says: $verdict"
  rm -rf "$dir"
done
echo "first start: $KILLS runs, $FS_KILLED killed before their end, $FS_INFLIGHT of them with a" \
  "transaction in flight (journal left); left no file $FS_NOFILE, no design rows $FS_EMPTY," \
  "the complete default design $FS_COMPLETE; partial 0 unless reported above"

# ---- Saves ----
lib="$WORK/library"
mkdir -p "$lib"
(cd "$lib" && "$TARGET" firststart >/dev/null 2>&1)
SV_KILLED=0 SV_SAVES=0 SV_INFLIGHT=0 SV_BATCHES=0
for ((n = 1; n <= KILLS; n++)); do
  cp "$lib/DB.db" "$WORK/before.db"
  state=$(run_and_kill "$lib" saves "$(random_us 1500000)")
  [ "$state" = killed ] && SV_KILLED=$((SV_KILLED + 1))
  [ -f "$lib/DB.db-journal" ] && SV_INFLIGHT=$((SV_INFLIGHT + 1))
  result=$(python3 - "$WORK/before.db" "$lib/DB.db" "$lib/run.log" <<'EOF'
import sqlite3, sys
before_path, after_path, log_path = sys.argv[1:]
problems = []
after = sqlite3.connect(after_path)  # rolls a hot journal back
ok = after.execute("PRAGMA integrity_check").fetchone()[0]
if ok != "ok":
    problems.append("integrity " + ok)
cols = "GUID, Name, Active, Updated, Kind, Tags, Data, Binary"
def rows(c):
    table = {}
    for r in c.execute("SELECT " + cols + " FROM Items"):
        table.setdefault(r[0], []).append(r)
    return table
old = rows(sqlite3.connect(before_path))
new = rows(after)
for guid, rs in new.items():
    if len(rs) != 1:
        problems.append("%d rows for %d" % (len(rs), guid))
# What the run began and finished, in order.
touched, begun, done, batches = set(), {}, {}, []
last = None
for line in open(log_path, errors="replace"):
    parts = line.split()
    if not parts or not line.endswith("\n"):
        continue
    if parts[0] == "begin":
        guid = int(parts[1]); name = line.split(" ", 2)[2].rstrip("\n")
        touched.add(guid); begun.setdefault(guid, []).append(name); last = ("song", guid, name)
    elif parts[0] == "ok" and last and last[0] == "song":
        done[last[1]] = last[2]; last = None
    elif parts[0] == "batch":
        guids = [int(p) for p in parts[1:4]]
        touched.update(guids); last = ("batch", guids); batches.append([guids, None])
    elif parts[0] == "batch-ok" and last and last[0] == "batch":
        batches[-1][1] = True; last = None
    elif parts[0] in ("fail", "batch-fail"):
        last = None
for guid, rs in old.items():
    if guid not in new:
        problems.append("row %d lost" % guid)
    elif guid not in touched and new[guid][0] != rs[0]:
        problems.append("row %d changed without a save" % guid)
for guid, name in done.items():
    if guid not in new:
        problems.append("saved song %d missing" % guid)
    elif new[guid][0][1] != name and not (last and last[0] == "song" and last[1] == guid):
        problems.append("saved song %d holds %r, not %r" % (guid, new[guid][0][1], name))
if last and last[0] == "song":
    guid, name = last[1], last[2]
    have = new.get(guid, [[None, None]])[0][1]
    if guid in done:
        allowed = {name, done[guid]}
    elif guid in old:
        allowed = {name, old[guid][0][1]}
    else:
        allowed = {name, None}
    if have not in allowed:
        problems.append("song in flight %d holds %r" % (guid, have))
for guids, finished in batches:
    present = [g in new for g in guids]
    if finished and not all(present):
        problems.append("stored design %d incomplete" % guids[0])
    if not finished and any(present) and not all(present):
        problems.append("design in flight %d stored in part" % guids[0])
saves = len(done) + sum(1 for b in batches if b[1])
print(len(problems), saves, sum(1 for b in batches if b[1]))
for p in problems[:10]:
    print(p)
EOF
)
  read -r count saves batchesdone <<<"$(head -1 <<<"$result")"
  SV_SAVES=$((SV_SAVES + saves))
  SV_BATCHES=$((SV_BATCHES + batchesdone))
  if [ "$count" != 0 ]; then
    fail "saves run $n:"
    tail -n +2 <<<"$result"
  fi
done
echo "saves: $KILLS runs, $SV_KILLED killed while saving, $SV_INFLIGHT with a transaction in flight" \
  "(hot journal), $SV_SAVES saves reported done ($SV_BATCHES of them design + gradient + font together)," \
  "$(python3 -c "import sqlite3; print(sqlite3.connect('$lib/DB.db').execute('SELECT count(*) FROM Items').fetchone()[0])") rows at the end"
echo "failed checks: $FAILURES"
[ "$FAILURES" = 0 ]

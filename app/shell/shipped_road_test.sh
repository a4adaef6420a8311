#!/usr/bin/env bash
# The operator's first job on the program as shipped: the optimised Corvane that
# scripts/run builds, on a fresh program folder laid as scripts/run lays it, on the real
# clock, under a virtual X display, driven by X key and mouse events as an operator
# drives it. Start it without a file, answer Yes to homing, wait until the axes are
# homed, open a small Gerber board through the application menu's Ctrl+O and its file
# dialog, start (F1, the Start button's key) and wait until the job is finished; then
# mirror the job from the canvas menu, take the mirror back with Ctrl+Z and cut again:
# the second cut marks exactly what the first did. Check the cut record, the
# production record and the processed-panel count, and keep a screenshot of the
# finished window.
#
#   shipped_road_test.sh <Corvane binary> <output folder>
#
# Everything is bounded: each wait has its own limit, and the whole run stays within
# a few minutes.
set -euo pipefail

if [ "${1:-}" = "--on-display" ]; then
  shift
  binary=$1 out=$2 home=$3 board=$4
  log() { echo "shipped road: $*"; }
  fail() {
    echo "shipped road: FAILED: $*" >&2
    import -window root "$out/failed.png" 2>/dev/null || true
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    exit 1
  }
  # The day's operator log (GBK on disk) as UTF-8 text.
  day_log() { cat "$home"/Log/*.txt 2>/dev/null | iconv -f GBK -t UTF-8 -c; }
  # Waits until the operator log holds the text; false after the limit (seconds).
  wait_log() {
    local text=$1 limit=$2 i
    for ((i = 0; i < limit * 4; i++)); do
      day_log | grep -qF -- "$text" && return 0
      kill -0 "$pid" 2>/dev/null || fail "Corvane ended while waiting for \"$text\""
      sleep 0.25
    done
    return 1
  }
  # Corvane's visible top-level windows, largest (the main window) first.
  windows() {
    local id geometry WIDTH HEIGHT
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      # A window may go between the search and the question.
      geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
      WIDTH=0 HEIGHT=0
      eval "$geometry"
      [ "$WIDTH" -gt 1 ] && [ "$HEIGHT" -gt 1 ] && echo "$((WIDTH * HEIGHT)) $id"
    done | sort -rn | awk '{print $2}'
  }
  main_window() { windows | head -n 1; }
  # A box over the main window: any other visible top-level window.
  box_window() { windows | tail -n +2 | head -n 1; }
  # Presses a key in a window, as the operator does after clicking into it.
  # Fails, pressing nothing, when the window has gone meanwhile.
  press() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null || return 1
    xdotool key --clearmodifiers "$2"
  }

  # Its own single-instance lock, so a Corvane the developer runs meanwhile does not
  # turn this one away; the heap setting scripts/run starts it with.
  CORVANE_RUNTIME_DIR=$out/run CORVANE_HOME=$home CORVANE_DATA=$out/data \
    GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 "$binary" \
    >"$out/corvane.out" 2>&1 &
  pid=$!
  log "Corvane started (pid $pid) without a file"

  # The start-up asks to home the machine: Yes (the box's default button). Notices
  # that close by themselves come and go first; the question stays until answered.
  # Homing has started once the panel logs its home command ("回    零"); from then on
  # the open box is the stop-homing dialog, which is left alone.
  homing_started() { day_log | grep -qF "回    零"; }
  answered=0
  for ((i = 0; i < 120 && answered < 5; i++)); do
    kill -0 "$pid" 2>/dev/null || fail "Corvane ended during start-up"
    homing_started && break
    box=$(box_window)
    if [ -n "$box" ]; then
      sleep 2.5
      homing_started && break
      if xdotool getwindowgeometry "$box" >/dev/null 2>&1 && [ "$(box_window)" = "$box" ]; then
        log "answering Yes to the box that waits (the homing question)"
        # A notice that closed by itself just now needs no answer.
        press "$box" Return || { log "the box closed before it was answered"; continue; }
        answered=$((answered + 1))
        sleep 1
        continue
      fi
    fi
    sleep 0.5
  done
  homing_started || wait_log "回    零" 10 || fail "homing did not start: no homing question answered"
  log "homing"

  wait_log "初始回零成功完成" 120 || fail "the axes were not homed within 120 s"
  log "homed"
  # The homing notice closes by itself; the unload move follows.
  sleep 3

  start_count=$(iconv -f GBK -t UTF-8 -c "$home/PrefCtrl.ini" | tr -d '\r' | sed -n 's/^ProcessCount=//p')
  start_count=${start_count:-0}
  main=$(main_window)
  [ -n "$main" ] || fail "no main window"

  # The application menu's Ctrl+O asks for the file; the operator types its path.
  log "opening $board with Ctrl+O"
  press "$main" ctrl+o || fail "the main window could not take Ctrl+O"
  for ((i = 0; i < 40; i++)); do
    [ -n "$(box_window)" ] && break
    sleep 0.25
  done
  dialog=$(box_window)
  [ -n "$dialog" ] || fail "Ctrl+O showed no file dialog"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 5 --clearmodifiers "$board"
  xdotool key --clearmodifiers Return
  wait_log "$board" 30 || fail "the board was not opened from the file dialog"
  for ((i = 0; i < 40; i++)); do
    [ -z "$(box_window)" ] && break
    sleep 0.25
  done
  log "opened"

  # Counts the finished jobs in the day's log.
  finished_jobs() { day_log | grep -cF "切割完成" || true; }
  # Starts the job with F1 and waits until one more job has finished; questions on the
  # way (none is expected) are answered with their default button.
  cut_once() {
    local before after i box
    before=$(finished_jobs)
    main=$(main_window)
    log "pressing F1 (Start)"
    press "$main" F1 || fail "the main window could not take the key"
    for ((i = 0; i < 600; i++)); do
      after=$(finished_jobs)
      [ "$after" -gt "$before" ] && return 0
      day_log | grep -qF "切割中止" && fail "the job was aborted"
      kill -0 "$pid" 2>/dev/null || fail "Corvane ended during the job"
      box=$(box_window)
      if [ -n "$box" ]; then
        # Only a box that waits for an answer is answered; a notice closes by itself.
        sleep 2.5
        if [ "$(box_window)" = "$box" ] && [ "$(finished_jobs)" -eq "$before" ]; then
          log "a box waits during the job; answering it with its default button (box-$i.png)"
          import -window root "$out/box-$i.png" 2>/dev/null || true
          press "$box" Return || log "the box closed before it was answered"
        fi
      fi
      sleep 0.25
    done
    fail "the job did not finish within 150 s"
  }

  cut_once
  log "finished"
  sleep 2
  import -window root "$out/finished.png"
  first_marks=$(wc -l <"$home/SimMachineMarks.txt" 2>/dev/null || echo 0)
  [ "$first_marks" -gt 0 ] || fail "the simulated machine marked nothing"
  log "$first_marks vectors marked"

  # Mirror from the canvas menu (its X mirror item's key), then Ctrl+Z takes it back.
  main=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" $((WIDTH / 3)) $((HEIGHT / 2)) click 3
  sleep 1
  xdotool key --clearmodifiers x
  wait_log "数据X方向镜像" 10 || fail "the canvas menu did not mirror the job"
  sleep 1
  import -window root "$out/mirrored.png" 2>/dev/null || true
  press "$main" ctrl+z || fail "the main window could not take Ctrl+Z"
  sleep 1
  import -window root "$out/undone.png" 2>/dev/null || true
  log "mirrored and undone"

  cut_once
  log "cut again"
  sleep 2
  total_marks=$(wc -l <"$home/SimMachineMarks.txt")
  # The job after mirror and undo is the job before: the second cut marks the same
  # vectors (head, layer, ends) as the first.
  head -n "$first_marks" "$home/SimMachineMarks.txt" | cut -d' ' -f1-6 >"$out/first-cut.txt"
  tail -n +"$((first_marks + 1))" "$home/SimMachineMarks.txt" | cut -d' ' -f1-6 >"$out/second-cut.txt"
  [ "$((total_marks - first_marks))" -eq "$first_marks" ] ||
    fail "the second cut marked $((total_marks - first_marks)) vectors, the first $first_marks"
  cmp -s "$out/first-cut.txt" "$out/second-cut.txt" ||
    fail "the second cut marked other vectors than the first (first-cut.txt, second-cut.txt)"
  log "the second cut marked the same $first_marks vectors"

  # The program leaves as the operator leaves it: its process ends.
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""

  records=$(sqlite3 "$home/data" "SELECT COUNT(*) FROM CutRecord;")
  [ "$records" -ge 1 ] || fail "no cut record in the production database"
  log "$records cut record(s)"
  production=$(sqlite3 "$home/data" "SELECT COUNT(*) FROM CapLog WHERE Power LIKE '%30.00%';")
  [ "$production" -ge 1 ] || fail "no production record with the layers' power in the production log"
  log "$production production record(s)"
  count=$(iconv -f GBK -t UTF-8 -c "$home/PrefCtrl.ini" | tr -d '\r' | sed -n 's/^ProcessCount=//p')
  [ "${count:-0}" -eq $((start_count + 2)) ] || fail "ProcessCount went from $start_count to ${count:-none} in two jobs"
  log "ProcessCount $start_count -> $count"
  echo "1 passed, 0 failed"
  exit 0
fi

binary=${1:?usage: shipped_road_test.sh <Corvane binary> <output folder>}
out=${2:?usage: shipped_road_test.sh <Corvane binary> <output folder>}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ ! -x "$binary" ]; then
  echo "shipped road: no optimised Corvane at $binary (scripts/test builds it in build/release)" >&2
  exit 1
fi
for tool in xvfb-run xdotool import iconv sqlite3; do
  command -v "$tool" >/dev/null || { echo "shipped road: $tool is missing (scripts/deps installs it)" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/data" "$out/run"
home=$out/home
bash "$root/scripts/lay-data-root" "$home"
board=$root/testdata/camfiles/gerber/kicad_style_top.gbr
# A plain X display as a user's desktop has, without any Qt platform override.
unset QT_QPA_PLATFORM
exec timeout --kill-after=10 300 xvfb-run -a -s "-screen 0 1600x1000x24" bash "${BASH_SOURCE[0]}" --on-display "$binary" "$out" "$home" "$board"

#!/usr/bin/env bash
# The Windows window under wine, on its own X server with a window manager, driven with the
# X server's mouse and keyboard where its controls show on the screen: both conversions end
# to end, the question before an existing, different file is replaced, a save state named on
# the command line, --help and --version, the window menu's About entry and the About box,
# and Exit.
#   window_test.sh VANTRIXER_EXE CLI_EXE PROBE_EXE FIXTURES_EXE
set -euo pipefail
app=$1 cli=$2 probe=$3 fixtures=$4
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox xdotool xprop wine winepath; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A wine prefix of the test's own, so that its window and desktop process are not shared
# with the console tests running beside it; no Mono or Gecko installers are offered.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" LC_ALL=C.UTF-8

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
# The window manager, and the moment it manages the screen (it says so on the root window).
start_window_manager() {
  openbox --config-file "$here/openbox-rc.xml" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}
start_window_manager || start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
win() { wine "$@" 2>/dev/null | tr -d '\r'; }
probe() { win "$probe" "$@"; }

# Waits until a window titled $1 shows (or, with "gone", until it does not).
wait_for() {
  local title=$1 want=${2:-shown}
  for _ in $(seq 60); do
    if probe exists "$title" >/dev/null; then
      [ "$want" = shown ] && return 0
    else
      [ "$want" = gone ] && return 0
    fi
    sleep 0.5
  done
  fail "window \"$title\" not $want"
  return 1
}

# Clicks the middle of a screen rectangle "x y width height".
click_rect() {
  local x y w h
  read -r x y w h <<<"$1"
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}
click_control() { click_rect "$(probe rect "$1" "$2")"; }

# Types a name into the open file dialog's name box, which has the keyboard focus.
choose_file() {
  wait_for Open || return 1
  sleep 0.5
  xdotool key --clearmodifiers End shift+Home
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for Open gone
}

# The message box shows $1 (its caption is the window's, "Vantrixer"); OK closes it.
expect_message() {
  wait_for box:Vantrixer || return 1
  local shown
  shown=$(probe texts box:Vantrixer)
  [ "$shown" = "$1" ] || fail "message \"$shown\", expected \"$1\""
  click_control box:Vantrixer 1
  wait_for box:Vantrixer gone
}

# The question asks $1; it is answered with the key or the button $2 (Yes is control 6).
answer_question() {
  wait_for box:Vantrixer || return 1
  local shown
  shown=$(probe texts box:Vantrixer)
  [ "$shown" = "$1" ] || fail "question \"$shown\", expected \"$1\""
  case $2 in
    Yes) click_control box:Vantrixer 6 ;;
    Escape)
      # A Yes/No box has no Cancel: Esc answers nothing, and the box stays until Enter says No.
      xdotool key Escape
      sleep 1
      [ "$(probe texts box:Vantrixer)" = "$1" ] && xdotool key Return ;;
    *) xdotool key "$2" ;;
  esac
  # The next box may follow at once: the question is gone when its text is.
  for _ in $(seq 60); do
    [ "$(probe texts box:Vantrixer)" = "$1" ] || return 0
    sleep 0.5
  done
  fail "the question was not answered by $2"
}

work=$scratch/work expected=$scratch/expected
mkdir -p "$work" "$expected"
win "$fixtures" "$(winepath -w "$work")"
# Messages write names with the system's own separator, "\" on Windows.
work_shown=$(winepath -w "$work")
cp "$work/game1.sgm" "$work/game.gba" "$expected/"
# What the command line makes of the same files; the window's .sgm carries what the
# earlier .sgm held beyond the .sv0, which --base gives the command line.
(cd "$expected" && win "$cli" to-sv0 -q game1.sgm && win "$cli" to-sgm -q game.sv0 --rom game.gba \
  --base game1.sgm -o roundtrip1.sgm)

(cd "$work" && exec wine "$app" >"$scratch/trace" 2>/dev/null) &
pids+=($!)
app_pid=$!
wait_for Vantrixer

# The keyboard: the .sgm button has the focus at the start and Tab moves between the two
# conversion buttons only; Space on one opens its file dialog, and Esc there ends the command
# with nothing shown.
sleep 1
focus_after() {
  [ $# -gt 0 ] && xdotool key --clearmodifiers "$@" && sleep 0.5
  probe focus Vantrixer
}
[ "$(focus_after)" = 1000 ] || fail "the focus starts on $(focus_after), not on 1000"
[ "$(focus_after Tab)" = 1001 ] || fail "Tab from 1000 goes to $(focus_after)"
[ "$(focus_after Tab)" = 1000 ] || fail "Tab from 1001 goes to $(focus_after)"
xdotool key space
if wait_for Open; then
  xdotool key Escape
  wait_for Open gone
  sleep 1
  probe exists vantrixer >/dev/null && fail "cancelling the file dialog showed a message"
fi

# .sgm to .sv0
click_control Vantrixer 1000
choose_file game1.sgm
expect_message "Convert to Vantrix file : game.sv0 "
if [ -f "$work/game.sv0" ]; then
  (cd "$work" && win "$cli" diff -q game.sv0 "$(winepath -w "$expected/game.sv0")" >/dev/null) ||
    fail "game.sv0 differs from the command line's conversion"
else
  fail "no game.sv0 written"
fi

# .sv0 to .sgm: the save state, then the cartridge
click_control Vantrixer 1001
choose_file game.sv0
expect_message "Now, select cartridge(ROM) file "
choose_file game.gba
# game1.sgm is there already: unless the round trip gives its very bytes, the window asks.
cmp -s "$work/game1.sgm" "$expected/roundtrip1.sgm" ||
  answer_question "game1.sgm already exists in $work_shown. Replace it?" Yes
expect_message "Convert to VBA file : game1.sgm "
cmp -s "$work/game1.sgm" "$expected/roundtrip1.sgm" || fail "game1.sgm differs from the command line's conversion"

# The same .sgm once more, over a game.sv0 of the user's own: the question names the file and
# its folder; Enter (No is the default) and Esc keep it byte for byte, Yes replaces it.
printf 'the user%s own file\n' "'s" >"$work/game.sv0"
cp "$work/game.sv0" "$scratch/own.sv0"
for answer in Return Escape Yes; do
  click_control Vantrixer 1000
  choose_file game1.sgm
  answer_question "game.sv0 already exists in $work_shown. Replace it?" "$answer"
  if [ "$answer" = Yes ]; then
    expect_message "Convert to Vantrix file : game.sv0 "
    (cd "$work" && win "$cli" diff -q game.sv0 "$(winepath -w "$expected/game.sv0")" >/dev/null) ||
      fail "Yes did not write the converted game.sv0"
  else
    expect_message "game.sv0 in $work_shown was left as it was.
Nothing was written."
    cmp -s "$work/game.sv0" "$scratch/own.sv0" || fail "$answer on the question replaced game.sv0"
  fi
done

# The window menu, opened with the keyboard: its last entry, clicked with the mouse, opens
# the About box (the box's text tells it is ours); OK closes it.
xdotool key --clearmodifiers alt+space
sleep 1
if rect=$(probe menu-rect Vantrixer); then
  read -r x y w h <<<"$rect"
  xdotool mousemove --sync $((x + w / 2)) $((y + h - 10)) click 1
else
  fail "the window menu did not open"
fi
wait_for "About Vantrixer" && [ "$(probe texts "About Vantrixer")" = "Vantrixer Version 1.0" ] ||
  fail "About box text: $(probe texts "About Vantrixer")"
click_control "About Vantrixer" 1
wait_for "About Vantrixer" gone

# The system keeps the lowest four bits of a command: 16 to 31 open the box, 32 does not.
probe syscommand Vantrixer 0x1F
wait_for "About Vantrixer" && xdotool key Escape && wait_for "About Vantrixer" gone
probe syscommand Vantrixer 0x20
sleep 2
probe exists "About Vantrixer" >/dev/null && fail "command 0x20 opened the About box"

# Exit ends the program.
click_control Vantrixer 1
for _ in $(seq 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$app_pid" 2>/dev/null && fail "Exit did not end the program"
grep -q '^>> sgm file = game1.sgm' <(tr -d '\r' <"$scratch/trace") || fail "no trace line on standard output"

# A save state named on the command line, as "Open with" and a drop on the program's icon
# name it: a quoted name with spaces and letters beyond ASCII is converted at once, beside it.
odd="my sävé 1.sgm"
cp "$expected/game1.sgm" "$work/$odd"
rm -f "$work/game.sv0"
(cd "$work" && exec wine "$app" "$odd" >/dev/null 2>&1) &
pids+=($!)
app_pid=$!
wait_for Vantrixer
expect_message "Convert to Vantrix file : my sävé .sv0 "
cmp -s "$work/my sävé .sv0" "$expected/game.sv0" || fail "vantrixer.exe \"$odd\" did not write \"my sävé .sv0\""
probe syscommand Vantrixer 0xF060  # SC_CLOSE
for _ in $(seq 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$app_pid" 2>/dev/null && fail "the window named on the command line did not close"

# By its full Windows name, from elsewhere: game1.sgm gives game.sv0 beside it.
cp "$expected/game1.sgm" "$work/game1.sgm"
(cd "$scratch" && exec wine "$app" "$(winepath -w "$work")\\game1.sgm" >/dev/null 2>&1) &
pids+=($!)
app_pid=$!
wait_for Vantrixer
expect_message "Convert to Vantrix file : game.sv0 "
cmp -s "$work/game.sv0" "$expected/game.sv0" || fail "vantrixer.exe game1.sgm did not write game.sv0"
probe syscommand Vantrixer 0xF060
for _ in $(seq 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.5; done

# --help and --version: on standard output, status 0, no window.
for option in --help --version; do
  status=0
  out=$(cd "$work" && wine "$app" "$option" 2>/dev/null | tr -d '\r') || status=$?
  case $option in --help) want="Usage: vantrixer" ;; *) want="vantrixer 1.0.0" ;; esac
  [ "$status" -eq 0 ] && [ "${out#"$want"}" != "$out" ] || fail "vantrixer.exe $option: status $status, \"$out\""
  probe exists Vantrixer >/dev/null && fail "vantrixer.exe $option opened a window"
done

[ "$failures" -eq 0 ] && echo "window test passed" || { echo "$failures failures"; exit 1; }

#!/usr/bin/env bash
# The real program in a real X window: starts its own Xvfb display, starts the built binary
# with no arguments, waits for the window, checks its size and centred place, types "a1",
# presses a mouse button left of the bars, checks the bars, the read-back and the canvas's
# context menu on screen, saves a screenshot, pastes a picture through the X clipboard and
# reads it whole with Ctrl+R; pastes a photo, presses left of its bars and copies the result
# as text; types 30 characters after Ctrl+N and copies the grown canvas, which zbar reads;
# and exits by Alt+Q.
#
# Usage: real_window_check.sh TARVELON_BINARY SCREENSHOT.png [PHOTO]
# PHOTO is a photo of a label that `tarvelon read` reads (left out: no photo is pasted).
set -euo pipefail

binary=$1
screenshot=$2
photo=${3:-}
screen_w=1024 screen_h=768

work=$(mktemp -d)
xvfb_pid='' app_pid='' xclip_pid=''
cleanup() {
    for pid in $xclip_pid $app_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "real window check: $*" >&2
    [ -s "$work/app.log" ] && sed 's/^/  tarvelon: /' "$work/app.log" >&2
    exit 1
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds or the time is up.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

for tool in Xvfb xdpyinfo xdotool xwininfo import compare xclip zbarimg python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# Xvfb chooses a free display number itself and writes it to fd 3 once it accepts clients.
# On a machine shared with other displays it has been seen to name one that no client could
# then reach, and once, under load, to stop answering between a first client and the
# program; so the display must answer a client before the program starts, and a program
# that finds no display there is started again on another server, up to three times.
display_answers() { xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; }
start_display() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -dpi 96 -nolisten tcp \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 10 display_answers
}
stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

app_ended=''
find_window() {
    if ! kill -0 "$app_pid" 2>/dev/null; then
        app_ended=1
        return 0
    fi
    window=$(xdotool search --onlyvisible --name '^Tarvelon$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
for attempt in 1 2 3; do
    if start_display; then
        app_ended=''
        "$binary" >"$work/app.log" 2>&1 &
        app_pid=$!
        wait_for 30 find_window || fail "no window named Tarvelon appeared"
        [ -z "$app_ended" ] && break
        # Its own check, or Qt's, found the display gone between the check and the start.
        grep -q -e 'does not answer' -e 'could not connect to display' "$work/app.log" ||
            fail "the program ended before showing its window"
        app_pid=''
    fi
    stop "$xvfb_pid"
    xvfb_pid=''
    ((attempt < 3)) || fail "no Xvfb display answered the program: $(cat "$work/xvfb.log")"
done

info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
width=$(field Width) height=$(field Height)
left=$(field 'Absolute upper-left X') top=$(field 'Absolute upper-left Y')
[ "$width" = 420 ] && [ "$height" = 220 ] || fail "client area is ${width}x${height}, not 420x220"
# Without a window manager there is no frame, so the client area itself is centred.
[ "$left" = $(((screen_w - 420) / 2)) ] && [ "$top" = $(((screen_h - 220) / 2)) ] ||
    fail "window at $left,$top is not centred on the ${screen_w}x${screen_h} screen"

# pixel X Y: the colour of one pixel of the window as #RRGGBB.
pixel() { import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
is_black() { [ "$(pixel "$1" "$2")" = "#000000" ]; }
# The canvas's inner area starts at (10, 120): the canvas at (8, 118) and its 2-pixel border.
canvas_x=10 canvas_y=120

# A window that is mapped but not yet painted shows whatever the server holds (often black),
# so the checks of the start wait for the first paint: the canvas white where the first bar
# will go.
is_white() { [ "$(pixel "$1" "$2")" = "#FFFFFF" ]; }
wait_for 30 is_white $((canvas_x + 20)) $((canvas_y + 1)) || fail "the canvas is not blank at start"
xdotool mousemove --window "$window" 200 100
xdotool windowfocus --sync "$window"
xdotool type --delay 20 a1
wait_for 20 is_black $((canvas_x + 20)) $((canvas_y + 1)) ||
    fail "typing a1 drew no bar at column 20 of the canvas"
is_black $((canvas_x + 19)) $((canvas_y + 1)) && fail "a bar left of column 20"

# A right-button press at column 19 reads A1 into Label2, whose box lies at (156, 70).
label_dark() {
    local pixels
    pixels=$(import -window "$window" -crop 228x16+156+70 -depth 8 txt:-)
    grep -q -E '#([0-3][0-9A-F]){3}' <<<"$pixels"
}
label_light() { ! label_dark; }
wait_for 10 label_light || fail "Label2 is not empty at start"
xdotool mousemove --window "$window" $((canvas_x + 19)) $((canvas_y + 20)) click 3
wait_for 20 label_dark || fail "a press left of the bars showed nothing in Label2"

# The right button also opens the canvas's context menu, a second window of the program;
# Esc closes it.
app_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
menu_open() { [ "$(app_windows)" -ge 2 ]; }
menu_closed() { [ "$(app_windows)" = 1 ]; }
wait_for 20 menu_open || fail "a right-click on the canvas opened no context menu"
xdotool key Escape
wait_for 20 menu_closed || fail "Esc did not close the canvas's context menu"

mkdir -p "$(dirname "$screenshot")"
import -window "$window" -strip -define png:exclude-chunks=date,time "$screenshot"
# Label2 showing A1, as read by the click, to compare with what Ctrl+R shows later.
label_crop() { import -window "$window" -crop 228x16+156+70 +repage "$1"; }
label_crop "$work/label-click.png"

# Paste: a picture on the X clipboard (as an image viewer puts it there), Ctrl+V with the
# focus still in the text box, which holds no text to paste: the picture opens, the window
# grows around it and the canvas shows it pixel for pixel.
"$binary" draw -o "$work/a1.png" A1 || fail "tarvelon draw failed"
# Upside down, so that only the whole-picture reader can read it; wide enough to keep Label2
# in the window and low enough to clear the buttons.
convert "$work/a1.png" -rotate 180 -background white -gravity center -extent 400x65 \
    "$work/pasted.png"
read -r pasted_w pasted_h < <(identify -format '%w %h\n' "$work/pasted.png")
xclip -quiet -selection clipboard -t image/png -i "$work/pasted.png" 2>/dev/null &
xclip_pid=$!
clipboard_ready() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/png; }
wait_for 20 clipboard_ready || fail "xclip did not take the clipboard"
xdotool key ctrl+v
# Without a window manager the outer box is the client area: canvas + border + 350 twips.
grown() {
    info=$(xwininfo -id "$window")
    [ "$(field Width)" = $((pasted_w + 4 + 23)) ]
}
wait_for 20 grown || fail "Ctrl+V did not open the picture on the clipboard"
canvas_shows() {
    import -window "$window" -crop "${pasted_w}x${pasted_h}+${canvas_x}+${canvas_y}" +repage \
        "$work/canvas.png"
    [ "$(compare -metric AE "$work/canvas.png" "$work/pasted.png" null: 2>&1)" = 0 ]
}
wait_for 20 canvas_shows || fail "the canvas does not show the pasted picture as it is"

# Ctrl+R reads the whole picture: Label2 shows A1 exactly as the click's read did, and the
# symbol is outlined on screen in blue over the picture.
xdotool key ctrl+r
label_reads_a1() {
    label_crop "$work/label-read.png"
    [ "$(compare -metric AE "$work/label-read.png" "$work/label-click.png" null: 2>&1)" = 0 ]
}
wait_for 30 label_reads_a1 || fail "Ctrl+R did not show A1 in Label2"
outlined() {
    import -window "$window" -crop "${pasted_w}x${pasted_h}+${canvas_x}+${canvas_y}" +repage \
        "$work/canvas.png"
    local blue
    blue=$(convert "$work/canvas.png" -fx '(b - r) > 0.3' -format '%[fx:round(mean * w * h)]' info:)
    [ "$blue" -ge 40 ]
}
wait_for 20 outlined || fail "Ctrl+R outlined no symbol on the canvas"

# The photo pasted, a press just left of its bars (where the scan reader finds them) reads
# it in the background, and Ctrl+Shift+C copies the data as text.
# label_right: the right edge of the text in Label2, in pixels from the label's left.
label_right() {
    import -window "$window" -crop 228x16+156+70 +repage png:- |
        convert - -colorspace gray -threshold 60% -negate -format '%@\n' info: |
        sed -n 's/^\([0-9]*\)x[0-9]*+\([0-9]*\)+.*/\1 \2/p' | { read -r w x && echo $((w + x)); }
}
photo_note=''
if [ -n "$photo" ]; then
    read -r press_x press_y < <("$binary" read --json "$photo" | /usr/bin/python3 -c '
import json, math, sys
corners = json.load(sys.stdin)["symbols"][0]["corners"]
start = [(corners[0][i] + corners[3][i]) / 2 for i in (0, 1)]
stop = [(corners[1][i] + corners[2][i]) / 2 for i in (0, 1)]
length = math.dist(start, stop)
print(*(round(start[i] + (start[i] - stop[i]) / length * 6) for i in (0, 1)))')
    expected=$("$binary" read "$photo")
    stop "$xclip_pid"
    xclip -quiet -selection clipboard -t image/png -i "$photo" 2>/dev/null &
    xclip_pid=$!
    wait_for 20 clipboard_ready || fail "xclip did not take the photo"
    read -r photo_w photo_h < <(identify -format '%w %h\n' "$photo")
    xdotool key ctrl+v
    photo_open() {
        info=$(xwininfo -id "$window")
        [ "$(field Width)" = $((photo_w + 4 + 23)) ]
    }
    wait_for 20 photo_open || fail "Ctrl+V did not open the photo"
    # "错误: ..." reaches far right in the label; the photo's six digits do not.
    before=$(label_right)
    xdotool mousemove --window "$window" $((canvas_x + press_x)) $((canvas_y + press_y)) click 1
    label_short() { local right; right=$(label_right) && [ "$right" -lt 60 ]; }
    wait_for 30 label_short || fail "a press left of the photo's bars read nothing (Label2 $before -> $(label_right))"
    xdotool key ctrl+shift+c
    result_copied() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$expected" ]; }
    wait_for 20 result_copied ||
        fail "Ctrl+Shift+C did not copy '$expected' (clipboard: $(xclip -o -selection clipboard 2>&1))"
    photo_note=", a photo pasted, pressed and its result copied as text"
fi

# Ctrl+N gives back the white canvas; 30 characters grow it, and the copy button puts the
# whole symbol on the clipboard, where zbar reads it.
data=PALLET4711ABCDEFGHIJKLMNOPQRS
data=${data}T
xdotool key ctrl+n
xdotool mousemove --window "$window" 150 18 click 1
xdotool key ctrl+a
xdotool type --delay 10 "$data"
canvas_grown() {
    info=$(xwininfo -id "$window")
    [ "$(field Width)" -gt 420 ]
}
wait_for 20 canvas_grown || fail "30 characters did not grow the window around the canvas"
# The window grows before the canvas is painted again: under load the bars come a little later.
wait_for 10 is_black $((canvas_x + 20 + 32 * 21 - 3)) $((canvas_y + 1)) || fail "no stop character's last bar"
xdotool mousemove --window "$window" 55 204 click 1
copied_reads() {
    xclip -o -selection clipboard -t image/png >"$work/copied.png" 2>/dev/null || return 1
    [ "$(zbarimg --quiet "$work/copied.png" 2>/dev/null)" = "CODE-39:$data" ]
}
wait_for 20 copied_reads || fail "the copied 30-character symbol does not read as $data"

# Alt+Q presses the exit button and the program ends with status 0.
xdotool key alt+q
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 20 exited || fail "Alt+Q did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=''
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "real window check: window 420x220 centred, a1 drawn and read, context menu, picture pasted" \
    "and read whole$photo_note, 30 characters drawn and copied whole; screenshot in $screenshot"

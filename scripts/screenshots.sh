#!/usr/bin/env bash
# Pictures of the real program on a virtual X server with a window manager:
# the login, the 待办提醒 window shown after it, the main window, the student
# members' current page with a selected member and that member's 变更记录,
# and a message box.
#
#   screenshots.sh [OUTPUT_FOLDER]     (default build/screenshots)
#
# Builds first when needed; uses a demo database of its own, so the demo's
# file stays as it is. The pictures are for looking at, not for comparing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
bash scripts/install-deps.sh --screenshots
[[ -x build/bin/corvexa ]] || {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --parallel 2
}
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

port=$((30000 + RANDOM % 20000))
./build/bin/corvexa-server init --db "sqlite:$work/demo.sqlite" --demo >/dev/null
./build/bin/corvexa-server --db "sqlite:$work/demo.sqlite" --listen 127.0.0.1 --port "$port" 2>"$work/server.log" &
pids+=($!)

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
# Changes made by a session, so that members have a history to show.
for change in "LX_Mobile='13912345678'" "LX_Mail='dangyuan@example.edu.cn'"; do
    ./build/bin/corvexa-sql --host 127.0.0.1 --port "$port" --user admin --password demo -e \
        "Update Stud_DYInfo set $change where DY_ID in (Select DY_ID from Stud_XianYou where DZZ_ID='01' and DY_Index<=5)" \
        >/dev/null
done

# The login dialog already holds the demo account.
printf '[General]\nSrvIP=127.0.0.1:%s\nSaveInfo=1\nUserName=admin\nUserPSWD=demo\n' "$port" >"$work/settings.ini"
CORVEXA_SETTINGS="$work/settings.ini" ./build/bin/corvexa >"$work/client.log" 2>&1 &
pids+=($!)

# Waits for a window whose title is exactly the given text; prints its id.
window() {
    for _ in $(seq 1 100); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | tail -n 1) && [[ -n "$id" ]] && { echo "$id"; return; }
        sleep 0.1
    done
    echo "no window \"$1\"" >&2
    return 1
}
shot() { sleep "${2:-0.8}"; import -window root "$out/$1.png"; }

login=$(window "Corvexa登录")
shot login
xdotool windowactivate --sync "$login" key Return
main=$(window "QuarnwellLundrel（二级党组织版）")
# What is due comes up by itself after the login.
if due=$(window "待办提醒"); then
    shot due-window 1.5
    xdotool windowactivate --sync "$due" key Escape
fi
shot main-window 1.5
# The window titles as the window manager sees them.
xprop -id "$login" WM_NAME 2>/dev/null >"$out/titles.txt" || true
xprop -id "$main" _NET_WM_NAME WM_NAME >>"$out/titles.txt"

# The student tree's group, its first branch, the current members' page and
# its third member (places in the window of 1440 × 900 pixels).
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 48 75 click 1
shot student-group
xdotool mousemove --window "$main" 135 145 click 1
shot branch-page 1.5
xdotool mousemove --window "$main" 291 169 click 1
shot current-page 1.5
xdotool mousemove --window "$main" 446 588 click 1
shot current-member
# The member's history from the list's menu (its last entry).
xdotool mousemove --window "$main" 446 588 click 3
sleep 0.5
xdotool key Up Return
history=$(window "变更记录")
shot member-history 1.5
xdotool windowactivate --sync "$history" key Escape
xdotool windowactivate --sync "$main"
# The mobile members' group and its student list.
xdotool mousemove --window "$main" 455 75 click 1
xdotool mousemove --window "$main" 62 271 click 1
shot mobile-members 1.5
xdotool key ctrl+q
box=$(window "退出系统")
shot message-box
xdotool key Escape
sleep 0.5
echo "pictures in $out"

#!/usr/bin/env bash
# A user's session in the board's setup on OVMF: F2 during the post wait
# opens the graphical front end on the board's form sets; the screendumps
# must show the board's tabs and the rows of its pages (read off the pixels
# by screen_text), a setting two pages deep is switched, F10 shows the exit
# page with the change, Ok saves and resets; after the run, OVMF's variable
# store holds the saved setting.
#
#   board_setup_session.sh DIR SCREEN_TEXT FONT OVMF_VARS -- OVMF_RUN [ARGS...]
#
# DIR receives the screendumps and the kept logs and variable store.
set -euo pipefail
[ $# -ge 6 ] && [ "$5" = "--" ] || { echo "usage: board_setup_session.sh DIR SCREEN_TEXT FONT OVMF_VARS -- OVMF_RUN [ARGS...]" >&2; exit 2; }
dir=$1 screen_text=$2 font=$3 ovmf_vars=$4
shift 5
rm -rf "$dir"
mkdir -p "$dir"

loop="HANDOVER: board pointer: the setup's main loop runs"
keys=()
on() { keys+=(--on "$loop" "$1"); }
# The first page is drawn before the main loop's first pass.
on "screendump $dir/main.ppm"
# The Advanced tab, "Onboard Devices Configuration", its first setting
# switched; then the exit page, and Ok. The pauses leave a slow (emulated,
# busy) machine time to draw each screen before its picture is taken.
on "sendkey right"
on "pause 5"
on "screendump $dir/advanced.ppm"
on "sendkey down"
on "sendkey ret"
on "pause 5"
on "screendump $dir/onboard.ppm"
on "sendkey down"
on "sendkey ret"
on "sendkey f10"
on "pause 8"
on "screendump $dir/exit.ppm"
on "sendkey ret"
"$@" --pointer session --on "HANDOVER: console key codes" "sendkey f2" "${keys[@]}" --keep "$dir"

read_text() {  # SHOT MIN MAX X0 Y0 X1 Y1 ORDER TEXT...
  local shot=$1
  shift
  "$screen_text" "$dir/$shot" "$font" "$@"
}
# The tabs of the board's six form sets, left to right, and the main
# page's rows (prompts and fixed values) top to bottom.
read_text main.ppm 10 16 0 55 760 90 across Main Advanced Boot Security Tool Exit
read_text main.ppm 9 13 0 88 400 250 down "System Information" "BIOS Version" "Board Model" Processor "Total Memory" \
  "System Date" "System Time" "System Language"
read_text main.ppm 9 13 500 88 820 190 down "SIM-DESK 1.00" "Simulated Desktop Board" "16384 MB"
read_text advanced.ppm 9 13 0 88 400 250 down "CPU Configuration" "Onboard Devices Configuration" "Storage Configuration" \
  "USB Configuration" "Network Stack Configuration"
read_text onboard.ppm 9 13 0 88 400 200 down "HD Audio Controller" "Onboard LAN" "Serial Port"
read_text exit.ppm 9 16 200 170 800 270 down "Save & reset" "HD Audio Controller [Enabled]->[Disabled]"
# "Setup" (EC87D643-...) byte 48 is the HD Audio controller: now off.
"$ovmf_vars" "$dir/vars.fd" expect Setup EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 48 00

#!/usr/bin/env bash
# A user's session in the board's setup on OVMF: F2 during the post wait
# opens the graphical front end on the board's form sets; the screendumps
# must show the board's tabs, the rows of its pages with the firmware's own
# form sets listed on the Advanced page, and the changed values (read off the
# pixels by screen_text). On a page two deep a switch is turned off and a
# list's value chosen; on the Boot tab a number is typed and a list's value
# chosen; on the Security tab the administrator password is set; F10 shows
# the exit page with the changes, Ok saves and resets. After the run, OVMF's
# variable store holds every change (the password as its salted hash).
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
press() { for k in "$@"; do on "sendkey $k"; done; }
# The first page is drawn before the main loop's first pass. The pauses
# leave a slow (emulated, busy) machine time to draw each screen before its
# picture is taken and to open each page before the next key.
on "screendump $dir/main.ppm"
# The Advanced tab: the board's pages and the firmware's form sets.
press right
on "pause 5"
on "screendump $dir/advanced.ppm"
# "Onboard Devices Configuration": "HD Audio Controller" switched off, and
# "Serial Port" set to Enabled in its list.
press down ret
on "pause 3"
press down ret down down ret
on "pause 2"
press down ret
on "pause 3"
on "screendump $dir/onboard.ppm"
# The Boot tab: 7 typed after the 3 of "Setup Prompt Timeout", and
# "Bootup NumLock State" set to Off in its list.
press right
on "pause 3"
press ret 7 ret down ret
on "pause 2"
press up ret
on "pause 3"
on "screendump $dir/boot.ppm"
# The Security tab: the administrator password, typed twice, and Ok.
press right
on "pause 3"
press ret
on "pause 2"
press k 9 x ret k 9 x ret ret
on "pause 5"
# The exit page lists the changes; Ok saves and resets.
press f10
on "pause 8"
on "screendump $dir/exit.ppm"
press ret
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
# The board's Advanced pages, then the form sets of the firmware's own
# drivers, one row each.
read_text advanced.ppm 9 13 0 88 400 320 down "CPU Configuration" "Onboard Devices Configuration" "Storage Configuration" \
  "USB Configuration" "Network Stack Configuration" "RAM Disk Configuration" "OVMF Platform Configuration"
read_text onboard.ppm 9 13 0 88 400 200 down "HD Audio Controller" "Onboard LAN" "Serial Port"
read_text boot.ppm 9 13 0 88 400 200 down "Setup Prompt Timeout" "Bootup NumLock State"
# The values in the pages' boxes do not read reliably off the pixels (the
# boxes' shading): the exit page's list shows each old and new value.
read_text exit.ppm 9 16 200 170 800 330 down "Save & reset" "HD Audio Controller [Enabled]->[Disabled]" \
  "Serial Port [Disabled]->[Enabled]" "Setup Prompt Timeout [3]->[37]" "Bootup NumLock State [On]->[Off]"
# "Setup" (EC87D643-...): byte 48 the HD Audio controller, now off; byte 50
# the serial port, now on; byte 81 NumLock at power-on, now off.
setup_guid=EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9
"$ovmf_vars" "$dir/vars.fd" expect Setup $setup_guid 48 00
"$ovmf_vars" "$dir/vars.fd" expect Setup $setup_guid 50 01
"$ovmf_vars" "$dir/vars.fd" expect Setup $setup_guid 81 00
# The firmware's own "Timeout": 37 seconds.
"$ovmf_vars" "$dir/vars.fd" expect Timeout 8BE4DF61-93CA-11D2-AA0D-00E098032B8C 0 2500
# "KELLUMSetup" byte 40 on: the administrator password's field, which
# starts with the salted hash's format marker (never the typed text).
"$ovmf_vars" "$dir/vars.fd" expect KELLUMSetup C811FA38-42C8-4579-A9BB-60E94EDDFB34 40 50f1

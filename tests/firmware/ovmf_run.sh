#!/usr/bin/env bash
# Boots OVMF under QEMU with an EFI system partition holding the hand-over
# application (as the removable-media boot file) and the driver, reads the
# console through the serial port, and checks what it printed.
#
#   ovmf_run.sh --driver FILE --handover FILE [options]
#     --setup-data FILE      also place FILE as \EFI\BOARD\SETUPDRV.SEC (the
#                            driver's setup-data section)
#     --board-forms FILE     also place FILE as \EFI\BOARD\SETUPDRV.HPK (the
#                            board's form sets, which the hand-over publishes)
#     --board-defaults FILE  also place FILE as \EFI\BOARD\SETUPDRV.VAR (the
#                            board's default variables, which the hand-over
#                            writes where the store lacks them)
#     --target FILE          also place FILE as \EFI\TEST\TARGET.EFI
#     --logo FILE            also place FILE as \EFI\BOARD\LOGO.JPG (the
#                            hand-over then boots quietly with that logo)
#     --send-form yes        the hand-over calls SendForm with the firmware's
#                            form sets instead of running the boot flow
#     --pointer yes|session  the hand-over installs the board pointer over the
#                            firmware's mouse, so that setup opens the graphical
#                            front end (with yes the machine powers off 5 s
#                            after the front end's main loop starts; in a
#                            session setup stays until the keys leave it)
#     --expect REGEX         the serial log must match REGEX (repeatable)
#     --reject REGEX         the serial log must not match REGEX (repeatable)
#     --on REGEX COMMAND     once REGEX shows up, send COMMAND to the QEMU
#                            monitor (e.g. "sendkey delete", "screendump x.ppm");
#                            commands go out in the order given, at least a
#                            second apart, and "pause SECONDS" holds the ones
#                            after it back for that long
#     --boot-timeout SECONDS the firmware's boot time-out (the Timeout variable
#                            it writes at each boot; 0 when not given)
#     --quiet SECONDS        stop QEMU and fail when the console has shown
#                            nothing new for this long (default 60)
#     --deadline SECONDS     stop QEMU after this long in all and fail (default
#                            600)
#     --keep DIR             copy the serial log, the monitor log and the
#                            variable store (vars.fd) into DIR
#     --help                 show this text
#
# The run passes when the machine powers itself off (or resets: QEMU does not
# reboot) while the console still makes progress and before the deadline, and
# every --expect matches and no --reject does. KVM is used when /dev/kvm can be
# opened, software emulation otherwise. Each run starts from a fresh copy of
# OVMF's variable store, and QEMU never outlives the script. Exit status: 0
# passed, 1 failed, 2 a bad option.
set -euo pipefail

usage() { sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; }
bad() { echo "ovmf_run: $*" >&2; echo "ovmf_run: see ovmf_run.sh --help" >&2; exit 2; }
# need N OPTION ARGS...: the option has its N values.
need() { local n=$1 opt=$2; shift 2; [ $# -ge "$n" ] || bad "$opt needs $([ "$n" = 1 ] && echo a value || echo "$n values")"; }
image() { [ -f "$2" ] || bad "$1 $2: no such file"; }

driver="" handover="" setup_data="" board_forms="" board_defaults="" target="" logo="" send_form="" pointer=""
deadline=600 quiet=60 keep="" boot_timeout=""
expects=() rejects=() on_patterns=() on_commands=()
while [ $# -gt 0 ]; do
  opt=$1
  case "$opt" in
    --help|-h) usage; exit 0 ;;
    --driver|--handover|--setup-data|--board-forms|--board-defaults|--target|--logo|--send-form|--pointer|--expect|--reject|--deadline|--quiet|--boot-timeout|--keep) need 1 "$@" ;;
    --on) need 2 "$@" ;;
    *) bad "unknown option $opt" ;;
  esac
  case "$opt" in
    --driver) image "$opt" "$2"; driver=$2 ;;
    --handover) image "$opt" "$2"; handover=$2 ;;
    --setup-data) image "$opt" "$2"; setup_data=$2 ;;
    --board-forms) image "$opt" "$2"; board_forms=$2 ;;
    --board-defaults) image "$opt" "$2"; board_defaults=$2 ;;
    --target) image "$opt" "$2"; target=$2 ;;
    --logo) image "$opt" "$2"; logo=$2 ;;
    --send-form) [ "$2" = yes ] || bad "--send-form takes yes"; send_form=1 ;;
    --pointer) [ "$2" = yes ] || [ "$2" = session ] || bad "--pointer takes yes or session"; pointer=$2 ;;
    --expect) expects+=("$2") ;;
    --reject) rejects+=("$2") ;;
    --on) on_patterns+=("$2"); on_commands+=("$3"); shift ;;
    --deadline)
      [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 86400 ] || bad "--deadline needs whole seconds from 1 to 86400, got \"$2\""
      deadline=$2 ;;
    --quiet)
      [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 86400 ] || bad "--quiet needs whole seconds from 1 to 86400, got \"$2\""
      quiet=$2 ;;
    --boot-timeout)
      [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -le 65 ] || bad "--boot-timeout needs whole seconds from 0 to 65, got \"$2\""
      boot_timeout=$2 ;;
    --keep) [ ! -e "$2" ] || [ -d "$2" ] || bad "--keep $2 is not a folder"; keep=$2 ;;
  esac
  shift 2
done
[ -n "$driver" ] || bad "--driver is needed"
[ -n "$handover" ] || bad "--handover is needed"

fail() { echo "ovmf_run: FAIL: $*" >&2; exit 1; }

find_first() { local f; for f in "$@"; do [ -f "$f" ] && { echo "$f"; return 0; }; done; return 1; }
code=$(find_first /usr/share/OVMF/OVMF_CODE_4M.fd /usr/share/OVMF/OVMF_CODE.fd) || fail "OVMF is not installed (Debian package ovmf)"
case "$code" in
  *_4M.fd) vars=/usr/share/OVMF/OVMF_VARS_4M.fd ;;
  *) vars=/usr/share/OVMF/OVMF_VARS.fd ;;
esac
[ -f "$vars" ] || fail "no OVMF variable store next to $code"
qemu=$(command -v qemu-system-x86_64) || fail "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
for tool in mformat mmd mcopy; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (Debian package mtools)"
done

# The firmware takes its boot time-out from QEMU's boot-menu wait.
boot_args=()
if [ -n "$boot_timeout" ]; then
  boot_args=(-boot "menu=on,splash-time=$((10#$boot_timeout * 1000))")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ovmf_run.XXXXXX")
qemu_pid="" reader_pid=""
cleanup() {
  local rc=$?
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
    kill "$qemu_pid" 2>/dev/null || true
    sleep 0.2
    kill -9 "$qemu_pid" 2>/dev/null || true
  fi
  if [ -n "$reader_pid" ]; then kill "$reader_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp -f "$work/serial.log" "$work/monitor.log" "$work/vars.fd" "$keep/" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The system partition: one FAT partition from 1 MiB in an MBR disk image.
disk=$work/disk.img
disk_sectors=$((34 * 2048)) part_start=2048
truncate -s $((disk_sectors * 512)) "$disk"
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# Partition entry 1: not active, CHS fields unused, type EF (EFI system),
# then its first sector and sector count; then the boot signature.
printf "\x00\xfe\xff\xff\xef\xfe\xff\xff$(le32 $part_start)$(le32 $((disk_sectors - part_start)))" |
  dd of="$disk" bs=1 seek=446 conv=notrunc status=none
printf '\x55\xaa' | dd of="$disk" bs=1 seek=510 conv=notrunc status=none
part="$disk@@1M"
mformat -i "$part" -F -v ESP :: >/dev/null
mmd -i "$part" ::/EFI ::/EFI/BOOT ::/EFI/BOARD
mcopy -i "$part" "$handover" ::/EFI/BOOT/BOOTX64.EFI
mcopy -i "$part" "$driver" ::/EFI/BOARD/SETUPDRV.EFI
if [ -n "$setup_data" ]; then mcopy -i "$part" "$setup_data" ::/EFI/BOARD/SETUPDRV.SEC; fi
if [ -n "$board_forms" ]; then mcopy -i "$part" "$board_forms" ::/EFI/BOARD/SETUPDRV.HPK; fi
if [ -n "$board_defaults" ]; then mcopy -i "$part" "$board_defaults" ::/EFI/BOARD/SETUPDRV.VAR; fi
if [ -n "$logo" ]; then mcopy -i "$part" "$logo" ::/EFI/BOARD/LOGO.JPG; fi
if [ -n "$send_form" ]; then echo yes | mcopy -i "$part" - ::/EFI/BOARD/SENDFORM.TXT; fi
if [ -n "$pointer" ]; then echo "$pointer" | mcopy -i "$part" - ::/EFI/BOARD/POINTER.TXT; fi
if [ -n "$target" ]; then
  mmd -i "$part" ::/EFI/TEST
  mcopy -i "$part" "$target" ::/EFI/TEST/TARGET.EFI
fi

# Strips the terminal's escape sequences so patterns see plain text.
plain_log() { sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$work/serial.log"; }

# One boot with accelerator $1. Sets finished=1 when the machine powered
# itself off, 0 when it was stopped (stopped says why); returns 3 when the
# accelerator failed (the run can be repeated with another), else 0. The
# run's time follows its progress: it is stopped when the console has shown
# nothing new for $quiet seconds, or after $deadline seconds in all.
kvm_failure='KVM internal error|failed to initiali[sz]e kvm|Could not access KVM|kvm: '
boot() {
  local accel=$1 i
  rm -f "$work/monitor.in" "$work/monitor.out"
  mkfifo "$work/monitor.in" "$work/monitor.out"
  # Emptied here, not by QEMU's start: the loop must not read the last run's log.
  : >"$work/serial.log"
  : >"$work/qemu.log"
  cp "$vars" "$work/vars.fd"
  "$qemu" -nodefaults -no-user-config -machine "q35,accel=$accel" -m 256 -smp 1 \
    -drive "if=pflash,format=raw,unit=0,readonly=on,file=$code" \
    -drive "if=pflash,format=raw,unit=1,file=$work/vars.fd" \
    -drive "if=none,id=esp,format=raw,file=$disk" -device ide-hd,drive=esp,bus=ide.0 \
    -vga std -display none -net none -no-reboot "${boot_args[@]}" \
    -serial "file:$work/serial.log" \
    -monitor "pipe:$work/monitor" \
    >"$work/qemu.log" 2>&1 &
  qemu_pid=$!
  cat "$work/monitor.out" >>"$work/monitor.log" &
  reader_pid=$!
  # Opened for reading and writing, the pipe does not wait for QEMU to open
  # it: a QEMU that fails at start never does.
  exec 3<>"$work/monitor.in"

  # The commands go out in order: the next one once its pattern showed and
  # at least a second after the one before it (or after a pause's end).
  local next=0 hold_until=0 size last_size=-1
  start=$SECONDS
  last_progress=$SECONDS
  finished=0 stopped=""
  local accel_failed=0
  while true; do
    if ! kill -0 "$qemu_pid" 2>/dev/null; then finished=1; break; fi
    if grep -qsaiE "$kvm_failure" "$work/qemu.log"; then
      accel_failed=1
      break
    fi
    size=$(stat -c %s "$work/serial.log" 2>/dev/null || echo 0)
    if [ "$size" != "$last_size" ]; then last_size=$size; last_progress=$SECONDS; fi
    if [ $((SECONDS - last_progress)) -ge "$quiet" ]; then stopped="the console showed nothing new for ${quiet}s"; break; fi
    if [ $((SECONDS - start)) -ge "$deadline" ]; then stopped="the machine was still running after the ${deadline}s deadline"; break; fi
    if [ "$next" -lt "${#on_patterns[@]}" ] && [ "$SECONDS" -ge "$hold_until" ] && plain_log | grep -qE -- "${on_patterns[$next]}"; then
      if [[ "${on_commands[$next]}" =~ ^pause\ ([0-9]+)$ ]]; then
        hold_until=$((SECONDS + BASH_REMATCH[1]))
      else
        echo "${on_commands[$next]}" >&3 || true
        hold_until=$((SECONDS + 2))
      fi
      next=$((next + 1))
    fi
    sleep 0.2
  done
  exec 3>&-
  if [ "$finished" = 0 ]; then kill "$qemu_pid" 2>/dev/null || true; fi
  wait "$qemu_pid" 2>/dev/null && qemu_rc=0 || qemu_rc=$?
  qemu_pid=""
  # A reader still waiting for QEMU to open the pipe is let go.
  : 1<>"$work/monitor.out"
  wait "$reader_pid" 2>/dev/null || true
  reader_pid=""
  # KVM can also fail at start (qemu exits at once) rather than while running.
  if [ "$accel_failed" = 1 ] || { [ "$accel" = kvm ] && grep -qsaiE "$kvm_failure" "$work/qemu.log"; }; then return 3; fi
  return 0
}

trap '' PIPE
: >"$work/monitor.log"
accels=(tcg)
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then accels=(kvm tcg); fi
for accel in "${accels[@]}"; do
  if boot "$accel"; then break; fi
  # One line, not QEMU's dump of the failed virtual CPU.
  reason=$(grep -m1 -oaiE "($kvm_failure).{0,60}" "$work/qemu.log" | tr -d '\r' || true)
  echo "ovmf_run: KVM does not work here (${reason:-no reason given}); running with software emulation"
done
elapsed=$((SECONDS - start))

echo "---- console (serial) after ${elapsed}s, accelerator $accel ----"
plain_log | grep -v '^\s*$' || true
echo "----"
[ -s "$work/qemu.log" ] && { echo "qemu:"; cat "$work/qemu.log"; }

[ "$finished" = 1 ] || fail "$stopped"
[ "$qemu_rc" = 0 ] || fail "qemu exited with status $qemu_rc"
for pattern in "${expects[@]}"; do
  plain_log | grep -qE -- "$pattern" || fail "the console never showed: $pattern"
done
for pattern in "${rejects[@]}"; do
  if plain_log | grep -qE -- "$pattern"; then fail "the console showed: $pattern"; fi
done
echo "ovmf_run: PASS in ${elapsed}s"

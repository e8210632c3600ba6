#!/bin/sh
# Builds the PPPoE peer guest for the network tests: Debian's kernel and an
# initramfs of busybox-static, pppd and pppoe-server with their libraries, all
# taken from Debian packages (apt-get download, dpkg-deb -x; nothing is
# installed on this machine). The files go to OUT (kept between builds):
#   OUT/vmlinuz, OUT/initrd.img   the guest
#   OUT/stamp                     written when they are made (the build's mark)
#   OUT/unavailable               instead, when they cannot be made: the reason
#                                 (the next build tries again)
# Usage: make_guest.sh OUT
set -u
OUT=${1:?usage: make_guest.sh OUT}
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
if [ -s "$OUT/vmlinuz" ] && [ -s "$OUT/initrd.img" ] && [ "$OUT/initrd.img" -nt "$HERE/init" ] && [ "$OUT/initrd.img" -nt "$0" ]; then
  touch "$OUT/stamp"
  exit 0
fi
rm -f "$OUT/unavailable" "$OUT/stamp"
fail() {
  echo "$*" > "$OUT/unavailable"
  echo "make_guest.sh: $*" >&2
  exit 0
}
for tool in apt-get apt-cache dpkg-deb cpio gzip readelf; do
  command -v $tool > /dev/null 2>&1 || fail "$tool is not installed"
done
DEBS="$OUT/debs"
mkdir -p "$DEBS"
kernel=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
[ -n "$kernel" ] || fail "apt knows no linux-image-amd64 (apt-get update first)"
# The user-space packages and the libraries they need, followed through the
# Depends of each library package.
want="ppp pppoe busybox-static"
seen=""
queue="ppp pppoe"
while [ -n "$queue" ]; do
  set -- $queue
  p=$1
  shift
  queue="$*"
  for d in $(apt-cache depends "$p" 2>/dev/null | sed -n 's/^ *Depends: \(lib[^ ]*\)$/\1/p' | sed 's/:.*//'); do
    case "$d" in libpam-*|*-data|*-common|libc-bin) continue ;; esac
    case " $seen " in *" $d "*) continue ;; esac
    seen="$seen $d"
    queue="$queue $d"
  done
done
want="$want $seen"
cd "$DEBS" || fail "cannot enter $DEBS"
for p in $kernel $want; do
  ls "${p}"_*.deb > /dev/null 2>&1 && continue
  apt-get download "$p" > /dev/null 2>&1 || fail "apt-get download $p failed"
done
ROOT="$OUT/root"
EXTRACT="$OUT/extract"
rm -rf "$ROOT" "$EXTRACT"
mkdir -p "$EXTRACT" "$ROOT"
for p in $want; do dpkg-deb -x "$(ls "${p}"_*.deb | head -n 1)" "$EXTRACT" || fail "dpkg-deb -x $p failed"; done
KX="$OUT/kernel"
rm -rf "$KX"
mkdir -p "$KX"
dpkg-deb -x "$(ls "${kernel}"_*.deb | head -n 1)" "$KX" || fail "dpkg-deb -x $kernel failed"
cp "$KX"/boot/vmlinuz-* "$OUT/vmlinuz.new" || fail "the kernel package holds no vmlinuz"

mkdir -p "$ROOT/bin" "$ROOT/usr/sbin" "$ROOT/lib/modules" "$ROOT/lib64" "$ROOT/etc/ppp" "$ROOT/dev" "$ROOT/proc" "$ROOT/sys" \
  "$ROOT/tmp" "$ROOT/run" "$ROOT/var/run" "$ROOT/var/log" "$ROOT/usr/lib"
cp "$EXTRACT/bin/busybox" "$ROOT/bin/busybox" || fail "busybox-static holds no /bin/busybox"
for a in sh mount mkdir mknod insmod ip cat echo sleep ls poweroff ps kill killall chmod ln sed seq; do ln -sf busybox "$ROOT/bin/$a"; done
# At the paths pppoe-server runs them from.
cp "$EXTRACT/usr/sbin/pppd" "$EXTRACT/usr/sbin/pppoe-server" "$EXTRACT/usr/sbin/pppoe" "$ROOT/usr/sbin/" ||
  fail "pppd, pppoe-server or pppoe is missing"
ln -s usr/sbin "$ROOT/sbin"
# pppd's plugins (the kernel-mode PPPoE plugin).
plugins=$(ls -d "$EXTRACT"/usr/lib/pppd/* 2>/dev/null | head -n 1)
[ -n "$plugins" ] && mkdir -p "$ROOT/usr/lib/pppd" && cp -r "$plugins" "$ROOT/usr/lib/pppd/"
# Every library the programs need, from the extracted packages.
libdir=x86_64-linux-gnu
mkdir -p "$ROOT/lib/$libdir"
copy_needed() {
  for lib in $(readelf -d "$1" 2>/dev/null | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    [ -e "$ROOT/lib/$libdir/$lib" ] && continue
    src=""
    for dir in "$EXTRACT/lib/$libdir" "$EXTRACT/usr/lib/$libdir"; do
      [ -e "$dir/$lib" ] && src="$dir/$lib" && break
    done
    [ -n "$src" ] || fail "no package gives $lib (needed by $(basename "$1"))"
    cp -L "$src" "$ROOT/lib/$libdir/$lib"
    copy_needed "$ROOT/lib/$libdir/$lib"
  done
}
for f in "$ROOT"/usr/sbin/* $(find "$ROOT/usr/lib/pppd" -name '*.so' 2>/dev/null); do copy_needed "$f"; done
loader=$(ls "$EXTRACT"/lib/$libdir/ld-linux-x86-64.so.2 "$EXTRACT"/usr/lib/$libdir/ld-linux-x86-64.so.2 2>/dev/null | head -n 1)
[ -n "$loader" ] || fail "libc6 holds no loader"
cp -L "$loader" "$ROOT/lib64/ld-linux-x86-64.so.2"
# The kernel modules of PPP over Ethernet and of the guest's NIC, in load order.
mods=$(ls -d "$KX"/lib/modules/* | head -n 1)
for m in crc-ccitt slhc ppp_generic ppp_async pppox pppoe e1000; do
  f=$(find "$mods" -name "$m.ko*" | head -n 1)
  [ -n "$f" ] || continue
  case "$f" in
    *.xz) xz -dc "$f" > "$ROOT/lib/modules/$m.ko" ;;
    *.zst) zstd -dcq "$f" > "$ROOT/lib/modules/$m.ko" ;;
    *) cp "$f" "$ROOT/lib/modules/$m.ko" ;;
  esac
  echo "$m" >> "$ROOT/lib/modules/order"
done
[ -e "$ROOT/lib/modules/pppoe.ko" ] || fail "the kernel package holds no pppoe module"
cp "$HERE/init" "$ROOT/init"
chmod 755 "$ROOT/init"
(cd "$ROOT" && find . | cpio -o -H newc --quiet | gzip -1) > "$OUT/initrd.img.new" || fail "cpio failed"
mv "$OUT/vmlinuz.new" "$OUT/vmlinuz"
mv "$OUT/initrd.img.new" "$OUT/initrd.img"
# Only the packages stay (for the next build) beside the guest.
rm -rf "$EXTRACT" "$KX" "$ROOT"
touch "$OUT/stamp"
exit 0

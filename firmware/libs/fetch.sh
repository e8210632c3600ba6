#!/usr/bin/env bash
# Fetches the upstream sources of Debian source packages into a folder of the
# build tree and unpacks each package's upstream tarball there:
#   fetch.sh DIR PACKAGE...
#   fetch.sh --sources-only DIR   (writes DIR/apt/sources.list.d/ and stops)
# leaves DIR/PACKAGE/ with the unpacked sources and DIR/PACKAGE.version with
# the Debian version they came from. A package already unpacked is kept.
#
# apt gets a configuration of its own below DIR: source entries that mirror
# the machine's package entries (or its own source entries, where it has
# some), and its own lists and cache, so the machine's apt state is untouched
# and no root is needed. The newest version of a package is tried first; when
# its upstream tarball cannot be fetched (an archive that keeps no older
# security updates, say), the older versions follow down to the release's
# own. Debian's patches of the version (security fixes among them) are
# applied when its changes tarball arrived too; DIR/PACKAGE.version says when
# they could not be.
set -euo pipefail

sources_only=0
if [ "${1:-}" = --sources-only ]; then sources_only=1; shift; fi
dir=$1; shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

missing=()
for p in "$@"; do
  [ -f "$dir/$p.version" ] && [ -d "$dir/$p" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ $sources_only -eq 0 ] && exit 0

apt_dir=$dir/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"

# The machine's entries: one-line files and deb822 stanzas, enabled ones only.
apt_path() { apt-config shell V "$1" | sed -n "s/^V='\(.*\)'$/\1/p"; }
list=$(apt_path Dir::Etc::sourcelist/f)
parts=$(apt_path Dir::Etc::sourceparts/d)
one_line=()
[ -n "$list" ] && [ -f "$list" ] && one_line+=("$list")
for f in "${parts:-/etc/apt/sources.list.d/}"*.list; do [ -f "$f" ] && one_line+=("$f"); done
deb822=()
for f in "${parts:-/etc/apt/sources.list.d/}"*.sources; do [ -f "$f" ] && deb822+=("$f"); done

have_src=0
if [ ${#one_line[@]} -gt 0 ] && grep -q -E '^\s*deb-src\s' "${one_line[@]}"; then have_src=1; fi
if [ ${#deb822[@]} -gt 0 ] && grep -q -E '^Types:.*\bdeb-src\b' "${deb822[@]}"; then have_src=1; fi

for f in "${one_line[@]}"; do
  if [ $have_src -eq 1 ]; then
    grep -E '^\s*deb-src\s' "$f" || true
  else
    sed -n -E 's/^\s*deb(\s)/deb-src\1/p' "$f"
  fi
done >"$apt_dir/sources.list.d/machine.list"

n=0
for f in "${deb822[@]}"; do
  n=$((n + 1))
  # Stanza by stanza: keep the enabled ones that carry package (or source)
  # entries, as source entries.
  awk -v want_src=$have_src '
    function flush() {
      if (stanza != "" && keep && enabled) printf "%s\n", stanza
      stanza = ""; keep = 0; enabled = 1
    }
    BEGIN { enabled = 1 }
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ {
      if (want_src ? ($0 ~ /[ \t]deb-src([ \t]|$)/) : ($0 ~ /[ \t]deb([ \t]|$)/)) keep = 1
      stanza = stanza "Types: deb-src\n"; next
    }
    /^Enabled:[ \t]*[Nn][Oo]/ { enabled = 0 }
    { stanza = stanza $0 "\n" }
    END { flush() }
  ' "$f" >"$apt_dir/sources.list.d/machine-$n.sources"
done

[ $sources_only -eq 1 ] && exit 0

apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=true"
  -o "APT::Get::Only-Source=true"
)
# As root apt would hand downloads to its sandbox user, which cannot write
# into a build tree that root owns.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")

echo "fetch.sh: reading the package sources' index" >&2
# An entry whose archive has no sources index only warns; what matters is
# whether the packages are found below.
apt-get "${apt_opts[@]}" -qq update >"$apt_dir/update.log" 2>&1 || true

# Applies the patches of a Debian changes tarball to DIR/PACKAGE, in the
# order of its series file. A patch that touches none of the unpacked files
# belongs to a part of the package that is not unpacked (a second upstream
# tarball of documentation or demos) and is left out; any other patch must
# apply.
apply_patches() {  # package changes-tarball log
  local p=$1 tree=$dir/$1 patch opts
  local changes=$dir/$1.debian
  rm -rf "$changes"
  mkdir -p "$changes"
  tar -xf "$2" -C "$changes"
  [ -f "$changes/debian/patches/series" ] || { rm -rf "$changes"; return 0; }
  while read -r patch opts; do
    [ -n "$patch" ] && [[ $patch != \#* ]] || continue
    local file=$changes/debian/patches/$patch touched=0 target
    while read -r target; do
      [ -e "$tree/$target" ] && touched=1
    done < <(sed -n -E 's@^\+\+\+ [^/]+/([^\t ]+).*@\1@p' "$file")
    [ $touched -eq 1 ] || continue
    patch -d "$tree" -p1 -s -N --batch ${opts:-} <"$file" >>"$3" 2>&1 || { rm -rf "$changes"; return 1; }
  done <"$changes/debian/patches/series"
  rm -rf "$changes"
}

# Unpacks the upstream tarball into DIR/PACKAGE, applies the changes
# tarball's patches (when there is one) and records LABEL as the version.
unpack() {  # package version tarball changes label [note]
  local p=$1
  mkdir -p "$dir/$p"
  tar -xf "$3" -C "$dir/$p" --strip-components=1
  if [ -n "$4" ] && ! apply_patches "$p" "$4" "$dir/$p.download.log"; then
    rm -rf "${dir:?}/$p"
    echo "fetch.sh: $p $2: Debian's patches do not apply; see $dir/$p.download.log" >&2
    return 1
  fi
  echo "$5" >"$dir/$p.version"
  echo "fetch.sh: $p $5${6:+ ($6)}" >&2
}

fetch_one() {  # package
  local p=$1 work=$dir/$p.download version versions=()
  rm -rf "$work" "$work.log" "$dir/$p" "$dir/$p.version"
  mkdir -p "$work"
  mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null |
    awk -v p="$p" '/^Package:/ { pkg = $2 } /^Version:/ && pkg == p { print $2 }' | sort -u)
  # Newest first, by Debian's ordering.
  local sorted=() v
  for v in "${versions[@]}"; do
    local i=0
    while [ $i -lt ${#sorted[@]} ] && dpkg --compare-versions "${sorted[$i]}" gt "$v"; do i=$((i + 1)); done
    sorted=("${sorted[@]:0:$i}" "$v" "${sorted[@]:$i}")
  done
  [ ${#sorted[@]} -gt 0 ] || { echo "fetch.sh: no source package $p in the machine's archives" >&2; return 1; }
  # A version serves when its upstream tarball arrived whole (its checksum
  # in the sources index tells). The newest whose Debian changes arrived too
  # is taken; failing that, the newest with its upstream tarball alone.
  local fallback="" fallback_tarball="" newest=${sorted[0]}
  for v in "${sorted[@]}"; do
    local into=$work/$v
    mkdir -p "$into"
    (cd "$into" && apt-get "${apt_opts[@]}" -qq source --download-only "$p=$v" >>"$work.log" 2>&1) || true
    local upstream=${v#*:}
    upstream=${upstream%-*}
    local name sum tarball="" changes="" listed=0
    while read -r sum _ name; do
      case $name in
        "${p}_${upstream}.orig.tar."*|"${p}_${upstream}.tar."*) ;;
        "${p}_${v#*:}.debian.tar."*) listed=1 ;;
        *) continue ;;
      esac
      [[ $name == *.asc ]] && continue
      if [ -f "$into/$name" ] && [ "$(sha256sum "$into/$name" | cut -d' ' -f1)" = "$sum" ]; then
        if [[ $name == *.debian.tar.* ]]; then changes=$into/$name; else tarball=$into/$name; fi
      fi
    done < <(apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null | awk -v p="$p" -v v="$v" '
      function flush() { if (pkg == p && ver == v) printf "%s", sums; pkg = ver = sums = "" }
      /^$/ { flush(); next }
      /^Package:/ { pkg = $2 }
      /^Version:/ { ver = $2 }
      /^Checksums-Sha256:/ { on = 1; next }
      /^[^ ]/ { on = 0 }
      on { sums = sums $1 " " $2 " " $3 "\n" }
      END { flush() }')
    if [ -n "$tarball" ] && { [ -n "$changes" ] || [ $listed -eq 0 ]; }; then
      # An older version that serves is no alarm: one line says which.
      local note=""
      [ "$v" = "$newest" ] || note="the newest, $newest, could not be fetched whole"
      unpack "$p" "$v" "$tarball" "$changes" "$v" "$note" || return 1
      rm -rf "$work" "$work.log"
      return 0
    fi
    if [ -n "$tarball" ] && [ -z "$fallback" ]; then
      fallback=$v
      fallback_tarball=$tarball
    fi
    echo "$p $v could not be fetched whole, trying an older version" >>"$work.log"
  done
  if [ -n "$fallback" ]; then
    # No version's Debian changes (its security fixes among them) are in
    # the archive: say so, and build the upstream sources.
    unpack "$p" "$fallback" "$fallback_tarball" "" "$fallback (upstream sources only: Debian's changes could not be fetched)" || return 1
    rm -rf "$work" "$work.log"
    return 0
  fi
  echo "fetch.sh: no version of $p could be fetched; see $work.log" >&2
  return 1
}

pids=()
for p in "${missing[@]}"; do
  fetch_one "$p" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed

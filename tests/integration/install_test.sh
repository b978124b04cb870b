#!/usr/bin/env bash
# make install and make uninstall from outside: the scripts they run, into DESTDIR folders of
# the test's own. What lands where, the desktop entry (checked by desktop-file-validate), the icon
# files, the pictures as the program draws them; then that uninstalling leaves exactly what was
# there before, a folder of someone else's included.
set -euo pipefail
source_dir=${LUMIVAR_SOURCE_DIR:?}
build=${LUMIVAR_BUILD_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

install_into() { DESTDIR=$1 "$source_dir/scripts/install-lumivar" "$2" >/dev/null; }
uninstall_from() { DESTDIR=$1 "$source_dir/scripts/uninstall-lumivar" "$2" >/dev/null; }

# The width and height a PNG file's header gives, or nothing when it is no PNG.
png_size() {
  [[ $(od -An -tx1 -N8 "$1" | tr -d ' \n') == 89504e470d0a1a0a ]] || return 0
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}

check_install() {  # DESTDIR PREFIX
  local stage=$1 prefix=$2 root=$1$2
  [[ -x $root/bin/lumivar ]] || fail "$prefix: no program in bin"
  cmp -s "$root/bin/lumivar" "$build/lumivar" || fail "$prefix: the program is not the one built"
  "$build/lumivar-sample-pictures" "$work/pictures"
  for picture in image01.bmp image02.bmp image03.bmp; do
    cmp -s "$root/share/lumivar/pictures/$picture" "$work/pictures/$picture" ||
      fail "$prefix: $picture is not the sample picture"
  done
  for side in 16 22 24 32 48 64 128 256; do
    local icon=$root/share/icons/hicolor/${side}x${side}/apps/lumivar.png
    [[ $(png_size "$icon") == "${side}x${side}" ]] || fail "$prefix: $icon is not a ${side}x${side} PNG"
  done
  local entry=$root/share/applications/lumivar.desktop
  local report
  report=$(desktop-file-validate "$entry" 2>&1) || fail "$prefix: desktop-file-validate: $report"
  [[ -z $report ]] || fail "$prefix: desktop-file-validate says: $report"
  grep -qx "Path=$prefix/share/lumivar/pictures" "$entry" || fail "$prefix: Path= is not the pictures' folder"
  grep -qx "Exec=\"$prefix/bin/lumivar\"" "$entry" || fail "$prefix: Exec= is not the program"
  grep -qx "Icon=lumivar" "$entry" || fail "$prefix: Icon= is not the icon's name"
  grep -qx "StartupWMClass=OstelLibrary" "$entry" || fail "$prefix: StartupWMClass= is not the window's class"
  for doc in LICENSE THIRD_PARTY_NOTICES.md; do
    if [[ -f $source_dir/$doc ]]; then
      cmp -s "$source_dir/$doc" "$root/share/doc/lumivar/$doc" || fail "$prefix: $doc not installed"
    elif [[ -e $root/share/doc/lumivar/$doc ]]; then
      fail "$prefix: $doc installed although the tree has none"
    fi
  done
  # The manifest names every file that is there, and nothing else.
  local listed found
  listed=$(grep '^f ' "$root/share/lumivar/install-manifest.txt" | cut -c3- | sort)
  found=$(cd "$stage" && find . -type f -printf '/%P\n' | grep -v '^/opt/notes.txt$' | sort)
  [[ $listed == "$found" ]] || fail "$prefix: the manifest does not list exactly the installed files"
}

# 1. The default prefix into an empty DESTDIR; installed twice, then uninstalled: nothing left.
mkdir "$work/empty"
install_into "$work/empty" /usr/local
check_install "$work/empty" /usr/local
install_into "$work/empty" /usr/local
uninstall_from "$work/empty" /usr/local
left=$(find "$work/empty" -mindepth 1)
[[ -z $left ]] || fail "uninstall left: $left"

# 2. Another prefix under a folder that was there before, with a file of someone else's in it.
mkdir -p "$work/shared/opt"
echo mine > "$work/shared/opt/notes.txt"
install_into "$work/shared" /opt/lumivar
check_install "$work/shared" /opt/lumivar
uninstall_from "$work/shared" /opt/lumivar
left=$(cd "$work/shared" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[[ $left == "opt opt/notes.txt " ]] || fail "after uninstalling /opt/lumivar: $left"

# 3. Uninstalling where nothing is installed says so and fails.
if uninstall_from "$work/empty" /usr/local 2>/dev/null; then fail "uninstall without an install succeeded"; fi
# 4. A relative prefix is refused.
if install_into "$work/empty" usr/local 2>/dev/null; then fail "a relative PREFIX was accepted"; fi

[[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install and uninstall: all checks passed"

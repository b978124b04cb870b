#!/usr/bin/env bash
# Writes THIRD_PARTY_NOTICES.md from the licence files themselves: the upstream files of the
# source packages that scripts/build-windows-deps unpacked, and the Debian copyright files under
# /usr/share/doc. Run it after build-windows-deps whenever a library or its version changes, and
# commit the result; scripts/check-windows-exe checks that the exe's link and the file agree.
#   scripts/write-third-party-notices [build/windows-deps]
set -euo pipefail
cd "$(dirname "$0")/.."
deps=${1:-build/windows-deps}
src=$deps/src
versions=$deps/prefix/versions.txt
out=THIRD_PARTY_NOTICES.md

version_of() { awk -v p="$1" '$1 == p { print $2 }' "$versions"; }
# Where the built source came from, as build-windows-deps recorded it.
origin_of() {
  local o
  o=$(awk -v p="$1" '$1 == p { $1 = $2 = ""; sub(/^ +/, ""); print }' "$versions")
  [[ -n $o ]] && printf '\nBuilt from: %s.\n' "${o//[()]/}"
  return 0
}
pkg_version() { dpkg-query -W -f='${Version}' "$1"; }
verbatim() {
  local f
  for f in "$@"; do
    printf '\n`%s`:\n\n```text\n' "${f#"$src/"}"
    sed 's/\r$//' "$f"
    printf '```\n'
  done
}

{
cat <<'TEXT'
# Third-party notices

Lumivar's own code is under the MIT licence (LICENSE). The builds we ship contain, or use, the
libraries below. Each entry says which build carries it:

- **Windows (static)**: linked into `lumivar.exe`, cross-built from Debian's source package of
  the version named (scripts/build-windows-deps); the notices below travel with the exe.
- **Linux (dynamic, from the distribution)**: the program loads the distribution's own shared
  library; the library and its notices come with the distribution's package.

The names in backticks are the files that go into the Windows link; `scripts/check-windows-exe`
checks every file of that link against this list. The licence texts are copied from the
packages' own files, named above each text. This file is written by
`scripts/write-third-party-notices`.

TEXT

echo "## libjpeg-turbo $(version_of libjpeg-turbo)"; origin_of libjpeg-turbo
cat <<'TEXT'

Windows (static): `libjpeg.a`. Linux (dynamic, from the distribution): libjpeg62-turbo.
Licence: the IJG licence, the Modified (3-clause) BSD licence and the zlib licence (see
LICENSE.md below).

This software is based in part on the work of the Independent JPEG Group.
TEXT
verbatim "$src/libjpeg-turbo/tree/LICENSE.md" "$src/libjpeg-turbo/tree/README.ijg"

echo; echo "## giflib $(version_of giflib)"; origin_of giflib
cat <<'TEXT'

Windows (static): `libgif.a`. Linux (dynamic, from the distribution): libgif7.
Licence: MIT; openbsd-reallocarray.c under the ISC licence (Debian's copyright file, below).
TEXT
verbatim "$src/giflib/tree/COPYING" /usr/share/doc/libgif7/copyright

echo; echo "## libpng $(version_of libpng1.6)"; origin_of libpng1.6
cat <<'TEXT'

Windows (static): `libpng16.a`. Linux (dynamic, from the distribution): libpng16-16.
Licence: the PNG Reference Library License version 2 (and the libpng licence for earlier code).
TEXT
verbatim "$src/libpng1.6/tree/LICENSE"

echo; echo "## zlib $(version_of zlib)"; origin_of zlib
cat <<'TEXT'

Windows (static): `libz.a`, Debian's own mingw-w64 build (libz-mingw-w64-dev). Linux (dynamic,
from the distribution): zlib1g. Licence: the zlib licence.
TEXT
verbatim /usr/share/doc/libz-mingw-w64-dev/copyright

echo; echo "## FreeType $(version_of freetype)"; origin_of freetype
cat <<'TEXT'

Windows (static): `libfreetype.a`. Linux (dynamic, from the distribution): libfreetype6.
Licence: the FreeType License (FTL), chosen of FreeType's two licences (FTL or GPL-2).

Portions of this software are copyright © The FreeType Project (www.freetype.org). All rights
reserved.
TEXT
verbatim "$src/freetype/tree/LICENSE.TXT" "$src/freetype/tree/docs/FTL.TXT"

echo; echo "## pixman $(version_of pixman)"; origin_of pixman
cat <<'TEXT'

Windows (static): `libpixman-1.a`. Linux (dynamic, from the distribution): libpixman-1-0, as
cairo's. Licence: MIT.
TEXT
verbatim "$src/pixman/tree/COPYING"

cairo_version=$(version_of cairo)
echo; echo "## cairo $cairo_version"; origin_of cairo
cat <<TEXT

Windows (static): \`libcairo.a\`. Linux (dynamic, from the distribution): libcairo2.
Licence: cairo is offered under the LGPL 2.1 or the Mozilla Public License 1.1; we use it under
the MPL 1.1. The source code of the version in the Windows build is Debian's source package
cairo ${cairo_version} (\`apt-get source cairo=${cairo_version}\`), built unchanged with the
options in scripts/build-windows-deps.
TEXT
verbatim "$src/cairo/tree/COPYING" "$src/cairo/tree/COPYING-MPL-1.1"

echo; echo "## DejaVu fonts $(pkg_version fonts-dejavu-core)"
cat <<'TEXT'

Windows (static): the face `DejaVuSans-Bold.ttf` is embedded in the exe. Linux (dynamic, from
the distribution): fonts-dejavu-core, found through fontconfig. Licence: the Bitstream Vera
Fonts licence, with the DejaVu changes in the public domain (Debian's copyright file, below).
TEXT
verbatim /usr/share/doc/fonts-dejavu-core/copyright

echo; echo "## mingw-w64 runtime and winpthreads $(pkg_version mingw-w64-x86-64-dev)"
cat <<'TEXT'

Windows (static): the start-up code `crt2.o`, `libmingw32.a`, `libmingwex.a`, the C runtime's
import library `libmsvcrt.a`, the import libraries of Windows' own DLLs (`libkernel32.a`,
`libuser32.a`, `libgdi32.a`, `libcomdlg32.a`, `libwinspool.a`, `libadvapi32.a`, `libshell32.a`,
`libole32.a`), and winpthreads (`libpthread.a`, `libwinpthread.a`), from mingw-w64-x86-64-dev.
Licence: mostly the Zope Public License 2.1, winpthreads under the expat (MIT) licence and a
3-clause BSD licence, some parts public domain; every part is listed in Debian's copyright file,
copied whole below.
TEXT
verbatim /usr/share/doc/mingw-w64-x86-64-dev/copyright

echo; echo "## GCC runtime libraries $(pkg_version gcc-mingw-w64-x86-64-posix-runtime)"
cat <<'TEXT'

Windows (static): `libstdc++.a`, `libgcc.a`, `libgcc_eh.a`, `crtbegin.o`, `crtend.o`, from
g++-mingw-w64-x86-64-posix. Linux (dynamic, from the distribution): libstdc++6, libgcc-s1.
Licence: GPL 3 with the GCC Runtime Library Exception 3.1, which lets a program compiled with
GCC carry these libraries under terms of its own choice, without a notice. Debian's copyright
file /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright holds both texts.

## Linux only (dynamic, from the distribution)

The Linux program also loads these, all from Debian's packages; nothing of them is in the
Windows exe. Licences as Debian's copyright files give them:

TEXT
for p in libx11-6 libxext6 libfontconfig1 libcups2 libglib2.0-0; do
  case $p in
    libx11-6|libxext6) lic="MIT/X11 licences" ;;
    libfontconfig1) lic="MIT-style (fontconfig's licence)" ;;
    libcups2) lic="Apache-2.0 with an exception for GPL-2 and LGPL-2 software" ;;
    libglib2.0-0) lic="LGPL-2.1 or later (GIO, for the desktop portal)" ;;
  esac
  echo "- $p $(pkg_version $p): $lic."
done
} >"$out"
echo "write-third-party-notices: $out"

#!/usr/bin/env bash
# Checks the two downloads that scripts/package made: what each holds, that the programs in
# them run from there, and that both convert a save state to the same content.
#   check-packages.sh DEB ZIP
set -euo pipefail
deb=$1 zip=$2
version=$(sed -n 's/^project(Vantrixer VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
problems=0
problem() { echo "package check: $*" >&2; problems=$((problems + 1)); }

# --- the Debian package, unpacked where nothing is installed ---
dpkg-deb -x "$deb" "$scratch/deb"
for file in usr/bin/vantrixer usr/bin/vantrixer-cli usr/bin/vantrixer-thumbnailer \
  usr/share/man/man1/vantrixer-cli.1 usr/share/applications/vantrixer.desktop \
  usr/share/mime/packages/vantrixer.xml usr/share/thumbnailers/vantrixer.thumbnailer \
  usr/share/icons/hicolor/48x48/apps/vantrixer.png usr/share/icons/hicolor/scalable/apps/vantrixer.svg \
  usr/share/bash-completion/completions/vantrixer-cli usr/share/zsh/vendor-completions/_vantrixer-cli \
  usr/share/fish/vendor_completions.d/vantrixer-cli.fish; do
  [ -e "$scratch/deb/$file" ] || problem "$(basename "$deb") lacks /$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 zlib1g qt6-qpa-plugins; do
  grep -q "$needed" <<<"$depends" || problem "$(basename "$deb") does not depend on $needed: $depends"
done
for program in vantrixer vantrixer-cli; do
  if ldd "$scratch/deb/usr/bin/$program" | grep -q 'not found'; then
    problem "/usr/bin/$program needs a library the system lacks"
  fi
done
cli="$scratch/deb/usr/bin/vantrixer-cli"
[ "$("$cli" --version)" = "vantrixer-cli $version" ] || problem "the packaged vantrixer-cli says $("$cli" --version)"

# --- the Windows download ---
unzip -q "$zip" -d "$scratch/zip"
windows="$scratch/zip/$(basename "$zip" .zip)"
for file in vantrixer.exe vantrixer-cli.exe README.md licences/zlib.txt; do
  [ -e "$windows/$file" ] || problem "$(basename "$zip") lacks $file"
done
# Nothing to ship beside the programs: only libraries every Windows has.
for program in vantrixer.exe vantrixer-cli.exe; do
  libraries=$(x86_64-w64-mingw32-objdump -p "$windows/$program" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z')
  for library in $libraries; do
    case $library in
      kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | shell32.dll | msvcrt.dll | advapi32.dll) ;;
      *) problem "$program needs $library, which Windows does not have" ;;
    esac
  done
done
wine_cli() { wine "$windows/vantrixer-cli.exe" "$@" 2>/dev/null | tr -d '\r'; }
[ "$(wine_cli --version)" = "vantrixer-cli $version" ] || problem "vantrixer-cli.exe says $(wine_cli --version)"

# --- both convert alike: a blank state there and back, under names in two scripts, the
# second time over the files the first made ---
export LC_ALL=C.UTF-8  # wine hands the names on as UTF-8
work=$scratch/work
mkdir -p "$work/linux" "$work/windows"
# put BYTE OFFSET FILE: one byte written into a file in place.
put() { printf "$1" | dd of="$3" bs=1 seek="$2" conv=notrunc status=none; }
for side in linux windows; do
  head -c 505766 /dev/zero >"$work/$side/игра.sv0"
  put '\x1f' 184 "$work/$side/игра.sv0"  # the processor in system mode, as a real state has it
  printf '%160s%-16s%16s' '' 'PACKAGE CHECK' '' | tr ' ' '\0' >"$work/$side/café.gba"
  put '\x96' 178 "$work/$side/café.gba"  # the byte every cartridge header holds
done
for round in 1 2; do
  (cd "$work/linux" && "$cli" to-sgm -q -f игра.sv0 --rom café.gba && "$cli" to-sv0 -q -f игра1.sgm -o back.sv0) ||
    problem "the packaged vantrixer-cli cannot convert (round $round)"
  (cd "$work/windows" && wine_cli to-sgm -q -f игра.sv0 --rom café.gba && wine_cli to-sv0 -q -f игра1.sgm -o back.sv0) ||
    problem "vantrixer-cli.exe cannot convert (round $round)"
done
for file in игра1.sgm back.sv0; do
  "$cli" diff -q "$work/linux/$file" "$work/windows/$file" ||
    problem "$file differs between the Linux and the Windows program"
done

[ "$problems" -eq 0 ] || exit 1
echo "packages checked: $(basename "$deb"), $(basename "$zip")"

#!/usr/bin/env bash
# Checks the two downloads that scripts/package made: what each holds, that the programs in
# them run from there, that both convert a save state to the same content, and that with the
# Debian package installed the desktop knows its file types.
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
  usr/share/man/man1/vantrixer-cli.1.gz usr/share/man/man1/vantrixer.1.gz \
  usr/share/man/man1/vantrixer-thumbnailer.1.gz \
  usr/share/doc/vantrixer/copyright usr/share/doc/vantrixer/changelog.gz \
  usr/share/applications/vantrixer.desktop \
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
licence_terms="Permission is hereby granted, free of charge"
grep -q "$licence_terms" "$scratch/deb/usr/share/doc/vantrixer/copyright" ||
  problem "$(basename "$deb")'s copyright file lacks the licence"
cli="$scratch/deb/usr/bin/vantrixer-cli"
[ "$("$cli" --version)" = "vantrixer-cli $version" ] || problem "the packaged vantrixer-cli says $("$cli" --version)"

# --- the Windows download ---
unzip -q "$zip" -d "$scratch/zip"
windows="$scratch/zip/$(basename "$zip" .zip)"
for file in vantrixer.exe vantrixer-cli.exe README.txt LICENSE.txt licences/zlib.txt; do
  [ -e "$windows/$file" ] || problem "$(basename "$zip") lacks $file"
done
# The Linux README would send a Windows user to bash and to pictures the zip lacks.
[ -e "$windows/README.md" ] && problem "$(basename "$zip") holds the Linux README.md"
grep -q "$licence_terms" "$windows/LICENSE.txt" || problem "$(basename "$zip")'s LICENSE.txt lacks the licence"
if grep -qE 'bash|scripts/|docs/' "$windows/README.txt"; then
  problem "$(basename "$zip")'s README.txt speaks of Linux shell scripts or pictures"
fi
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
# Windows has no man pages: the help points to the README beside the program.
windows_help=$(wine_cli --help)
grep -q 'README.txt' <<<"$windows_help" || problem "vantrixer-cli.exe --help does not point to README.txt"
grep -q 'vantrixer-cli(1)' <<<"$windows_help" && problem "vantrixer-cli.exe --help points to a man page"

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

# --- the file types, with the package installed ---
# SGML documents claim *.sgm as well; the desktop must take a save state for ours. Installed
# for the check only, unless it was installed before.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
installed_before=$(dpkg-query -W -f='${Status}' vantrixer 2>/dev/null | grep -c 'install ok installed' || true)
if $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$(realpath "$deb")" \
  >"$scratch/install.log" 2>&1; then
  cp "$work/linux/игра1.sgm" "$scratch/game1.sgm"
  # Outside a desktop session, as a fresh user: xdg-mime reads the shared MIME database.
  query() { env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION HOME="$scratch/home" xdg-mime query "$@"; }
  mkdir -p "$scratch/home"
  for file in "$scratch/game1.sgm" "$work/linux/back.sv0"; do
    case $file in *.sgm) wanted=application/x-vba-save-state ;; *) wanted=application/x-vantrix-save-state ;; esac
    type=$(query filetype "$file" 2>&1)
    [ "$type" = "$wanted" ] || problem "with the package installed, xdg-mime query filetype $(basename "$file") says $type"
    echo "xdg-mime query filetype $(basename "$file"): $type"
    handler=$(query default "$wanted" 2>&1)
    [ "$handler" = vantrixer.desktop ] || problem "with the package installed, $wanted opens with '$handler'"
  done
  if [ "$installed_before" -eq 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vantrixer >"$scratch/remove.log" 2>&1 ||
      problem "the package could not be removed again: $(tail -1 "$scratch/remove.log")"
  fi
else
  problem "the package does not install: $(tail -3 "$scratch/install.log")"
fi

[ "$problems" -eq 0 ] || exit 1
echo "packages checked: $(basename "$deb"), $(basename "$zip")"

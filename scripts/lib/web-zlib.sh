#!/usr/bin/env bash
# zlib for the WebAssembly build, compiled by emcc from Debian's source package: emscripten's
# own port of it would be downloaded. Only bookworm's main archive serves sources, so apt gets
# a private list that names it, kept beside the build.
#   web-zlib.sh DIR   leaves DIR/include/{zlib,zconf}.h and DIR/lib/libz.a (once)
set -euo pipefail
out=$(realpath -m "$1")
[ -f "$out/lib/libz.a" ] && exit 0
apt_dir=$out/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$out/source" "$out/include" "$out/lib"
echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt_dir/sources.list"
options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -q)
apt-get "${options[@]}" update >/dev/null
(cd "$out/source" && apt-get "${options[@]}" source zlib >/dev/null)
source_dir=$(find "$out/source" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -n 1)
[ -n "$source_dir" ] || { echo "web-zlib.sh: apt-get source zlib gave no source folder" >&2; exit 1; }
objects=()
for file in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
  emcc -O2 -c "$source_dir/$file.c" -o "$out/source/$file.o"
  objects+=("$out/source/$file.o")
done
emar rcs "$out/lib/libz.a" "${objects[@]}"
cp "$source_dir/zlib.h" "$source_dir/zconf.h" "$out/include/"

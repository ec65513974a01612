#!/usr/bin/env bash
# Asks Windows' own conversion calls (under Wine) what the portable layer must reproduce:
#   1. builds winprobe.exe with MinGW-w64 (the -posix compiler, linked -static so Wine needs
#      no MinGW runtime DLLs beside it);
#   2. prints how MultiByteToWideChar(65001, 0) decodes each sequence of utf8_cases.txt,
#      once with its length and once zero-terminated (length -1);
#   3. dumps code pages 1252 and 936, regenerates ../code_page_corrections.inc from them and
#      checks that the library's corrected pages now match Windows for every input.
# Needs: g++-mingw-w64-x86-64 wine64 (Debian). Output goes to build/probe under the repo.
# Wine's UTF-8 decoder differs from Windows when the input ends inside a sequence (see
# ../utf8.cc); rows of that kind show Wine's answer, not the one the library gives.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
out="$repo/build/probe"
mkdir -p "$out"
export WINEDEBUG=-all WINEPREFIX="$out/wineprefix"
wine=/usr/lib/wine/wine64

x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -o "$out/winprobe.exe" "$here/winprobe.cc"
probe() { "$wine" "$out/winprobe.exe" | tr -d '\r'; }

echo "== UTF-8 decoding: bytes | with length | zero-terminated"
grep -v '^#' "$here/utf8_cases.txt" | grep -v '^$' | while read -r bytes; do
  echo "m 65001 0 0 16 $bytes"
  echo "m 65001 0 -1 16 $bytes"
done | probe | sed 's/ CCCC//g' | paste - - |
  paste <(grep -v '^#' "$here/utf8_cases.txt" | grep -v '^$') - | column -t -s $'\t'

echo "== code pages"
echo "dump 1252" | probe >"$out/dump1252.txt"
echo "dump 936" | probe >"$out/dump936.txt"
g++ -std=c++20 -O2 -I"$repo" -o "$out/make_code_page_corrections" \
  "$here/make_code_page_corrections.cc" "$repo/corvane/platform/ansi_code_page.cc"
"$out/make_code_page_corrections" 1252 "$out/dump1252.txt" 936 "$out/dump936.txt" \
  >"$repo/corvane/platform/code_page_corrections.inc"
# Rebuilt so the check sees the corrections just written.
g++ -std=c++20 -O2 -I"$repo" -o "$out/make_code_page_corrections" \
  "$here/make_code_page_corrections.cc" "$repo/corvane/platform/ansi_code_page.cc"
"$out/make_code_page_corrections" --check 1252 "$out/dump1252.txt" 936 "$out/dump936.txt"

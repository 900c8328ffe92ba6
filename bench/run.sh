#!/usr/bin/env bash
# The benchmark command: bench/run.sh
# Builds what it needs (optimised, no sanitizers; the Windows parts in build/win64 and, where
# this machine executes 32-bit code, build/win32), installs the peers it lacks (Debian's 7zip,
# unzip, zip, time, libz-mingw-w64-dev for both widths), measures every figure
# next to its peer in this one run and prints a table: the figure, its peer and the ratio.
#   decode      in-process decode with its CRC check, vexa speed / zlib speed (gzip -6, CRC)
#   extract     whole process, vexa time / peer time (best of 5, the programs taking turns)
#   stub dialog whole process under Wine, dialog (driven by tests/sfx's sfx_drive) time /
#               `vexa.exe extract` time
#   5-byte blocks  in-process, seconds per MB of content; ratio: ordinary blocks / 5-byte blocks
#   peak memory    maximum resident set of the whole process, vexa / peer
#   small method   archive sizes vexa / xz -6 and vexa / 7zz -mx=9; decode speed vexa / xz -dc;
#                  create time (two threads each) vexa / 7zz -mx=9 -mmt=2; encoder memory likewise
# Data sets (26 MB of man pages, of x86-64 shared libraries, and the two interleaved 1 MiB at a
# time; an installer-like folder of Windows programs, data and documentation) are built once
# into $build/bench-data. Set BENCH_SKIP_WINE=1 to leave out the Wine rows.
# Rows that cannot be measured on this machine are printed with the reason.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VEXA_BUILD_DIR:-$root/build}
data=$build/bench-data
work=$build/bench-work
shm=${BENCH_TMPFS:-/dev/shm}/vexa-bench-$$
rows=$work/rows.tsv
jobs=$(nproc)

need=()
for pair in 7zz:7zip unzip:unzip zip:zip zstd:zstd /usr/bin/time:time; do
  command -v "${pair%%:*}" >/dev/null || need+=("${pair#*:}")
done
[ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || need+=(libz-mingw-w64-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing ${need[*]}"
  apt-get install -y -q "${need[@]}" >/dev/null 2>&1 ||
    { apt-get update -q >/dev/null && apt-get install -y -q "${need[@]}" >/dev/null; }
fi

echo "== building (native Release)"
cmake -S "$root" -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_TESTS=OFF >/dev/null
cmake --build "$build/bench" -j "$jobs" --target vexa_bench vexa >/dev/null
bench=$build/bench/bench/vexa_bench
vexa=$build/bench/cli/vexa

rm -rf "$work" && mkdir -p "$work" "$shm"
trap 'rm -rf "$shm"' EXIT
: >"$rows"
row() { printf 'row:\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"; }

echo "== data sets"
"$root/bench/datasets.sh" "$data"
"$bench" prepare "$data" text binaries mix
sync  # the files just written go to disk now, not during the first measurements

echo "== in-process decode, 64-bit"
"$bench" decode "$data" text binaries mix | tee -a "$rows"

echo "== 5-byte blocks"
"$bench" tiny "$work" | tee -a "$rows"

# Best elapsed seconds of a command over $tries tries (3 unless set); `prepare` (not timed)
# runs before each try.
best_time() {
  local prepare=$1 best="" t
  shift
  for ((try = 0; try < ${tries:-3}; ++try)); do
    eval "$prepare"
    /usr/bin/time -f '%e' -o "$work/time.out" "$@" >/dev/null 2>&1
    t=$(tail -1 "$work/time.out")
    best=$(echo "$t ${best:-$t}" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

echo "== the small method: sizes against xz -6 and 7zz -mx=9, decode and create speed"
# Sizes of each data set packed by `vexa create --method small`, `xz -6` and `7zz a -mx=9`
# (solid, one thread); decode speed of `vexa test` against `xz -dc` (ratio: vexa's speed / xz's,
# so above 1 is faster), and the time of `vexa create -j 2 --method small` (the match finder on
# a second thread) against 7zz -mx=9 -mmt=2.
for set in text binaries mix; do
  file=$data/$set.bin
  rm -f "$work/$set.small" "$work/$set.7z"
  tc=$(tries=1 best_time "rm -f '$work/$set.small'" "$vexa" create -q -j 2 --method small "$work/$set.small" "$file")
  xz -6 -c "$file" >"$work/$set.xz"
  t7=$(tries=1 best_time "rm -f '$work/$set.7z'" 7zz a -mx=9 -mmt=2 -bso0 -bsp0 "$work/$set.7z" "$file")
  vs=$(stat -c %s "$work/$set.small")
  xs=$(stat -c %s "$work/$set.xz")
  ss=$(stat -c %s "$work/$set.7z")
  row "size, small, $set, vs xz -6" "vexa $vs B" "xz -6 $xs B" "$(ratio "$vs" "$xs")"
  row "size, small, $set, vs 7zz -mx=9" "vexa $vs B" "7zz $ss B" "$(ratio "$vs" "$ss")"
  row "create --method small -j 2, $set, vs 7zz -mx=9 -mmt=2" "vexa $tc s" "7zz $t7 s" "$(ratio "$tc" "$t7")"
  tv=$(best_time : "$vexa" test -q "$work/$set.small")
  tx=$(best_time : sh -c "xz -dc '$work/$set.xz' >/dev/null")
  row "decode speed, small, $set, vs xz -dc" "vexa test $tv s" "xz -dc $tx s" "$(ratio "$tx" "$tv")"
  rm -f "$work/$set.small" "$work/$set.xz" "$work/$set.7z"
done

echo "== installer-like payload: every tool's archive, one run"
# The folder of bench/datasets.sh packed by each tool; the rows give each archive against the
# input's size, and the small method against xz -6 and 7zz -mx=9 (solid; two threads each for
# the time and memory rows).
payload=$data/installer
input=$(du -sb --apparent-size "$payload" | cut -f1)
files_in=$(find "$payload" -type f | wc -l)
rm -f "$work"/installer.*
(cd "$payload" &&
  "$vexa" create -q --method fast "$work/installer.fast.vexa" . &&
  /usr/bin/time -f '%e %M' -o "$work/installer.small.time" \
    "$vexa" create -q -j 2 --method small "$work/installer.small.vexa" . &&
  zip -q -9 -r "$work/installer.zip" . &&
  tar -cf - . | gzip -9 >"$work/installer.tar.gz" &&
  tar -cf - . | zstd -q -19 -T1 >"$work/installer.tar.zst" &&
  tar -cf - . | xz -6 -T1 >"$work/installer.tar.xz" &&
  /usr/bin/time -f '%e %M' -o "$work/installer.7z.time" \
    7zz a -mx=9 -mmt=2 -ms=on -bso0 -bsp0 "$work/installer.7z" .)
read -r vt vm < <(tail -1 "$work/installer.small.time")
read -r st sm < <(tail -1 "$work/installer.7z.time")
row "create --method small -j 2, installer, vs 7zz -mx=9 -mmt=2" "vexa $vt s" "7zz $st s" "$(ratio "$vt" "$st")"
row "encoder peak memory, 2 threads, installer, vs 7zz -mx=9 -mmt=2" "vexa $((vm / 1024)) MB" \
  "7zz $((sm / 1024)) MB" "$(ratio "$vm" "$sm")"
for pair in "vexa create --method fast:installer.fast.vexa" "zip -9 -r:installer.zip" \
  "tar | gzip -9:installer.tar.gz" "tar | zstd -19:installer.tar.zst" "tar | xz -6:installer.tar.xz" \
  "7zz a -mx=9:installer.7z" "vexa create --method small:installer.small.vexa"; do
  size=$(stat -c %s "$work/${pair#*:}")
  row "size, installer ($files_in files), ${pair%%:*}, vs input" "$size B" "input $input B" \
    "$(ratio "$size" "$input")"
done
vs=$(stat -c %s "$work/installer.small.vexa")
row "size, small, installer, vs xz -6" "vexa $vs B" "xz -6 $(stat -c %s "$work/installer.tar.xz") B" \
  "$(ratio "$vs" "$(stat -c %s "$work/installer.tar.xz")")"
row "size, small, installer, vs 7zz -mx=9" "vexa $vs B" "7zz $(stat -c %s "$work/installer.7z") B" \
  "$(ratio "$vs" "$(stat -c %s "$work/installer.7z")")"
tv=$(best_time : "$vexa" test -q "$work/installer.small.vexa")
tx=$(best_time : sh -c "xz -dc '$work/installer.tar.xz' >/dev/null")
row "decode speed, small, installer, vs xz -dc" "vexa test $tv s" "xz -dc $tx s" "$(ratio "$tx" "$tv")"
rm -f "$work"/installer.*

echo "== 10,000 small files: archives"
files=$work/files
"$bench" files "$files/set" 10000 "$data/text.bin"
(cd "$files" && "$vexa" create -q "$work/set.vexa" set &&
  7zz a -bso0 -bsp0 "$work/set.7z" set && zip -qr "$work/set.zip" set &&
  tar -czf "$work/set.tar.gz" set)

echo "== 10,000 small files in one run of the small method: vexa test against the fast archive"
# In order, each run is decoded once: the whole set costs about one decode of its content.
(cd "$files" && "$vexa" create -q --method small "$work/set-small.vexa" set)
ts=$(best_time : "$vexa" test -q "$work/set-small.vexa")
tf=$(best_time : "$vexa" test -q "$work/set.vexa")
row "test 10,000 files, small (one run), vs fast" "small $ts s, $(stat -c %s "$work/set-small.vexa") B" \
  "fast $tf s, $(stat -c %s "$work/set.vexa") B" "$(ratio "$ts" "$tf")"

echo "== 10,000 small files: extraction"
# Seconds one run of a command takes, to the millisecond.
elapsed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
for place in tmpfs disk; do
  out=$work/out
  [ "$place" = tmpfs ] && out=$shm/out
  clean="rm -rf '$out'; mkdir -p '$out'; sync"
  # On disk the last try's folder is moved aside, not deleted: file creation right after a
  # large delete spends most of its time on the freed inodes, for every program alike, and
  # the figures then swing from run to run. The folders go once all tries are done.
  [ "$place" = disk ] && clean="[ ! -e '$out' ] || mv '$out' \$(mktemp -u '$out.old.XXXXXX'); mkdir -p '$out'; sync"
  # The programs take turns, try after try, so that a slow spell of the machine or of the file
  # system falls on all of them alike; each keeps its best time.
  declare -A best=()
  for ((try = 0; try < ${tries:-5}; ++try)); do
    for program in vexa "7zz x" unzip "tar -xzf"; do
      eval "$clean"
      case $program in
        vexa) t=$(elapsed "$vexa" extract -q -o "$out" "$work/set.vexa") ;;
        "7zz x") t=$(elapsed 7zz x -y -bso0 -bsp0 "-o$out" "$work/set.7z") ;;
        unzip) t=$(elapsed unzip -q "$work/set.zip" -d "$out") ;;
        *) t=$(elapsed tar -xzf "$work/set.tar.gz" -C "$out") ;;
      esac
      best[$program]=$(awk -v a="$t" -v b="${best[$program]:-$t}" 'BEGIN { print (a < b) ? a : b }')
    done
  done
  for peer in "7zz x" unzip "tar -xzf"; do
    row "extract 10,000 files, $place, vs $peer" "vexa ${best[vexa]} s" "$peer ${best[$peer]} s" \
      "$(ratio "${best[vexa]}" "${best[$peer]}")"
  done
  unset best
done
rm -rf "$work"/out "$work"/out.old.* "$shm/out"

echo "== peak memory, 100 MB archive"
"$bench" archive "$work" big 100000000
(cd "$work" && mkdir -p bigset && mv big.bin bigset/big.bin &&
  7zz a -bso0 -bsp0 big.7z bigset && zip -qr big.zip bigset && tar -czf big.tar.gz bigset)
# Maximum resident set in MB of one run, its output removed afterwards.
peak() {
  local kb
  rm -rf "$work/out" && mkdir -p "$work/out"
  /usr/bin/time -f '%M' -o "$work/time.out" "$@" >/dev/null 2>&1
  kb=$(tail -1 "$work/time.out")
  rm -rf "$work/out"
  awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }'
}
mv=$(peak "$vexa" extract -q -o "$work/out" "$work/big.vexa")
for peer in "7zz x" unzip "tar -xzf"; do
  case $peer in
    "7zz x") p=$(peak 7zz x -y -bso0 -bsp0 "-o$work/out" "$work/big.7z") ;;
    unzip) p=$(peak unzip -q "$work/big.zip" -d "$work/out") ;;
    *) p=$(peak tar -xzf "$work/big.tar.gz" -C "$work/out") ;;
  esac
  row "peak memory, 100 MB archive, vs $peer" "vexa ${mv} MB" "$peer ${p} MB" "$(ratio "$mv" "$p")"
done

# Windows rows, for each width: in-process decode under Wine against zlib built for Windows of
# that width, and the stub's dialog against vexa.exe extract. A width this machine cannot run is
# named in the table with the reason.
windows_rows() {
  local width=$1 bits toolchain win
  case $width in
    win32) bits=32 toolchain=i686 ;;
    *) bits=64 toolchain=x86_64 ;;
  esac
  echo "== Windows build (build/$width) and $bits-bit Wine"
  (
    source "$root/scripts/wine-env.sh" "$build/wineprefix-bench" null "$width"
    trap stop_wine EXIT
    cmake -S "$root" -B "$build/$width" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$toolchain.cmake" >/dev/null
    cmake --build "$build/$width" -j "$jobs" --target vexa_bench sfx_drive sfxstub vexa >/dev/null
    win=$build/$width

    echo "== in-process decode, $bits-bit under Wine"
    "$wine" "$win/bench/vexa_bench.exe" decode "$("$wine" winepath -w "$data")" text binaries mix </dev/null |
      tr -d '\r' | sed "s/^row:\tdecode /row:\tdecode $bits-bit under Wine, /" | tee -a "$rows"

    echo "== the $bits-bit stub's dialog under Wine"
    # Both whole Wine processes: sfx_drive starts the self-extractor, types the destination,
    # presses Extract, answers its questions and closes it; vexa.exe extracts the same file.
    for count in 2000 10000; do
      dir=$work/sfx$count-$width
      mkdir -p "$dir"
      if [ "$count" = 10000 ]; then
        src=$files
        label="10,000 files"
      else
        src=$work/files$count
        label="2,000 files"
        [ -d "$src/set" ] || "$bench" files "$src/set" "$count" "$data/text.bin"
      fi
      (cd "$src" && "$vexa" sfx -q --stub "$win/sfx/sfxstub.exe" "$dir/setup.exe" set)
      d=$(tries=1 best_time "rm -rf '$dir/dialog'; sync" \
        "$wine" "$win/tests/sfx/sfx_drive.exe" "$dir/setup.exe" "$dir/dialog/" -)
      t=$(tries=1 best_time "rm -rf '$dir/tool'; sync" \
        "$wine" "$win/cli/vexa.exe" extract -q -o "$("$wine" winepath -w "$dir/tool")" "$("$wine" winepath -w "$dir/setup.exe")")
      if [ -d "$dir/dialog/set" ]; then
        row "$bits-bit stub dialog, $label" "dialog ${d} s" "vexa.exe extract ${t} s" "$(ratio "$d" "$t")"
      else
        row "$bits-bit stub dialog, $label" "dialog failed after ${d} s" "vexa.exe extract ${t} s" "-"
      fi
      rm -rf "$dir"
    done

    echo "== the $bits-bit stub's decoder (small method), silent, under Wine"
    # The stub itself (its -Os code) extracts the three data sets silently; the same run of a
    # stub holding one small file is taken off, which leaves the decoding and the writes.
    dir=$work/stub-small-$width
    mkdir -p "$dir/sets" "$dir/tiny"
    cp "$data"/text.bin "$data"/binaries.bin "$data"/mix.bin "$dir/sets/"
    echo tiny >"$dir/tiny/tiny.txt"
    for payload in sets tiny; do
      # (--switches: without it a self-extractor ignores /S and waits in its dialog.)
      (cd "$dir" && "$vexa" sfx -q --switches --method small --stub "$win/sfx/sfxstub.exe" \
        "$dir/$payload.exe" "$payload")
      best_time "rm -rf '$dir/out'" timeout 600 "$wine" "$dir/$payload.exe" /S \
        "/D=$("$wine" winepath -w "$dir/out")" >"$dir/$payload.time"
      [ -e "$dir/out/$payload" ] || echo "the $bits-bit stub extracted nothing from $payload.exe"
    done
    awk -v a="$(cat "$dir/sets.time")" -v b="$(cat "$dir/tiny.time")" 'BEGIN { printf "%.3f", a - b }' \
      >"$work/stub-small-decode.$bits"
    rm -rf "$dir"
  )
}
not_measured() { row "$1" "not measured here: $2" "-" "-"; }

if [ "${BENCH_SKIP_WINE:-0}" = 1 ]; then
  not_measured "Windows rows (decode under Wine, stub dialog)" "BENCH_SKIP_WINE=1"
else
  windows_rows win64
  if why=$("$root/scripts/probe-32bit.sh"); then
    windows_rows win32
  else
    not_measured "decode 32-bit under Wine; 32-bit stub dialog" "$why"
  fi
  if [ -f "$work/stub-small-decode.32" ] && [ -f "$work/stub-small-decode.64" ]; then
    t32=$(cat "$work/stub-small-decode.32")
    t64=$(cat "$work/stub-small-decode.64")
    row "32-bit stub's small decoder, 78 MB silent, vs the 64-bit stub" "32-bit ${t32} s" \
      "64-bit ${t64} s" "$(ratio "$t64" "$t32")"
  fi
fi

echo
echo "== results (ratio: see the head of bench/run.sh)"
{
  printf 'figure\tvexa\tpeer\tratio\n'
  sed 's/^row:\t//' "$rows"
} | column -t -s $'\t'

#!/usr/bin/env bash
# Builds the three real-file sets of about 26 MB each into DIR (kept between runs):
#   text.bin      man pages, decompressed and concatenated
#   binaries.bin  x86-64 shared libraries
#   mix.bin       the two interleaved 1 MiB at a time
#   installer/    a folder shaped like an installer's payload, about 800 files and 97 MB: 32-bit
#                 Windows programs and DLLs (Wine's own, or its 64-bit ones where 32-bit Wine
#                 is missing), their data files and HTML/text documentation
# Usage: bench/datasets.sh DIR
set -euo pipefail
dir=$1
size=$((26 * 1000 * 1000))
mkdir -p "$dir"

# Concatenates the files named on stdin, each through the command given, (sorted, so every run picks the same) up to $size bytes.
fill() {
  local out=$1 tmp=$1.part
  : >"$tmp"
  while IFS= read -r file; do
    "${@:2}" "$file" >>"$tmp" 2>/dev/null || true
    [ "$(stat -c %s "$tmp")" -ge "$size" ] && break
  done
  truncate -s "$size" "$tmp"
  mv "$tmp" "$out"
}

if [ ! -s "$dir/text.bin" ]; then
  fill "$dir/text.bin" zcat < <(find /usr/share/man/man[1-8] -name '*.gz' -type f | LC_ALL=C sort)
fi
if [ ! -s "$dir/binaries.bin" ]; then
  fill "$dir/binaries.bin" cat < <(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' \
    -type f -size +16k | LC_ALL=C sort)
fi
if [ ! -s "$dir/mix.bin" ]; then
  mib=$((1 << 20))
  chunks=$(((size + mib - 1) / mib))
  : >"$dir/mix.part"
  for ((i = 0; i < chunks; i += 2)); do
    dd if="$dir/text.bin" bs=$mib skip=$((i / 2)) count=1 status=none >>"$dir/mix.part"
    dd if="$dir/binaries.bin" bs=$mib skip=$((i / 2)) count=1 status=none >>"$dir/mix.part"
  done
  truncate -s "$size" "$dir/mix.part"
  mv "$dir/mix.part" "$dir/mix.bin"
fi

# Copies the files named on stdin (sorted by the caller) into DIR, keeping their paths below
# ROOT, until BUDGET bytes are there; files above 4 MB are left out, as an installer's rarely are,
# and so is a name that differs from one already taken only in case (one file on Windows).
copy_up_to() {
  local dir=$1 root=$2 budget=$3 total=0 file size
  local -A taken=()
  while IFS= read -r file; do
    size=$(stat -c %s "$file")
    [ "$size" -gt 4000000 ] && continue
    [ -n "${taken[${file,,}]:-}" ] && continue
    taken[${file,,}]=1
    mkdir -p "$dir/$(dirname "${file#"$root"/}")"
    cp "$file" "$dir/${file#"$root"/}"
    total=$((total + size))
    [ "$total" -ge "$budget" ] && break
  done
  return 0
}

if [ ! -d "$dir/installer" ]; then
  rm -rf "$dir/installer.part"
  programs=/usr/lib/i386-linux-gnu/wine/i386-windows
  [ -d "$programs" ] || programs=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  copy_up_to "$dir/installer.part/bin" "$programs" $((62 * 1000 * 1000)) \
    < <(find "$programs" -type f \( -name '*.dll' -o -name '*.exe' \) | LC_ALL=C sort)
  copy_up_to "$dir/installer.part/data" /usr/share/wine $((11 * 1000 * 1000)) \
    < <(find /usr/share/wine -type f | LC_ALL=C sort)
  copy_up_to "$dir/installer.part/doc" /usr/share/doc $((24 * 1000 * 1000)) \
    < <(find /usr/share/doc -type f \( -name '*.html' -o -name '*.txt' \) -size +4k |
      LC_ALL=C sort)
  mv "$dir/installer.part" "$dir/installer"
fi

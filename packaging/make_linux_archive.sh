#!/usr/bin/env bash
# Makes the Linux archive: one folder named as the archive, holding both
# programs, their manual pages (and the same as text, for a machine without
# man), the README for players, the licence and the notices of the
# libraries linked in. Every entry is owned by 0:0 and dated
# at the release's epoch, in name order, and gzip stores no name or time, so
# the same programs give the same bytes.
# Usage: make_linux_archive.sh OUTPUT.tar.gz SOURCE_DIR CXX ZKRESET ZKCFG
# The epoch is SOURCE_DATE_EPOCH, else the date of debian/changelog's newest
# entry.
set -euo pipefail
source "$(dirname "$0")/build_facts.sh"

output=$1
source_dir=$2
compiler=$3
zkreset=$4
zkcfg=$5

folder=$(basename "$output" .tar.gz)
version=${folder#zktools-}
version=${version%%-linux-*}
arch=${folder##*-linux-}
epoch=$(release_epoch "$source_dir")

# The Debian package that holds the library file that the compiler links
# for name, and the source package it was built from.
describe_library() {
    local file package
    file=$(readlink -f "$("$compiler" -print-file-name="$1")")
    if package=$(dpkg -S "$file" 2>/dev/null | cut -d: -f1) && [ -n "$package" ]; then
        dpkg-query -W -f="  $1: Debian's package \${Package} \${Version},
    built from its source package \${source:Package} \${source:Version}" "$package"
    else
        echo "  $1: $file, which no Debian package holds"
    fi
}

stage=$(mktemp -d "${output%/*}/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$folder"
install -m 0755 "$zkreset" "$zkcfg" "$stage/$folder/"
install -m 0644 "$source_dir/reset/zkreset.6" "$source_dir/config/zkcfg.6" "$stage/$folder/"
write_manual_texts "$source_dir" "$stage/$folder"
install -m 0644 "$source_dir/packaging/linux-readme.txt" "$stage/$folder/README.txt"
install -m 0644 "$source_dir/LICENSE" "$stage/$folder/LICENSE.txt"
awk -v version="$version" -v arch="$arch" -v c_library="$(describe_library libc.a)" \
    -v cxx_library="$(describe_library libstdc++.a)" -v gcc_library="$(describe_library libgcc.a)" '
    $0 == "@C_LIBRARY@" { print c_library; next }
    $0 == "@CXX_LIBRARIES@" { print cxx_library; print gcc_library; next }
    { gsub(/@VERSION@/, version); gsub(/@ARCH@/, arch); print }
' "$source_dir/packaging/linux-third-party.txt" >"$stage/THIRD-PARTY.txt"
install -m 0644 "$stage/THIRD-PARTY.txt" "$stage/$folder/THIRD-PARTY.txt"
chmod 0755 "$stage/$folder"

tar -C "$stage" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$epoch" -cf - "$folder" | gzip -9n >"$stage/archive.tar.gz"
mv "$stage/archive.tar.gz" "$output"

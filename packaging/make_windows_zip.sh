#!/usr/bin/env bash
# Makes the Windows ZIP: both programs, stripped, and the texts for players
# (the README, the manual pages as text, the licence and the notices) with
# Windows line ends. Entries are stored in name order, dated at the
# release's epoch, with no extra fields (zip -X: no owner, no access time),
# so the same programs give the same bytes.
# Usage: make_windows_zip.sh OUTPUT.zip SOURCE_DIR STRIP ZKRESET.EXE ZKCFG.EXE
# The epoch is SOURCE_DATE_EPOCH, else the date of debian/changelog's newest
# entry.
set -euo pipefail
source "$(dirname "$0")/build_facts.sh"

output=$1
source_dir=$2
strip=$3
zkreset=$4
zkcfg=$5

epoch=$(release_epoch "$source_dir")

stage=$(mktemp -d "${output%/*}/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/zip"
# strip stamps the current time into a program's header, or the epoch.
SOURCE_DATE_EPOCH=$epoch "$strip" -o "$stage/zip/zkreset.exe" "$zkreset"
SOURCE_DATE_EPOCH=$epoch "$strip" -o "$stage/zip/zkcfg.exe" "$zkcfg"
for text in packaging/windows-readme.txt:README.txt LICENSE:LICENSE.txt \
    packaging/windows-third-party.txt:THIRD-PARTY.txt; do
    sed 's/$/\r/' "$source_dir/${text%%:*}" >"$stage/zip/${text#*:}"
done
# The manual pages, as text: Windows has no man.
write_manual_texts "$source_dir" "$stage/zip" crlf
chmod 0644 "$stage"/zip/*
chmod 0755 "$stage"/zip/*.exe
touch -d "@$epoch" "$stage"/zip/*
# A ZIP stores local times: the same in every time zone.
(cd "$stage/zip" && LC_ALL=C ls | TZ=UTC zip -X -9 -q "$stage/archive.zip" -@)
mv "$stage/archive.zip" "$output"

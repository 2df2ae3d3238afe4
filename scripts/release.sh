#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signs a build and writes what the download server hands out: "Query.asp" (the JSON answer
# of the update check) and "Download.asp" (the program or its ZIP archive), for any web server
# that serves files and ignores the query string (?ID=...).
#
#   scripts/release.sh --key KEY.pem --id '{GUID}' --version 1.1.0.0 --file quorrel|build.zip \
#                      --out DIR [--date 2026-12-24T08:00:00]
#   scripts/release.sh --key KEY.pem --public-key     prints the value of QUORREL_UPDATE_PUBLIC_KEY
#   scripts/release.sh --new-key KEY.pem              makes a new Ed25519 key pair (keep it secret)
#
# The signature is Ed25519 over the UTF-8 text "{GUID}" LF version LF size LF sha256-hex.
set -euo pipefail

die() { echo "release.sh: $*" >&2; exit 1; }

key="" id="" version="" file="" out="" date="" mode=release
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key="$2"; shift 2 ;;
    --id) id="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --file) file="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --date) date="$2"; shift 2 ;;
    --public-key) mode=public; shift ;;
    --new-key) mode=new; key="$2"; shift 2 ;;
    *) die "unknown argument: $1" ;;
  esac
done

command -v openssl >/dev/null || die "openssl is needed"

case "$mode" in
  new)
    [ -e "$key" ] && die "$key exists; not overwritten"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    exit 0 ;;
  public)
    [ -r "$key" ] || die "no key file: $key"
    openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64
    exit 0 ;;
esac

[ -r "$key" ] || die "no key file (--key)"
[[ "$id" =~ ^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$ ]] \
  || die "the identifier must be a GUID in braces, upper-case hexadecimal (--id)"
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || die "the version must be dotted digits (--version)"
[ -f "$file" ] || die "no such file (--file): $file"
[ -n "$out" ] || die "no output folder (--out)"
[ -n "$date" ] || date=$(date -u +%Y-%m-%dT%H:%M:%SZ)

size=$(stat -c %s -- "$file")
[ "$size" -gt 0 ] || die "the file is empty"
sha=$(sha256sum -- "$file" | cut -d' ' -f1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n%s\n%s\n%s' "$id" "$version" "$size" "$sha" >"$work/signed"
openssl pkeyutl -sign -inkey "$key" -rawin -in "$work/signed" -out "$work/sig"
signature=$(base64 -w0 "$work/sig")

mkdir -p -- "$out"
cp -- "$file" "$out/Download.asp.new"
cat >"$out/Query.asp.new" <<JSON
{
  "LastUpdate": "$date",
  "FileInfo": { "ProductVersion": "$version" },
  "DownloadSize": $size,
  "SHA256": "$sha",
  "Signature": "$signature"
}
JSON
mv -f -- "$out/Download.asp.new" "$out/Download.asp"
mv -f -- "$out/Query.asp.new" "$out/Query.asp"
echo "release.sh: $version, $size bytes, sha256 $sha -> $out"

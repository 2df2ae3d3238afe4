#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signs a build and writes what the download server hands out: "Query.asp" (the JSON answer
# of the update check) and "Download.asp" (the program or its ZIP archive), for any web server
# that serves files and ignores the query string (?ID=...).
#
#   scripts/release.sh --key KEY.pem --id '{GUID}' --version 1.1.0.0 --file quorrel|build.zip \
#                      --out DIR --previous 1.0.3.0 [--date 2026-12-24T08:00:00]
#   scripts/release.sh --key KEY.pem --public-key     prints the value of QUORREL_UPDATE_PUBLIC_KEY
#   scripts/release.sh --new-key KEY.pem              makes a new Ed25519 key pair (keep it secret)
#
# The signature is Ed25519 over the UTF-8 text "{GUID}" LF version LF size LF sha256-hex.
#
# The program offers a release only when its version's value is above its own, and it reads a
# version as a decimal number with every dot after the first dropped: 1.0.3.0 is 1.030 = 1.03,
# 1.0.10.0 is 1.0100 = 1.01, which is lower. A version that does not order above --previous
# (the release users have now) is refused: no user would ever be offered it.
set -euo pipefail

die() { echo "release.sh: $*" >&2; exit 1; }

key="" id="" version="" previous="" file="" out="" date="" mode=release
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key="$2"; shift 2 ;;
    --id) id="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --previous) previous="$2"; shift 2 ;;
    --file) file="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --date) date="$2"; shift 2 ;;
    --public-key) mode=public; shift ;;
    --new-key) mode=new; key="$2"; shift 2 ;;
    *) die "unknown argument: $1" ;;
  esac
done

command -v openssl >/dev/null || die "openssl is needed"

# A version's value as the program orders it, as a decimal text: "1.0.10.0" gives "1.0100".
version_value() {
  local int=${1%%.*} frac=""
  [[ "$1" == *.* ]] && frac=${1#*.} && frac=${frac//./}
  echo "$int.$frac"
}

# The value as a person reads it: no leading zeros before the point, none trailing after it.
shown_value() {
  local int=${1%%.*} frac=${1#*.}
  int=${int#"${int%%[!0]*}"}
  frac=${frac%"${frac##*[!0]}"}
  echo "${int:-0}${frac:+.$frac}"
}

# Whether the value a is above the value b (both from version_value).
value_above() {
  local a b ai bi af bf
  a=$(shown_value "$1"); b=$(shown_value "$2")
  ai=${a%%.*} bi=${b%%.*}
  [[ "$a" == *.* ]] && af=${a#*.} || af=""
  [[ "$b" == *.* ]] && bf=${b#*.} || bf=""
  [ ${#ai} -ne ${#bi} ] && { [ ${#ai} -gt ${#bi} ]; return; }
  [ "$ai" != "$bi" ] && { [[ "$ai" > "$bi" ]]; return; }
  while [ ${#af} -lt ${#bf} ]; do af="${af}0"; done
  while [ ${#bf} -lt ${#af} ]; do bf="${bf}0"; done
  [[ "$af" > "$bf" ]]
}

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
if [ -n "$previous" ]; then
  [[ "$previous" =~ ^[0-9]+(\.[0-9]+)*$ ]] || die "the previous version must be dotted digits (--previous)"
  new_value=$(version_value "$version") old_value=$(version_value "$previous")
  value_above "$new_value" "$old_value" \
    || die "version $version orders as $(shown_value "$new_value"), not above the previous release" \
      "$previous ($(shown_value "$old_value")): the program compares versions as decimal numbers" \
      "with every dot after the first dropped, so no user would be offered it; nothing was signed"
else
  echo "release.sh: warning: no --previous release given; not checked that $version orders above it" >&2
fi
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

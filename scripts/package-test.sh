#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a copy of the source tree, checks it with lintian, installs it
# with apt, uses the installed program (--version, a batch stretch of the sample picture, a
# start under Xvfb that maps the window), and removes it again, leaving no file of it behind.
# Installs the packaging tools it needs. Skipped, with a line saying so, where this machine
# cannot install packages (not root and no password-less sudo).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUORREL_JOBS:-$(nproc)}

say() { echo "package-test: $*"; }
installed=0
# A failure after the install removes the package again, so that the next run finds none.
fail() {
  echo "package-test: FAILED: $*" >&2
  if [ "$installed" -eq 1 ]; then
    "${sudo_cmd[@]}" apt-get purge -y -qq quorrel >/dev/null 2>&1 || true
  fi
  exit 1
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1 || ! sudo -n true 2>/dev/null; then
    say "skipped: installing a package needs root or password-less sudo here"
    exit 0
  fi
  sudo_cmd=(sudo -n)
fi
if dpkg-query -W -f='${Status}' quorrel 2>/dev/null | grep -q "install ok installed"; then
  fail "a quorrel package is installed already; remove it first (this test installs and removes its own)"
fi

export DEBIAN_FRONTEND=noninteractive
"$top/scripts/deps.sh"
tools=(debhelper lintian dpkg-dev fakeroot)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# dpkg-buildpackage writes beside the source folder: a copy in a temporary folder keeps the
# results (and the build) out of the repository. The copy holds what git knows of the tree,
# uncommitted changes included.
source "$top/scripts/xsession.sh"
mkdir "$work/src"
(cd "$top" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
  tar -C "$work/src" -xf -

say "building the package"
(cd "$work/src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b) \
  > "$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "dpkg-buildpackage"; }

version=$(sed -n 's/^project(Quorrel VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$top/CMakeLists.txt")
changelog_version=$(cd "$work/src" && dpkg-parsechangelog -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog says $changelog_version, the build is $version"
deb="$work/quorrel_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$work")"
say "made $(basename "$deb"), depends: $(dpkg-deb -f "$deb" Depends)"

say "lintian"
# lintian leaves a cache file of its own in the temporary folder: it goes into ours.
mkdir "$work/lintian"
TMPDIR="$work/lintian" lintian --fail-on error,warning --display-info "$deb" || fail "lintian"

say "installing"
(cd "$work" && "${sudo_cmd[@]}" apt-get install -y -qq "./$(basename "$deb")") > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install"; }
installed=1
dpkg-query -L quorrel | sort > "$work/files"

# The installed program, in a home of its own, so that no settings of this machine's user change.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

shown=$(/usr/bin/quorrel --version)
[ "$shown" = "Quorrel $version" ] || fail "--version says \"$shown\", not \"Quorrel $version\""

sample="$top/resources/sample/Tower.png"
/usr/bin/quorrel --band 40%:60% --scale 150 --output "$work/out/" "$sample" > "$work/batch.log" 2>&1 ||
  { cat "$work/batch.log"; fail "the batch stretch"; }
height_before=$(identify -format '%h' "$sample")
height_after=$(identify -format '%h' "$work/out/Tower.png")
[ "$height_after" -gt "$height_before" ] ||
  fail "the stretched sample is $height_after rows high, the sample $height_before"

start_xsession
/usr/bin/quorrel "$sample" > "$work/window.log" 2>&1 &
program=$!
pids+=("$program")
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$program" --name 'Quorrel' | head -1) || {
  cat "$work/window.log"
  if kill -0 "$program" 2>/dev/null; then state="still running"; else state="ended"; fi
  say "the windows on the display: $(wmctrl -l 2>&1 | tr '\n' ';')"
  fail "the installed program ($state) showed no window within 30 s"
}
say "window $window: $(xdotool getwindowname "$window")"
kill -TERM "$program"
wait "$program" || fail "the program did not end cleanly on SIGTERM"

say "removing"
"${sudo_cmd[@]}" apt-get purge -y -qq quorrel > "$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get purge"; }
# Its files are gone, and so are its own folders (/usr/share/doc/quorrel); the folders it
# shares with others (/usr/share/man/man1) stay.
left=()
while read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    if [[ "$path" == *quorrel* ]]; then left+=("$path"); fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done < "$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
[ ! -e /usr/bin/quorrel ] || fail "/usr/bin/quorrel is still there"
say "passed: built, linted, installed, used and removed $(basename "$deb")"

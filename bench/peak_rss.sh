# SPDX-License-Identifier: MIT
# Shared by the memory checks (sourced, not run): the executable and GNU time must be there,
# and peak_rss_kb prints the peak resident set, in KiB, of the command it is given.

# require_executable PATH TARGET: stops the check when PATH is no built executable.
require_executable() {
  if [ ! -x "$1" ]; then
    echo "no benchmark executable at $1 (build the $2 target first)" >&2
    exit 2
  fi
  if [ ! -x /usr/bin/time ]; then
    echo "GNU time (/usr/bin/time, Debian package 'time') is needed" >&2
    exit 2
  fi
}

# peak_rss_kb COMMAND...: runs COMMAND (its output dropped) and prints its peak resident set;
# the command's own exit status is returned.
peak_rss_kb() {
  local report status=0
  report=$(mktemp)
  /usr/bin/time -v -o "$report" "$@" > /dev/null 2>&1 || status=$?
  awk -F': ' '/Maximum resident set size/ {print $2}' "$report"
  rm -f "$report"
  return $status
}

#!/usr/bin/env bash
# A copy of a built game for one test run, the one way tests copy the demo:
# every file of FROM except those the engine writes (logs, work files,
# saves, screenshots, which a run must not inherit) goes to TO, so that what
# the run writes stays out of the build tree; then each KEY=VALUE replaces
# that setting in the copy's thetarvel.rc (appended when missing).
#   copy_demo.sh FROM TO [KEY=VALUE]...
set -euo pipefail
from=$1 to=$2
shift 2
mkdir -p "$to"
for f in "$from"/*; do
  case ${f##*/} in
    *.log|*.tmp|*.sav|*.nb|*.smb|tarvel[0-9][0-9][0-9][0-9].bmp) continue ;;
    CMakeFiles|Makefile|cmake_install.cmake) continue ;;
  esac
  cp -r "$f" "$to/"
done
rc="$to/thetarvel.rc"
for setting in "$@"; do
  key=${setting%%=*} value=${setting#*=}
  if grep -q "^$key *=" "$rc"; then
    sed -i "s|^$key *=.*|$key = $value|" "$rc"
  else
    echo "$key = $value" >>"$rc"
  fi
done

#!/usr/bin/env bash
# The layers, as the include lines have them. A folder may include the
# headers of its own folder and of the folders below it, never of one above
# it or beside it:
#   base -> gui -> data -> media (sound; then text, video) -> pda -> engine -> tools
# The SDL back end (gui/sdl), the SDL sound driver (sound/sdl) and the web
# page's side of the program (web/) are included only by themselves and the
# program (engine/main.cpp). The tests of a folder keep to the same rule,
# and a test helper counts as high as what it includes. Beyond that, no two modules (a header and its source)
# depend on each other, except actions and dialogues, which start each
# other.
#   layers.sh BUILD_DIR SOURCE_DIR      (also: layers.sh - SOURCE_DIR)
set -uo pipefail
src=$(cd "$2" && pwd)
cd "$src"

# Folder -> layer. Back ends take the layer above what they build on.
declare -A rank=(
  [base]=0 [gui]=1 [gui/sdl]=2 [data]=3 [sound]=4 [sound/sdl]=5 [text]=5 [video]=5
  [pda]=6 [engine]=7 [tools]=8 [web]=8 [e2e]=9 [bench]=9 [fuzz]=9
)
# The web page's side of the program (web/) counts as a back end too.
backends=" gui/sdl sound/sdl web "
program=engine/main.cpp
# The one circle the design has: a dialogue runs actions, an action starts a dialogue.
allowed_cycle="engine/action engine/dialogue"

# Where a file belongs: its folder; a test file belongs to the folder it
# tests; the shared test helpers are ranked by what they include.
folder_of() {
  local f=$1 d
  case $f in
    tests/support/*) echo support; return ;;
    tests/*) d=${f#tests/}; d=${d%/*} ;;
    *) d=${f%/*} ;;
  esac
  echo "$d"
}

mapfile -t files < <(
  { for d in "${!rank[@]}"; do
      case $d in e2e) ls tests/e2e/*.cpp tests/e2e/*.h ;; *) ls "$d"/*.cpp "$d"/*.h "tests/$d"/*.cpp "tests/$d"/*.h ;; esac
    done
    ls tests/support/*.cpp tests/support/*.h; } 2>/dev/null | sort -u)

# Every project include, resolved to a file: beside the includer, from the
# top of the tree, or from tests/.
edges=()
for f in "${files[@]}"; do
  dir=${f%/*}
  while IFS= read -r inc; do
    path=""
    for cand in "$dir/$inc" "$inc" "tests/$inc"; do
      if [ -f "$cand" ]; then path=$(realpath -m --relative-to=. "$cand"); break; fi
    done
    [ -n "$path" ] || continue
    edges+=("$f $path")
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done

fails=0
complain() { echo "layers: $*"; fails=1; }

# The helpers' layers: as high as the highest folder they include, round
# after round until nothing changes.
declare -A helper
for f in "${files[@]}"; do
  [ "$(folder_of "$f")" = support ] && helper[$f]=0
done
changed=1
while [ $changed -eq 1 ]; do
  changed=0
  for e in "${edges[@]}"; do
    read -r from to <<<"$e"
    [ -n "${helper[$from]+x}" ] || continue
    t=$(folder_of "$to")
    if [ "$t" = support ]; then r=${helper[$to]:-0}; else r=${rank[$t]:-0}; fi
    if [ "$r" -gt "${helper[$from]}" ]; then helper[$from]=$r; changed=1; fi
  done
done

for e in "${edges[@]}"; do
  read -r from to <<<"$e"
  ff=$(folder_of "$from")
  tf=$(folder_of "$to")
  [ "$ff" = support ] && continue
  [ "$ff" = "$tf" ] && continue
  if [ "$tf" = support ]; then
    tr=${helper[$to]}
    [ "$tr" -le "${rank[$ff]}" ] ||
      complain "$from includes $to, a test helper that reaches the layer of folder rank $tr, above $ff"
    continue
  fi
  if [ -z "${rank[$tf]+x}" ]; then
    complain "$from includes $to, which lies in no layer"
    continue
  fi
  if [[ $backends == *" $tf "* ]]; then
    [ "$from" = "$program" ] || complain "$from includes $to: only the program ($program) starts the back end $tf"
    continue
  fi
  if [ "${rank[$tf]}" -ge "${rank[$ff]}" ]; then
    if [ "${rank[$tf]}" -eq "${rank[$ff]}" ]; then
      complain "$from includes $to: $tf lies beside $ff, not below it"
    else
      complain "$from includes $to: $tf lies above $ff"
    fi
  fi
done

# Circles between modules of the sources (a header and its source file are
# one module): every pair of modules that reach each other.
declare -A out
for e in "${edges[@]}"; do
  read -r from to <<<"$e"
  case $from in tests/*|bench/*|fuzz/*) continue ;; esac
  a=${from%.*} b=${to%.*}
  [ "$a" = "$b" ] && continue
  out[$a]+=" $b"
done
declare -A reach
for m in "${!out[@]}"; do
  seen=" " todo="${out[$m]}"
  while [ -n "${todo// /}" ]; do
    read -r n todo <<<"$todo"
    [[ $seen == *" $n "* ]] && continue
    seen+="$n "
    todo+=" ${out[$n]:-}"
  done
  reach[$m]=$seen
done
declare -A reported
for a in "${!reach[@]}"; do
  for b in ${reach[$a]}; do
    [ "$a" \< "$b" ] || continue
    [[ ${reach[$b]:-} == *" $a "* ]] || continue
    [ "$a $b" = "$allowed_cycle" ] && continue
    key="$a $b"
    [ -n "${reported[$key]+x}" ] && continue
    reported[$key]=1
    complain "$a and $b depend on each other"
  done
done

[ $fails -eq 0 ] && echo "layers: ${#files[@]} files, ${#edges[@]} includes, no layer crossed"
exit $fails

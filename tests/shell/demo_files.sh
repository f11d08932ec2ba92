#!/usr/bin/env bash
# Checks the built demo game directory: every start-up file is there, every
# place and dialogue script is well formed and names only files, resources
# and items that exist, and every sound is in the mixer's format.
#   demo_files.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$1"
game="$build/demo"
if [ ! -f "$game/thetarvel.rc" ]; then
  echo "SKIP: $game is not built (cmake --build $build --target demo)"
  exit 77
fi
cd "$game" || exit 1
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

magic() {  # magic FILE HEX -> 0 when the file starts with those bytes
  [ -f "$1" ] && [ "$(head -c $((${#2} / 2)) "$1" | od -An -tx1 | tr -d ' \n')" = "$2" ]
}
le() {  # le FILE OFFSET SIZE -> the little-endian number there
  local v=0 i b
  local bytes=($(od -An -tu1 -j "$2" -N "$3" "$1"))
  for ((i = ${#bytes[@]} - 1; i >= 0; i--)); do v=$((v * 256 + bytes[i])); done
  echo "$v"
}

# --- start-up files
for f in thetarvel.rc keymap.default default.fnt gamedata/items.dat \
         gamedata/misc/licence/licence.plc gamedata/scenes/spaceport/ramp/ramp.plc; do
  [ -s "$f" ] || fail "start-up file $f is missing"
done
magic default.fnt 5a464f4e || fail "default.fnt is not a ZFON font"
jpeg_size() {  # jpeg_size FILE -> "WIDTHxHEIGHT" from the first frame header
  od -An -tu1 -v -N 4096 "$1" | tr -s ' \n' ' ' |
    awk '{ for (i = 1; i < NF - 8; i++) if ($i == 255 && $(i+1) >= 192 && $(i+1) <= 194) {
             printf "%dx%d\n", $(i+7) * 256 + $(i+8), $(i+5) * 256 + $(i+6); exit } }'
}
pointer_size=""
for p in mouse mousep mouseq mousesl mousesr mousesu mousesd; do
  f=gamedata/misc/mousepointer/$p.jpg
  magic "$f" ffd8 || { fail "pointer picture $f is missing or not a JPEG"; continue; }
  size=$(jpeg_size "$f")
  [ -n "$pointer_size" ] || pointer_size=$size
  [ "$size" = "$pointer_size" ] || fail "pointer picture $f is $size, the others $pointer_size"
done
for f in gamedata/misc/pda/pdaback.jpg gamedata/misc/pda/pdamask.jpg; do
  [ "$(jpeg_size "$f")" = 640x480 ] || fail "$f is not 640x480"
done
[ "$(jpeg_size gamedata/scenes/spaceport/ramp/ramp.jpg)" = 1024x768 ] || fail "the ramp picture is not 1024x768"
for f in gamedata/misc/loading/loading.jpg gamedata/misc/pda/pdaback.jpg gamedata/misc/pda/pdamask.jpg \
         gamedata/misc/pda/pda.icon_new.jpg gamedata/misc/pda/pda.icon_load.jpg gamedata/misc/pda/pda.icon_save.jpg \
         gamedata/misc/pda/pda.icon_config.jpg gamedata/misc/pda/pda.icon_exit.jpg; do
  magic "$f" ffd8 || fail "picture $f is missing or not a JPEG"
done

# --- settings: the drivers and every line the settings screen rewrites
rc_value() { grep -i "^$1[ 	=]" thetarvel.rc | tail -1 | sed 's/^[^=]*=[ 	]*//; s/[ 	#].*//'; }
[ "$(rc_value DisplayDriver)" = sdl ] || fail "thetarvel.rc: DisplayDriver is not sdl"
[ "$(rc_value SoundDriver)" = sdl ] || fail "thetarvel.rc: SoundDriver is not sdl"
for k in animations backanims videomode sound speech; do
  grep -qi "^$k[ 	=]" thetarvel.rc || fail "thetarvel.rc has no '$k' line"
done
km=$(rc_value keymap)
[ -z "$km" ] || [ -f "$km" ] || fail "thetarvel.rc names the missing key map '$km'"

# --- key map: number, then fields; special keys by name
bad=$(awk '!/^[ \t]*#/ && NF && ($1 !~ /^[0-9]+$/ || $1 > 127) {print NR}' keymap.default)
[ -z "$bad" ] || fail "keymap.default: bad key numbers on lines $bad"
for k in "1 @ESCAPE" "28 @ENTER" "57 @SPACE" "35 h H" "103 @UP"; do
  grep -q "^$k" keymap.default || fail "keymap.default lacks '$k'"
done

# --- items: every named picture exists
items=$(grep '^\[' gamedata/items.dat | sed 's/^\[\([^]]*\)\].*/\1/')
while read -r line; do
  paths=($(echo "$line" | sed 's/^.*)//'))
  for p in "${paths[@]}"; do magic "$p" ffd8 || fail "items.dat names the missing picture $p"; done
  # State pictures are full-screen pictures of one size.
  if [ ${#paths[@]} -ge 3 ] && [ "$(jpeg_size "${paths[1]}")" != "$(jpeg_size "${paths[2]}")" ]; then
    fail "items.dat: the state pictures ${paths[1]} and ${paths[2]} differ in size"
  fi
done < <(grep '^\[' gamedata/items.dat)

# --- scripts
globals="PIC_LOADING $(grep -h '^&' $(find gamedata -name '*.plc') | sed 's/^[^:]*://' | sort -u | tr '\n' ' ')"
has_text_arg="switch_place start_dialogue display_textfile list_textfile scroll_textfile mail_file note_file"
has_res_arg="display_tga fade_tga play_sound loop_sound queue_sound stop_sound wait_sound play_back loop_back"
while IFS= read -r script; do
  case "$script" in *.plc) nfields=14 ;; *) nfields=7 ;; esac
  names="$globals $(grep -E '^[!$&%]' "$script" | sed 's/^[^:]*://' | tr '\n' ' ')"
  n=0
  while IFS= read -r line || { [ -n "$line" ] && fail "$script: last line has no line end"; }; do
    n=$((n + 1))
    [ ${#line} -le 253 ] || fail "$script:$n is longer than 253 characters"
    [ -n "$line" ] || { fail "$script:$n is blank"; continue; }
    case "${line:0:1}" in
      '#') continue ;;
      '!' | '$' | '&' | '%' | '*')
        path=${line:1}; path=${path%%:*}
        if [ "${line:0:1}" = "*" ]; then
          IFS=, read -ra want <<<"$path"
          for w in "${want[@]}"; do echo "$items" | grep -qx "$w" || fail "$script:$n names the unknown item $w"; done
        else
          [ -f "$path" ] || fail "$script:$n names the missing file $path"
        fi
        [ "${line#*:}" != "$line" ] || fail "$script:$n has no resource name"
        continue ;;
    esac
    colons=${line//[^:]/}
    [ ${#colons} -eq $nfields ] || { fail "$script:$n has ${#colons} fields, not $nfields"; continue; }
    IFS=: read -ra f <<<"$line"
    if [ $nfields -eq 14 ]; then verb=${f[7]} arg=${f[8]} snd=${f[13]:-}; else verb=${f[3]} arg=${f[4]} snd=""; fi
    verb=${verb,,}
    if [[ " $has_text_arg " == *" $verb "* ]] && [ "${arg,,}" != exit ]; then
      [ -f "$arg" ] || fail "$script:$n: $verb names the missing file $arg"
    fi
    if [[ " $has_res_arg " == *" $verb "* ]]; then
      [[ " $names " == *" $arg "* ]] || fail "$script:$n: $verb names the undeclared resource $arg"
    fi
    if [ -n "$snd" ]; then
      [[ " $names " == *" $snd "* ]] || fail "$script:$n: the sound $snd is not declared"
    fi
    if [ "$verb" = play_anim ] && [ ! -f "$arg" ]; then
      echo "note: $script:$n plays $arg, which this build has not made (no tarvelkit aaf)"
    fi
    # Voice markup names files that must exist.
    rest=$arg
    while [[ "$rest" == *'@$'* ]]; do
      rest=${rest#*'@$'}
      voice=${rest%%@*}
      [ -f "$voice" ] || fail "$script:$n: voice $voice is missing"
      rest=${rest#*@}
    done
  done <"$script"
done < <(find gamedata -name '*.plc' -o -name '*.dlg' | sort)

# --- sounds: RIFF PCM, 8-bit unsigned stereo at 22050 Hz, data in the first KiB
while IFS= read -r w; do
  magic "$w" 52494646 || { fail "$w is not a RIFF file"; continue; }
  [ "$(le "$w" 16 4)" = 16 ] && [ "$(le "$w" 20 2)" = 1 ] && [ "$(le "$w" 22 2)" = 2 ] &&
    [ "$(le "$w" 24 4)" = 22050 ] && [ "$(le "$w" 34 2)" = 8 ] ||
    fail "$w is not 8-bit stereo PCM at 22050 Hz"
  head -c 1024 "$w" | grep -q data || fail "$w has no data chunk in its first 1024 bytes"
done < <(find gamedata -name '*.wav' | sort)

# --- background animations: ZAAF, header frame, data marker
while IFS= read -r a; do
  magic "$a" 5a414146 || { fail "$a is not a ZAAF file"; continue; }
  [ "$(le "$a" 8 2)" = 10 ] && [ "$(le "$a" 36 2)" = 15 ] || fail "$a does not start with its header frames"
  fps=$(od -An -tu1 -j 25 -N 1 "$a" | tr -d ' ')
  [ "$fps" -gt 0 ] || fail "$a has 0 frames per second"
done < <(find gamedata/scenes -name '*.aaf' | sort)

# --- texts delivered as mail: the first line is "sender|subject"
for m in gamedata/text/mail_*.txt; do
  head -1 "$m" | grep -q '|' || fail "$m: the heading has no '|'"
done

if [ $fails -gt 0 ]; then
  echo "$fails problem(s) in $game"
  exit 1
fi
echo "demo directory $game is complete"

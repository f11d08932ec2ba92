#!/usr/bin/env bash
# Sends a mail from the demo's PDA through the host's real mail program:
# `mail` from bsd-mailx handing it to exim4, which delivers it locally. The
# mail must arrive in the local mailbox of the user "mail" with the subject
# and the body the player typed.
#   mail_real.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tarvel="$build/tarvel"
if [ ! -f "$build/demo/thetarvel.rc" ] || [ ! -x "$tarvel" ]; then
  echo "SKIP: needs $tarvel and the built demo (cmake --build $build --target demo)"
  exit 77
fi
if ! command -v mail >/dev/null || [ ! -x /usr/sbin/exim4 ]; then
  echo "SKIP: needs mail (bsd-mailx) and exim4 (exim4-daemon-light)"
  exit 77
fi
if ! getent passwd mail >/dev/null; then
  echo "SKIP: no local user 'mail' to deliver to"
  exit 77
fi
spool=/var/mail/mail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$src/tests/support/copy_demo.sh" "$build/demo" "$work" sound=no speech=1
token="tarvel$(date +%s)x$$"
cat >"$work/send.rpl" <<RPL
wait 1500
click left 320 266
wait 1500
click left 320 240
wait 500
click left 320 240
wait 500
# The PDA, its mailbox, the player's own box, a new mail.
click left 207 444
wait 1500
click left 320 419
wait 500
click left 200 88
wait 300
click left 200 108
wait 300
click left 345 95
wait 300
click left 300 88
type mail
click left 500 200
click left 300 108
type $token
click left 500 200
click left 300 150
type Greetings from the Kestrel.
key ENTER
type Second line.
click left 500 200
click left 450 365
wait 500
expect log MAIL!!! mail exited with status 0
click left 456 419
wait 1500
quit
RPL
cd "$work" || exit 1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 "$tarvel" --game . --replay send.rpl >out.txt 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: the replay ended with status $status"
  cat out.txt
  grep 'MAIL' tarvel.log
  exit 1
fi
grep 'MAIL!!!' tarvel.log
# exim delivers in the background: give it a little while. The subject
# field starts as one blank, which the typed text goes in front of and the
# subject keeps.
for _ in $(seq 1 60); do
  if [ -f "$spool" ] && grep -q "^Subject: $token \$" "$spool"; then
    if awk -v t="$token " '$0=="Subject: "t {found=1} found && /^Greetings from the Kestrel\.$/ {ok=1} END {exit !ok}' "$spool" &&
       grep -q '^Second line\.$' "$spool"; then
      echo "mail $token delivered to $spool"
      exit 0
    fi
    echo "FAIL: mail $token arrived without its body"; tail -20 "$spool"; exit 1
  fi
  sleep 0.5
done
echo "FAIL: mail $token not delivered to $spool"
tail -5 /var/log/exim4/mainlog 2>/dev/null
exit 1

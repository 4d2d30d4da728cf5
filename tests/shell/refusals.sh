#!/bin/sh
# refusals.sh STRANDOR REPLAY: what the program refuses before it starts,
# as a player meets it: the status, the line on standard error, and every
# file it was given left as it was. Nothing here opens a window.
game=$(realpath "$1") replay=$(realpath "$2") || exit 1
folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
printf '1,2,0,0\r\n' >STRANDOR.CFG
cp "$replay" earlier.replay
mkfifo fifo
failed=0

# refused STATUS TEXT COMMAND: COMMAND (a shell line, "$game" in it) ends
# within ten seconds with STATUS and says TEXT on standard error.
refused() {
    want=$1 text=$2
    timeout 10 sh -c "$3" game "$game" 2>said </dev/null
    got=$?
    if [ "$got" -ne "$want" ] || ! grep -qF -- "$text" said; then
        echo "FAIL: $3: status $got (wanted $want): $(cat said)"
        failed=1
    fi
}

refused 2 "cannot record to STRANDOR.CFG: the file exists" '"$1" --record STRANDOR.CFG'
refused 2 "it is not a replay, and --overwrite replaces nothing else" '"$1" --record STRANDOR.CFG --overwrite'
refused 2 "cannot record to earlier.replay: the file exists; choose a new name, or add --overwrite" \
    '"$1" --record earlier.replay'
refused 2 "cannot record to fifo: it is not a regular file" '"$1" --record fifo --overwrite'
refused 2 "cannot record to /dev/null: it is not a regular file" '"$1" --record /dev/null'
refused 2 "option '--record' needs FILE" '"$1" --record ""'
refused 2 "options '--record' and '--replay' do not go together" '"$1" --record earlier.replay --replay earlier.replay'
refused 2 "cannot write to standard output: No space left on device" '"$1" --help >/dev/full'
refused 2 "cannot write to standard output: No space left on device" '"$1" --version >/dev/full'
refused 2 "cannot write to standard output: No space left on device" '"$1" --replay earlier.replay --check >/dev/full'

[ "$(cat STRANDOR.CFG)" = "$(printf '1,2,0,0\r\n')" ] || { echo "FAIL: the settings file changed"; failed=1; }
cmp -s earlier.replay "$replay" || { echo "FAIL: the earlier replay changed"; failed=1; }
[ "$(ls | sort | tr '\n' ' ')" = "STRANDOR.CFG earlier.replay fifo said " ] ||
    { echo "FAIL: files made: $(ls)"; failed=1; }
exit $failed

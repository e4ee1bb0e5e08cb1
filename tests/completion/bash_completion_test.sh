#!/usr/bin/env bash
# Sources the generated bash completion of prncfg beside bash-completion and
# completes a table of command lines, split into words as readline splits them.
#   bash_completion_test.sh SCRIPT [BASH_COMPLETION [PRNCFG]]
# With PRNCFG (the built utility), --port also offers the ports it finds in a
# fake sysfs.
set -eo pipefail
script=$(realpath "$1")
library=${2:-/usr/share/bash-completion/bash_completion}
program=${3:+$(realpath "$3")}
# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A state file in use keeps its lock file and perhaps a save's temporary file beside it.
touch a.json b.json state.json state.json.lock state.json.tmp.a1B2c3
mkdir sub
touch sub/inner.json
# Whatever prncfg the completion runs lists the ports of this empty fake
# sysfs until the end, where it gets some.
fake_root=$(mktemp -d)
trap 'rm -rf "$work" "$fake_root"' EXIT
mkdir -p "$fake_root/sys/class/tty"
export PRNCFG_PORT_LIST_ROOT=$fake_root

# The words of LINE as bash hands them to a completion function: split at
# blanks, and each run of = or : a word of its own (both are in
# COMP_WORDBREAKS). A line that ends in a blank completes an empty word.
split_words() {
  local line=$1 token
  words=()
  for token in $line; do
    while [[ -n $token ]]; do
      if [[ $token =~ ^([=:]+|[^=:]+)(.*)$ ]]; then
        words+=("${BASH_REMATCH[1]}")
        token=${BASH_REMATCH[2]}
      fi
    done
  done
  [[ $line == *" " ]] && words+=("")
  return 0
}

# completions LINE: what the completion function offers for LINE, one a line, sorted.
completions() (
  local -a words
  split_words "$1"
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _prncfg prncfg "${words[-1]}" "${words[-2]}"
  if [[ ${#COMPREPLY[@]} -gt 0 ]]; then printf '%s\n' "${COMPREPLY[@]}" | sort; fi
)

failures=0
# expect LINE WORD...: LINE completes to exactly these words.
expect() {
  local line=$1 actual wanted
  shift
  actual=$(completions "$line")
  wanted=$(if [[ $# -gt 0 ]]; then printf '%s\n' "$@" | sort; fi)
  if [[ $actual == "$wanted" ]]; then
    echo "ok: '$line'"
  else
    echo "FAIL: '$line' completes to [${actual//$'\n'/ }], not [${wanted//$'\n'/ }]"
    failures=$((failures + 1))
  fi
}

# Commands and the settings group.
expect "prncfg se" set settings
expect "prncfg " ports read write set settings backup restore diff apply reset models fields ui
expect "prncfg settings " get set
expect "prncfg models " show
expect "prncfg fields " get set
expect "prncfg --timeout 500 re" read reset restore
expect "prncfg --port tcp:host:9100 --json d" diff

# Options of the program and of each command; global ones after the command too.
expect "prncfg --v" --version
expect "prncfg read --j" --json
expect "prncfg apply --ch" --check
expect "prncfg settings set switch8Bit1=on --skip-e" --skip-enter --skip-exit
expect "prncfg apply -" --backup --check --exit-code --force --help --jobs --json --model --no-verify --port --ports --quiet --timeout --trace -q
expect "prncfg ui --no" --no-browser

# Port URIs: the kinds, a state file after sim:, devices after serial: and usblp:.
expect "prncfg --port t" tcp:
expect "prncfg --port " sim: serial: usblp: tcp:
expect "prncfg --port=u" usblp:
expect "prncfg read --port sim:st" state.json
expect "prncfg --port sim:su" sub/
expect "prncfg --port serial:$work/sub/i" "$work/sub/inner.json"
expect "prncfg --port usblp:$work/b" "$work/b.json"
expect "prncfg --port tcp:" 
serial_default=$(completions "prncfg --port serial:")
if grep -qx /dev/tty <<<"$serial_default" && ! grep -qv '^/dev/tty' <<<"$serial_default"; then
  echo "ok: 'prncfg --port serial:' offers /dev/tty devices"
else
  echo "FAIL: 'prncfg --port serial:' offers [${serial_default//$'\n'/ }], not /dev/tty*"
  failures=$((failures + 1))
fi

# The sixteen option names.
expect "prncfg settings set switch5B" switch5Bit1Inverted= switch5Bit3= switch5Bit4=
expect "prncfg settings set switch1Bit1=on switch6" switch6Bit1= switch6Bit1Alt=
expect "prncfg settings set switch5Bit3=" on off
expect "prncfg settings set switch5Bit3=of" off
expect "prncfg settings get switch8Bit8" switch8Bit8 switch8Bit8Inverted
expect "prncfg settings get --json switch1" switch1Bit1 switch1Bit5

# File names where a file is expected, and nothing for numbers and bits.
expect "prncfg backup " a.json b.json state.json sub
expect "prncfg backup a.json " 
expect "prncfg restore s" state.json sub
expect "prncfg restore --backup " a.json b.json state.json sub
expect "prncfg write 5=00000100 --backup=st" state.json
expect "prncfg apply --check a" a.json
expect "prncfg diff sub/" sub/inner.json
expect "prncfg set " 
expect "prncfg --timeout " 
expect "prncfg nothing " 

# The ports prncfg finds, offered with the kinds and among the devices.
if [[ -n $program ]]; then
  mkdir -p "$work/bin" "$fake_root/sys/devices/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0"
  ln -s "$program" "$work/bin/prncfg"
  echo 1234 >"$fake_root/sys/devices/usb1/1-1/idVendor"
  ln -s ../../../ttyUSB0 "$fake_root/sys/devices/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0/device"
  ln -s ../../devices/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0 "$fake_root/sys/class/tty/ttyUSB0"
  PATH=$work/bin:$PATH
  expect "prncfg --port " sim: serial: usblp: tcp: serial:/dev/ttyUSB0
  expect "prncfg --port s" sim: serial: serial:/dev/ttyUSB0
  expect "prncfg --port serial:/dev/ttyU" /dev/ttyUSB0
  # The models the utility finds (the tree's own, and a user's), by id.
  mkdir -p "$work/config/prncfg/models"
  printf '{"format": "prncfg-model", "version": 1, "model": "counter-80", "name": "C",
    "fields": [{"name": "a", "label": "A", "switch": 1, "bits": [1]}]}' \
    >"$work/config/prncfg/models/counter-80.json"
  XDG_CONFIG_HOME=$work/config expect "prncfg --model " counter-80 virtual
  XDG_CONFIG_HOME=$work/config expect "prncfg models show c" counter-80
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures completion case(s) failed"
  exit 1
fi

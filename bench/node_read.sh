#!/usr/bin/env bash
# Times readSwitches([1..8]) through the Node.js binding beside the same read
# by a plain C host of the same libraries (prncfg_port_host_read), against
# prncfg-sim: on the in-process sim: port (no line, so the difference is the
# binding alone), over TCP on 127.0.0.1 and over a pseudo-terminal paced at
# 9600 baud. A Node call includes its hand-off to the printer's worker thread
# and back (the structured copies of the request and the reply, the wake-ups
# of both threads). Builds nothing: give it a build directory in which
# everything is built; koffi is taken from the build's node.deps folder,
# installed there through npm's cache when missing.
#
#   bench/node_read.sh BUILD_DIR [READS]
#
# Both report the median of READS (default 200) reads in one process, in
# microseconds. The binding's cost per call is its median less the C host's
# on the same port.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_binding_read "$@"
binding=$(realpath "$(dirname "$0")/../bindings/node")
deps=$build/bindings/node/deps
if [[ ! -d $deps/node_modules/koffi ]]; then
  koffi=$(node -p "require('$binding/package.json').dependencies.koffi")
  bash "$binding/tools/npm-install.sh" "$deps" "koffi@$koffi" >&2
fi
export NODE_PATH=$deps/node_modules

with_sim_and_work

# The median microseconds of one readSwitches through the binding.
node_read() {
  node - "$binding" "$1" "$reads" <<'JS'
const [binding, uri, reads] = process.argv.slice(2);
const prncfg = require(binding);
(async () => {
  const printer = await prncfg.open(uri);
  const switches = [1, 2, 3, 4, 5, 6, 7, 8];
  await printer.readSwitches(switches); // the worker's first call loads nothing more
  const times = [];
  for (let run = 0; run < Number(reads); run += 1) {
    const start = process.hrtime.bigint();
    await printer.readSwitches(switches);
    times.push(Number(process.hrtime.bigint() - start) / 1000);
  }
  await printer.close();
  times.sort((a, b) => a - b);
  console.log(times[Math.floor(times.length / 2)].toFixed(1));
})().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
JS
}

# report WHERE URI
report() {
  local c js
  c=$(c_host "$2")
  js=$(node_read "$2")
  echo "$1:"
  echo "  C host, one read                    $c us"
  echo "  Node readSwitches([1..8])           $js us   (binding: $(difference "$js" "$c") us per call)"
}

report_each_port "median of $reads reads"

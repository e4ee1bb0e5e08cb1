#!/usr/bin/env bash
# Installs npm packages into FOLDER for the tests, through npm's own cache:
# a package fetched once is taken from the cache after that (--prefer-offline),
# so a run of the suite reaches the registry once at most. When the registry
# cannot be reached and the cache lacks a package, it says so and exits 77,
# which CTest counts as skipped; FOLDER/registry-unreachable tells the tests.
#   tools/npm-install.sh FOLDER PACKAGE...  e.g. koffi@^3.5.0, ./prncfg-0.1.0.tgz
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: $0 FOLDER PACKAGE..." >&2
  exit 2
fi
folder=$1
shift
mkdir -p "$folder"
rm -f "$folder/registry-unreachable"
# A project of its own, so that npm installs here and not into a parent's.
[[ -f $folder/package.json ]] || echo '{"name": "prncfg-test-folder", "private": true}' >"$folder/package.json"
log=$folder/npm-install.log
if (cd "$folder" && npm install --prefer-offline --no-audit --no-fund --no-update-notifier \
  --fetch-retries=1 --fetch-timeout=30000 "$@") >"$log" 2>&1; then
  exit 0
fi
if grep -Eq 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENETUNREACH|EHOSTUNREACH|network' "$log"; then
  touch "$folder/registry-unreachable"
  echo "SKIP: the npm registry cannot be reached and npm's cache lacks $*; see $log"
  exit 77
fi
cat "$log" >&2
exit 1

#!/usr/bin/env bash
# The manual pages as an installed user reads them: no build-tree paths, no
# benchmarks, no internal names of the source; every page with its SYNOPSIS
# or DESCRIPTION; prncfg-sim(1) with a SYNOPSIS; prncfg-profile(5) and
# prncfg-model(5) there, each naming its schema; no page sends the reader to
# a docs/ file the packages do not install.
#   man_pages_test.sh DOCS_BUILD_DIR
set -euo pipefail
dir=$1
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
export LC_ALL=C.UTF-8
for page in prncfg.1 prncfg-sim.1 prncfg-profile.5 prncfg-model.5 prncfg-ui.7 libprncfg.3; do
  [ -f "$dir/$page" ] || { fail "$page was not made"; continue; }
  # The formatter's warnings go to standard error; the page's own words may
  # say "warning" too.
  warnings=$(MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 >/dev/null)
  [ -n "$warnings" ] && fail "$page renders with a warning: $warnings"
  text=$(MANWIDTH=80 man -l "$dir/$page" 2>/dev/null)
  for word in 'build/' 'bench' 'BUILD_DIR' 'VirtualPrinter' 'PersistentPrinter' 'host/sim' \
              'host/cli' '\.cpp' '[a-z]\.md\b'; do
    if grep -q -- "$word" <<<"$text"; then
      fail "$page mentions $word: $(grep -m1 -- "$word" <<<"$text" | sed 's/^ *//')"
    fi
  done
  grep -qE '^(SYNOPSIS|DESCRIPTION)' <<<"$text" || fail "$page has no SYNOPSIS or DESCRIPTION"
done
grep -q '^SYNOPSIS' <<<"$(MANWIDTH=80 man -l "$dir/prncfg-sim.1" 2>/dev/null)" ||
  fail "prncfg-sim.1 has no SYNOPSIS"
grep -q 'profile.schema.json' <<<"$(MANWIDTH=80 man -l "$dir/prncfg-profile.5" 2>/dev/null)" ||
  fail "prncfg-profile.5 does not name the schema"
grep -q 'model.schema.json' <<<"$(MANWIDTH=80 man -l "$dir/prncfg-model.5" 2>/dev/null)" ||
  fail "prncfg-model.5 does not name the schema"
[ "$failures" -eq 0 ] && echo "all manual pages speak to an installed user"
exit $((failures > 0))

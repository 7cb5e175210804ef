#!/usr/bin/env bash
# Runs lupdate over the sources into copies of the catalogues: a text of the code that has no finished
# translation shows as unfinished (or a text gone from the code as vanished), and fails the test with
# its name. scripts/update-translations brings the catalogues up to date.
set -euo pipefail
source_dir=$1 lupdate=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir"/translations/*.ts "$work"/
cd "$source_dir"
"$lupdate" -silent -locations none -no-obsolete src -ts "$work"/tidewell_de.ts "$work"/tidewell_fr.ts
"$lupdate" -silent -locations none -no-obsolete -pluralonly src -ts "$work"/tidewell_en.ts
status=0
for ts in "$work"/*.ts; do
  if grep -n -B3 -E 'type="(unfinished|vanished|obsolete)"' "$ts"; then
    echo "$(basename "$ts"): texts above have no finished translation; run scripts/update-translations and translate them" >&2
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# The layout check against small trees of its own: it passes the includes its
# table allows and fails on one it does not, on Qt in a standard-C++ folder,
# and on a folder the table does not name.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/low" "$tree/high" "$tree/side"
cat >"$tree/README.md" <<'TABLE'
<!-- layers -->
| Folder | What it holds | May include | Qt |
|---|---|---|---|
| `low/` | the bottom | | no |
| `high/` | above it | low | yes |
| `side/` | beside | low | no |
<!-- /layers -->
TABLE
echo '#include "low/a.h"' >"$tree/high/b.cpp"
echo '#include <QString>' >>"$tree/high/b.cpp"
echo '#include "low/other.h"' >"$tree/low/a.h"
echo '#include <vector>' >"$tree/side/c.cpp"
expect() {
  local want=$1 what=$2 got=0
  "$check" "$tree" 2>/dev/null || got=$?
  if [ "$got" != "$want" ]; then echo "layers_check: $what: exit $got, expected $want" >&2; exit 1; fi
}
expect 0 "allowed includes"
echo '#include "high/b.h"' >"$tree/low/up.h"
expect 1 "an include pointing upwards"
rm "$tree/low/up.h"
echo '#include "high/b.h"' >"$tree/side/across.h"
expect 1 "an include to a folder not in the row"
rm "$tree/side/across.h"
echo '#include <QWidget>' >"$tree/side/d.cpp"
expect 1 "Qt in a standard-C++ folder"
rm "$tree/side/d.cpp"
mkdir "$tree/stray" && echo '' >"$tree/stray/e.cpp"
expect 1 "a folder without a row"
rm -r "$tree/stray"
expect 0 "allowed includes again"
echo "layers_check: passed"

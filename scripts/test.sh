#!/usr/bin/env bash
# Checks that every include keeps to the layout table in README.md, sets up,
# builds with warnings as errors, checks that the standard-C++ core
# still cross-compiles for Windows and, where wine is installed (always in CI),
# that the Windows zelk20ctl.exe works under Wine, and where the Windows Qt is
# built too (always in CI), the Windows windows and their installer; runs the
# whole suite under ASan and UBSan, and runs the whole suite in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/check-layers.py
ZELK20_WERROR=ON scripts/setup.sh
scripts/cross-windows.sh
if command -v wine >/dev/null || [ "${CI:-}" = true ]; then
  scripts/wine-check.sh
else
  echo "test: wine is not installed, so the Windows check under Wine (scripts/wine-check.sh) is skipped"
fi
windows_qt=${ZELK20_WINDOWS_QT:-/var/cache/zelk20/qt-6.4.2-mingw64-static}
if [ "${CI:-}" = true ] || { [ -f "$windows_qt/zelk20-recipe" ] && command -v wine >/dev/null; }; then
  scripts/windows-gui-check.sh
else
  echo "test: no Windows Qt, so the windows under Wine (scripts/windows-gui-check.sh) are skipped; scripts/windows-qt.sh builds it (about 25 minutes)"
fi
scripts/sanitize.sh
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 120

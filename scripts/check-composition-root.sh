#!/usr/bin/env bash
# Keeps the process's services wired in one place. Outside src/wiring (and
# the shell's own window presenters), nothing in the pages, the manage-media
# window, the UI kit, the preview or the shell reaches a process-wide
# instance through `X::shared()`; a header's comment that promises "the
# process-wide" or "the shared" store for a null argument is the fallback
# that let a forgotten argument write to the real stores.
#
#   scripts/check-composition-root.sh
#
# Prints what it finds; exits 1 when there is anything, 0 when there is not.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# A use, not the definition `T &T::shared()` of a type's own instance; the
# shell's presenters of its settings and about windows are its own windows.
while IFS= read -r hit; do
    echo "a process-wide instance reached outside src/wiring: $hit"
    status=1
done < <(grep -rnE '\b[A-Z][A-Za-z0-9]*::shared\(\)' src/pages src/managemedia src/ui src/preview src/shell \
             --include='*.cpp' --include='*.h' \
         | grep -vE '^[^:]+:[0-9]+:.*\b([A-Z][A-Za-z0-9]*) &\1::shared\(\)' \
         | grep -vE '\b(SettingsWindowPresenter|AboutWindowPresenter)::shared\(\)' || true)

while IFS= read -r hit; do
    echo "a null argument that falls back on a process-wide instance: $hit"
    status=1
done < <(grep -rniE '(null|nullptr)[^.]*(means|:) the (process-wide|shared) ' src --include='*.h' || true)

exit $status

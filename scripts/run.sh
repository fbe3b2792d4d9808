#!/usr/bin/env bash
# Installs what is missing, builds Reelcask and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target reelcask
exec ./build/default/src/reelcask "$@"

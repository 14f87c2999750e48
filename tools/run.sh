#!/usr/bin/env bash
# Installs what is needed, builds both deliverables (Release) and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
TT_CMAKE_ARGS="-DTT_BUILD_TESTS=OFF -DTT_BUILD_BENCH=OFF" \
    "$root/tools/build.sh" Release "$root/build/release" TarnelTube_VST3 TarnelTube_Standalone
exec "$root/build/release/targets/TarnelTube_artefacts/Release/Standalone/Tarnel Tube" "$@"

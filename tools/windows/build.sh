#!/usr/bin/env bash
# tools/windows/build.sh [cmake targets...]
# Cross-builds the 64-bit Windows deliverables (and, with no targets named,
# the Windows test programs) into build/windows, Release, with our warnings
# as errors. Installs its Debian packages and prepares static libpng and
# libjpeg in build/windows-deps (kept between runs).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/tools/windows/install-deps.sh"
"$root/tools/windows/image-libs.sh" "$root/build/windows-deps/prefix"

dir="$root/build/windows"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DTT_WINDOWS_IMAGE_LIBS="$root/build/windows-deps/prefix" \
    -DTT_WERROR=ON -DTT_BUILD_BENCH=OFF ${TT_CMAKE_ARGS:-} >/dev/null
if (($#)); then
    cmake --build "$dir" --parallel "$(nproc)" --target "$@"
else
    cmake --build "$dir" --parallel "$(nproc)"
fi

# Only Windows' own DLLs may be imported: no compiler runtime, no libraries of ours.
artefacts="$dir/targets/TarnelTube_artefacts/Release"
for file in "$artefacts/VST3/Tarnel Tube.vst3/Contents/x86_64-win/Tarnel Tube.vst3" \
            "$artefacts/Standalone/Tarnel Tube.exe"; do
    [ -f "$file" ] || continue
    foreign="$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' \
        | grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|shlwapi|version|winmm|wininet|ws2_32|wsock32|winspool|uuid|rpcrt4|dwrite|d2d1|dxgi|d3d11|dwmapi|setupapi|msvcrt|shcore|crypt32|bcrypt|secur32|iphlpapi|netapi32|avrt|dsound|ksuser|mf|mfplat|mfreadwrite|mfuuid|propsys|api-ms-win-[a-z0-9-]+)\.dll$' || true)"
    if [ -n "$foreign" ]; then
        echo "$file imports non-system DLLs: $foreign" >&2
        exit 1
    fi
done

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the standalone need.
# Safe to run again: it only calls apt when something is missing.
set -euo pipefail

packages=(
    juce-modules-source cmake ninja-build g++ pkg-config ccache
    libcurl4-gnutls-dev libjack-jackd2-dev
    libgtest-dev libbenchmark-dev patch
    xvfb xauth openbox x11-utils imagemagick xdotool jackd2 libxtst-dev
    python3 iproute2
)
# Extra packages a caller asks for (for example the fuzzer's clang).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

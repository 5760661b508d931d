#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need.
# Safe to run again: it installs only what is missing.
#   scripts/install-deps.sh          packages for the Linux build and tests (with
#                                    zenity, the editor's file chooser, and ardour,
#                                    whose headless session tool a host test runs, and
#                                    qtractor, whose plug-in scanner a CLAP test runs,
#                                    and sox, which reads the host's WAV files in a test)
#   scripts/install-deps.sh windows  adds the mingw-w64 cross compiler and Wine
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
          libsndfile1-dev libcairo2-dev libx11-dev libxtst-dev xvfb x11-xserver-utils xdotool
          fonts-liberation clang libclang-rt-14-dev
          lv2-dev liblilv-dev lilv-utils sordi libsuil-dev jalv jackd2
          libjack-jackd2-dev libasound2-dev
          zenity ardour qtractor sox)
if [ "${1:-}" = windows ] || [ "${1:-}" = all ]; then
  # googletest: the sources the cross build compiles GoogleTest from.
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

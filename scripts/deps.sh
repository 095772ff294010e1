#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# only those that are missing; never asks anything.
set -euo pipefail
packages=(
  cmake ninja-build g++ g++-multilib pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev libfuzzer-14-dev
  libsdl2-dev libasound2-dev libarchive-dev gcab
  sox freepats timidity openmpt123 stress-ng
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq </dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null

#!/usr/bin/env bash
# Installs the Debian packages Kestrel builds, tests and runs with, when they are missing.
# Safe to run again: with everything present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ make pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the libretro API header and two real cores for the host tests
  retroarch-dev libretro-nestopia libretro-gambatte
  # window, input, audio, drawing, text and pictures
  libsdl2-dev libepoxy-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  # saved-state compression, networking, JSON, sorting
  liblzf-dev zlib1g-dev libenet-dev libboost-dev libboost-system-dev libssl-dev ca-certificates
  nlohmann-json3-dev libicu-dev
  # GUI tests under a virtual display
  xvfb xauth libgl1-mesa-dri xdotool glslang-tools
  # reading the screens of the window journeys
  tesseract-ocr tesseract-ocr-eng
  # fuzzing
  clang libclang-rt-14-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

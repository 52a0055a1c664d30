#!/usr/bin/env bash
# Installs the Debian packages that building and testing both products need. Run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3            # host build
  clang lld llvm                           # firmware image (clang++, lld-link, llvm-objdump)
  libgtest-dev libbenchmark-dev libcli11-dev zlib1g-dev nlohmann-json3-dev
  qemu-system-x86 ovmf                     # firmware and operating-system tests
  busybox-static                           # the operating-system tests' guest
  gtkwave                                  # vcd2fst and fst2vcd read chipset-sim's waveforms
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages that building and testing both products need. Run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3            # host build
  clang lld llvm                           # firmware image (clang++, lld-link, llvm-objdump)
  libclang-rt-14-dev                       # the fuzz target (libFuzzer, clang's sanitizers)
  libgtest-dev libbenchmark-dev libcli11-dev zlib1g-dev
  qemu-system-x86 ovmf                     # firmware and operating-system tests
  busybox-static                           # the operating-system tests' guest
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

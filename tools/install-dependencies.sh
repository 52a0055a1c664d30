#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Installs the Debian packages that building and testing both products need. Run as root.
#
#   tools/install-dependencies.sh                 everything: both builds, the checks and every test
#   tools/install-dependencies.sh --image-only    what the image build needs, nothing of the tests
#   ... --list                                    prints the packages, one a line, and installs nothing
set -euo pipefail

image_only=false
list_only=false
for argument in "$@"; do
  case $argument in
    --image-only) image_only=true ;;
    --list) list_only=true ;;
    *) echo "usage: $0 [--image-only] [--list]" >&2; exit 2 ;;
  esac
done

# The image preset: its configure step (the board checker, in Python) and its build (the
# compiler, the linker and the Python writers of the firmware file, the binary module and the
# release).
image_packages=(
  cmake ninja-build python3                # the build and its Python steps
  clang lld llvm                           # firmware image (clang++, lld-link, llvm-objdump)
)
test_packages=(
  g++                                      # host build
  clang-format clang-tidy                  # CI's format and clang-tidy checks (tools/check-*.sh)
  flake8                                   # CI's Python check (tools/check-python.sh)
  mypy                                     # CI's type check (tools/check-types.sh)
  libclang-rt-14-dev                       # the fuzz target (libFuzzer, clang's sanitizers)
  libgtest-dev libbenchmark-dev libcli11-dev zlib1g-dev nlohmann-json3-dev
  qemu-system-x86 ovmf                     # firmware and operating-system tests
  gdb                                      # debugging the driver in QEMU, and its firmware test
  swtpm                                    # the TPM of the reset-notification tests
  uefitool-cli                             # UEFIExtract, the second reader of our firmware files
  busybox-static                           # the operating-system tests' guest
  gtkwave                                  # vcd2fst and fst2vcd read chipset-sim's waveforms
  make                                     # kbuild, for the operating-system tests' module
)
packages=("${image_packages[@]}")
$image_only || packages+=("${test_packages[@]}")

if $list_only; then
  printf '%s\n' "${packages[@]}"
  # Named when installing, as below: apt knows the version then.
  $image_only || echo "linux-headers-<the version linux-image-amd64 depends on>"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]})); then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
$image_only && exit 0

# The operating-system tests build a kernel module against the headers of the kernel they
# boot: the version linux-image-amd64 depends on now, found as tests/os/guest/kernel.py finds
# it. The headers bring linux-kbuild and the compiler the kernel was built with.
kernel_headers() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: linux-image-/linux-headers-/p' | head -n 1
}
headers=$(kernel_headers)
if [[ -z $headers ]]; then
  apt-get update -qq
  headers=$(kernel_headers)
fi
[[ -n $headers ]] || { echo "apt knows no linux-image-amd64" >&2; exit 1; }
if ! dpkg-query -W -f='${Status}' "$headers" 2>/dev/null | grep -q "install ok installed"; then
  apt-get install -y -qq "$headers" || { apt-get update -qq && apt-get install -y -qq "$headers"; }
fi

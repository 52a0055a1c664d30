#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# A newcomer's first command: installs what is missing (as root), builds both products, and
# boots the driver on the simulated machine with a clock it has to repair, to show what the
# driver does at load and when the operating system resets the machine.
#
# With --image-only: installs only what the image build needs and builds the image and its
# release (build/image), for someone who integrates the driver and runs none of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1-} in
  "") ;;
  --image-only)
    tools/install-dependencies.sh --image-only
    cmake --workflow --preset image
    echo
    echo "Firmware image: build/image/ChipsetRuntimeDxe.efi, its release beside it"
    exit 0
    ;;
  *) echo "usage: $0 [--image-only]" >&2; exit 2 ;;
esac

tools/install-dependencies.sh
cmake --preset host-release
cmake --build --preset host-release
cmake --workflow --preset image

echo
echo "Firmware image: build/image/ChipsetRuntimeDxe.efi"
echo "Booting it on the simulated machine, with a clock holding 2023-02-30 08:15:00:"
echo
build/host-release/tools/chipset_sim/chipset-sim --clock 2023-02-30T08:15:00 \
  boot gettime settime 2024-02-29T12:00:00,tz=-300 getwakeup \
  exit-boot-services virtual reset warm

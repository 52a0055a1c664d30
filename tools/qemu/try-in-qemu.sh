#!/bin/sh
# Try the driver in real firmware: builds the image if needed, boots OVMF in QEMU with it on
# fs0:, loads it and leaves you at the UEFI Shell prompt. Leave with Ctrl-A X.
#
#   tools/qemu/try-in-qemu.sh [--no-load] [-c COMMAND]... [--vars FILE] [EXTRA_FILE...]
#
# After the load the console takes no more keys (see the greeting it prints): give the
# commands to run with -c, e.g. -c date -c time -c "reset -w".
#
# BUILD_DIR (default build/image, the image preset's directory) is where the image is built.
# Needs Debian's qemu-system-x86 and ovmf packages.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build/image}

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake --preset image -S "$root" -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir"
image=$build_dir/ChipsetRuntimeDxe.efi

# Options and extra files pass through; the conformance application comes along when built.
set -- "$image" --post-log "$build_dir/try-in-qemu.post.bin" "$@"
if [ -f "$build_dir/Conformance.efi" ]; then
  set -- "$@" "$build_dir/Conformance.efi"
fi
exec python3 -B "$root/tools/qemu/try_in_qemu.py" "$@"

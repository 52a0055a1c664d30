#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Try the driver in real firmware: builds what is needed, boots OVMF in QEMU with the image on
# fs0:, loads it and leaves you at the UEFI Shell prompt. Leave with Ctrl-A X.
#
#   tools/qemu/try-in-qemu.sh [--no-load] [--plain-machine] [--flash[=FD]] [--gdb[=PORT]]
#                             [-c COMMAND]... [--vars FILE] [EXTRA_FILE...]
#
# The machine has the test platform's counting PM timer in the chipset window (see
# docs/trying.md), so the shell stays usable after the load: type commands, or give them up
# front with -c.
# --plain-machine boots QEMU's machine without it, where anything that stalls hangs once the
# driver is loaded.
# --flash boots the test platform's flash image instead, built here from Debian's OVMF as the
# tests build theirs (tools/qemu/flash_images.py): OVMF's reset, clock and metronome
# drivers removed, the driver's and the window driver's firmware files added, so that the DXE
# core dispatches both and nothing is loaded from the shell. --flash=FD boots FD, made the
# same way (the platform_image.py recipe of docs/integrating.md).
# --gdb starts QEMU halted at the machine's first instruction with its gdb stub on TCP port
# PORT (1234 by default), in any of the modes above, and waits for gdb to continue it
# (docs/debugging.md).
#
# BUILD_DIR (default build/image, the image preset's directory) is where the image and the
# window driver are built; HOST_BUILD_DIR (default build/host-release) where the host program
# that keeps the timer counting is. Needs Debian's qemu-system-x86 and ovmf packages.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$root/build/image}
host_build_dir=${HOST_BUILD_DIR:-$root/build/host-release}

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake --preset image -S "$root" -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir"
image=$build_dir/ChipsetRuntimeDxe.efi

# A bare --flash becomes --flash=FD with the image built here, a bare --gdb the stub's usual
# port; --flash=FD and --gdb=PORT pass through.
for arg do
  shift
  if [ "$arg" = --gdb ]; then
    arg=--gdb=1234
  elif [ "$arg" = --flash ]; then
    flash_dir=$build_dir/try-in-qemu-flash
    status=0
    env PYTHONPATH="$root" python3 -B -P "$root/tools/qemu/flash_images.py" \
      --firmware-file "$build_dir/ChipsetRuntimeDxe.ffs" --image "$image" \
      --window-file "$build_dir/ChipsetWindow.ffs" --output-dir "$flash_dir" || status=$?
    # 77: written, but UEFIExtract (Debian's uefitool-cli) could not read it back as well.
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
    arg=--flash=$flash_dir/ChipsetPlatform.fd
  fi
  set -- "$@" "$arg"
done

case " $* " in
*" --plain-machine "*) ;;
*)
  if [ ! -f "$host_build_dir/build.ninja" ]; then
    (cd "$root" && cmake --preset host-release -B "$host_build_dir" >/dev/null)
  fi
  cmake --build "$host_build_dir" --target pm-timer-counter
  set -- --counter "$host_build_dir/tests/firmware/platform/pm-timer-counter" \
    --window-driver "$build_dir/ChipsetWindow.efi" \
    --window-file "$build_dir/ChipsetWindow.ffs" "$@"
  ;;
esac

# Options and extra files pass through; the conformance application comes along when built.
set -- "$image" --post-log "$build_dir/try-in-qemu.post.bin" "$@"
if [ -f "$build_dir/Conformance.efi" ]; then
  set -- "$@" "$build_dir/Conformance.efi"
fi
# The tree's Python is imported from the top of the tree, as CTest runs it (cmake/python.cmake).
exec env PYTHONPATH="$root" python3 -B -P "$root/tools/qemu/try_in_qemu.py" "$@"

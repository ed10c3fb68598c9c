#!/usr/bin/env bash
# QUILMO developer entry point, for a fresh Debian 12 machine.
#
#   ./dev.sh run     install what the build needs, build, and start the viewer
#                    in the current directory
#   ./dev.sh test    install what the build needs, build, and run the whole test
#                    suite through CTest
#   ./dev.sh build   install and build only
#
# Set BUILD_DIR to build elsewhere (default: build/ beside this script).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${BUILD_DIR:-$here/build}

# Debian 12 packages the build, the tests and the benchmarks need.
packages=(
  cmake ninja-build g++ pkg-config libpng-dev
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev clang-format
  python3-jsonschema
  desktop-file-utils libxml2-utils shared-mime-info groff-base lintian appstream xdg-utils
)

install_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build_dir" --parallel
}

case "${1:-}" in
  run)
    install_packages
    configure_and_build
    exec "$build_dir/app/quilmo"
    ;;
  test)
    install_packages
    configure_and_build
    # The widget tests run offscreen here; .ci/run also runs them on a real X server.
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
    ;;
  build)
    install_packages
    configure_and_build
    ;;
  *)
    sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

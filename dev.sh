#!/usr/bin/env bash
# QUILMO developer entry point, for a fresh Debian 12 machine.
#
#   ./dev.sh run     install what the build needs, build, and start the viewer
#                    in the current directory
#   ./dev.sh test    install what the build needs, build, and run the whole test
#                    suite through CTest
#   ./dev.sh build   install and build only
#   ./dev.sh web     install emscripten, build the page into build-web/web/ and
#                    serve it on http://127.0.0.1:8000/
#   ./dev.sh web-test  build the page and the viewer, and run the page's tests
#                    in headless Chromium
#   ./dev.sh web-bench  build the page and the viewer, and time the page on one
#                    core: a load of 64 MiB beside quilmo-cli scan, and its
#                    first paint
#
# Set BUILD_DIR to build elsewhere (default: build/ beside this script), and
# QUILMO_WERROR=ON to build with warnings as errors.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${BUILD_DIR:-$here/build}

# Debian 12 packages the build, the tests and the benchmarks need.
packages=(
  cmake ninja-build g++ pkg-config libpng-dev
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev clang-format clang-tidy
  python3-jsonschema
  assimp-utils
  desktop-file-utils libxml2-utils shared-mime-info groff-base lintian appstream xdg-utils
)

# node and npm where the machine has none of its own: a node installed from
# elsewhere brings its own npm, which Debian's npm package conflicts with.
command -v node > /dev/null || packages+=(nodejs)
command -v npm > /dev/null || packages+=(npm)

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

# The page: Debian's emscripten (whose emcc finds its acorn through
# NODE_PATH), Chromium for the tests, node and npm for puppeteer-core.
web_packages=(emscripten node-acorn chromium)
web_dir=${BUILD_WEB_DIR:-$here/build-web}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

install_web_packages() {
  command -v node > /dev/null || web_packages+=(nodejs)
  command -v npm > /dev/null || web_packages+=(npm)
  packages=("${web_packages[@]}")
  install_packages
}

build_web() {
  emcmake cmake -S "$here/web" -B "$web_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$web_dir" --parallel
}

# Khronos's glTF-Validator, which the export tests hold glTF files to.
install_test_tools() {
  if [ ! -d "$build_dir/npm/node_modules/gltf-validator" ]; then
    npm install --prefix "$build_dir/npm" --no-audit --no-fund gltf-validator
  fi
}

# The viewer and the page built, and a script of the page's run in headless
# Chromium (through puppeteer-core) against quilmo-cli and the generator.
run_page_script() {
  install_packages
  configure_and_build
  install_web_packages
  build_web
  [ -d "$web_dir/npm/node_modules/puppeteer-core" ] ||
    npm install --prefix "$web_dir/npm" --no-audit --no-fund puppeteer-core@22
  node "$1" "$web_dir/web" "$build_dir/cli/quilmo-cli" "$build_dir/bench/quilmo-modelgen"
}

configure_and_build() {
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${QUILMO_WERROR:+-DQUILMO_WERROR="$QUILMO_WERROR"}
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
    install_test_tools
    configure_and_build
    # The widget tests run offscreen here; .ci/run also runs them on a real X server.
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
    ;;
  build)
    install_packages
    configure_and_build
    ;;
  web)
    install_web_packages
    build_web
    echo "The page: http://127.0.0.1:8000/ (Ctrl-C ends the server)"
    exec python3 -m http.server --bind 127.0.0.1 8000 --directory "$web_dir/web"
    ;;
  web-test)
    run_page_script "$here/web/tests/page-test.mjs"
    ;;
  web-bench)
    run_page_script "$here/web/bench/page-bench.mjs"
    ;;
  *)
    sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

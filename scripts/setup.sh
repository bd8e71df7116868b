#!/usr/bin/env bash
# Shared by ./run and ./test: installs the Debian packages the project needs (only the
# missing ones), then configures and builds into build/. Quick when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libgl-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev
    nlohmann-json3-dev qt6-image-formats-plugins libpoppler-qt6-dev poppler-utils qpdf
    libtiff-dev libwebp-dev libgif-dev libpoppler-cpp-dev
    liblerc-dev libjbig-dev libzstd-dev liblzma-dev
    fonts-wqy-microhei fonts-dejavu-core
    xvfb xauth x11-utils xdotool xclip imagemagick
    zint zbar-tools zxing-cpp-tools barcode ghostscript hyperfine time python3
    clang libclang-rt-14-dev libfontconfig-dev libcairo2-dev
    python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pil python3-pytest
    python3-dask python3-distributed python3-zxing-cpp python3-pyzbar python3-setuptools
    python3-wheel python3-pip
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${TARVELON_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TARVELON_CMAKE_ARGS:-}
fi
cmake --build "$build_dir"

#!/usr/bin/env bash
# Installs the build tree into a new prefix, then builds examples/cpp against it twice: with
# find_package(Tarvelon) and with the flags of tarvelon.pc. Both programs read the photo as
# `tarvelon read --all` does.
# Usage: installed_package_test.sh BUILD_DIR SOURCE_DIR TARVELON_PROGRAM PHOTO
set -euo pipefail
build=$1 source=$2 tarvelon=$3 photo=$4
work=$(mktemp -d "$build/installed-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    exit 1
}
expected=$("$tarvelon" read --all "$photo")
[ -n "$expected" ] || { echo "tarvelon read --all read nothing in $photo"; exit 1; }
libdir=$(dirname "$(find "$prefix" -name 'libtarvelon.so' | head -n1)")

cmake -S "$source/examples/cpp" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/example" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
got=$(LD_LIBRARY_PATH=$libdir "$work/example/read_barcodes" "$photo")
[ "$got" = "$expected" ] || { echo "find_package build: '$got', tarvelon read: '$expected'"; exit 1; }

pc_dir=$(dirname "$(find "$prefix" -name tarvelon.pc | head -n1)")
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs tarvelon)
# shellcheck disable=SC2086
c++ -o "$work/read_barcodes_pc" "$source/examples/cpp/read_barcodes.cpp" $flags
got=$(LD_LIBRARY_PATH=$libdir "$work/read_barcodes_pc" "$photo")
[ "$got" = "$expected" ] || { echo "pkg-config build: '$got', tarvelon read: '$expected'"; exit 1; }

# The library exports its API and nothing of the code beneath it.
if nm -D --defined-only "$libdir/libtarvelon.so" | awk '{print $3}' | c++filt |
    grep -v '^tarvelon::\(Read\|ReadBytes\|ReadFile\|ReadFiles\|Draw\|WriteFile\|ErrorName\|ErrorCode\|ErrorText\|Version\|VariantName\|VariantFromName\)\(\[abi:cxx11\]\)\?(' |
    grep -v '^_init$\|^_fini$' | grep .; then
    echo "libtarvelon.so exports the symbols above beside its API"
    exit 1
fi
soname=$(readelf -d "$libdir/libtarvelon.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libtarvelon.so.0" ] || { echo "SONAME is '$soname'"; exit 1; }

# Shared by the scripts in this folder: the package lists, installing and building.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

native_packages=(g++ cmake ninja-build ccache zlib1g-dev googletest libtomlplusplus-dev libcli11-dev libstb-dev
                 libtinyexr-dev libopenvdb-dev libboost-dev
                 locales-all) # Two tests print numbers under a locale with a decimal comma.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 xvfb fonts-liberation)
format_packages=(clang-format git)
bench_packages=(libbenchmark-dev libnanoflann-dev libembree-dev libfftw3-dev libopenvdb-tools)
fuzz_packages=(clang-19 libclang-rt-19-dev llvm-19) # The default Clang 14 cannot compile range views.

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# install PACKAGE...: installs those that are missing.
install() {
    local package missing=() sudo=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    if ((EUID != 0)); then
        # Debian leaves sudo out when the installer was given a root password.
        command -v sudo >/dev/null || fail "not root, and sudo is missing; as root, run: apt-get install ${missing[*]}"
        sudo=(sudo)
    fi
    echo "Installing${sudo:+ with sudo}: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]: talks on stderr only, so that stdout carries a script's result.
build() {
    local preset=$1
    shift
    [[ -f $root/build/$preset/build.ninja ]] || cmake -S "$root" --preset "$preset" --log-level=WARNING >&2
    cmake --build "$root/build/$preset" --target "${@:-all}" -- --quiet >&2
}

#!/usr/bin/env bash
# The one list of Debian packages this project needs, and the routine that installs the
# missing ones. run.sh and test.sh source this file; extend PARLON_PACKAGES here only.

PARLON_PACKAGES=(
    # toolchain
    build-essential cmake ninja-build pkg-config git
    # Qt 6
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    # text conversion (iconv of libc-bin checks the charsets in the tests)
    libicu-dev libc-bin
    # desktop services
    xdg-utils
    # local service: HTTP, translation, detection and speech engines
)

parlon_missing_packages() {
    local missing=() p
    for p in "${PARLON_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    printf '%s\n' "${missing[@]}"
}

parlon_install_deps() {
    local missing
    mapfile -t missing < <(parlon_missing_packages)
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq || return 1
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

parlon_build() {
    local root="$1" type="${PARLON_BUILD_TYPE:-RelWithDebInfo}"
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        ${PARLON_CMAKE_ARGS:-} >/dev/null || return 1
    cmake --build "$root/build" --parallel "$(nproc)"
}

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
    #   translation engine and its language pairs (see "The local service" in README.md)
    #   (every pair Debian packages; the README's table shows what they connect)
    apertium apertium-afr-nld apertium-arg-cat apertium-bel-rus apertium-br-fr apertium-cat-ita
    apertium-cat-srd apertium-dan-nor apertium-en-gl apertium-eng-cat apertium-eng-spa apertium-eo-ca
    apertium-eo-en apertium-eo-es apertium-eo-fr apertium-es-gl apertium-es-pt apertium-es-ro
    apertium-eu-en apertium-eu-es apertium-fr-es apertium-fra-cat apertium-fra-frp apertium-hbs-eng
    apertium-hbs-mkd apertium-hbs-slv apertium-ind-zlm apertium-isl-eng apertium-isl-swe
    apertium-mkd-bul apertium-mkd-eng apertium-nno-nob apertium-oc-ca apertium-oc-es apertium-oci-fra
    apertium-pol-szl apertium-por-cat apertium-pt-gl apertium-rus-ukr apertium-spa-arg apertium-spa-ast
    apertium-spa-cat apertium-spa-ita apertium-srd-ita apertium-swe-dan apertium-swe-nor apertium-urd-hin
    #   language detection, speech synthesis, MP3 encoding, zip samples
    libcld2-dev libespeak-ng-dev libmp3lame-dev zlib1g-dev
    #   tests (MP3 decoding) and the load benchmark's peer server
    libmpg123-dev apertium-apy
    #   manual pages made from the programs' own --help, and the tool that renders them
    help2man man-db
    # speech and audio: audio output (PulseAudio/PipeWire through Qt), the voice, MP3 playback
    qt6-multimedia-dev libespeak-ng-dev libmpg123-dev libcld2-dev
    #   the speech benchmarks' peers
    espeak-ng mpg123
    # Tessaly: the icon theme its small pictures come from (it draws its own without one), a
    # virtual display for pictures and runs without a desktop, and the accessibility bus
    # through which its windows are read and driven
    adwaita-icon-theme xvfb xauth dbus at-spi2-core python3-pyatspi
    #   a font with the Chinese, Japanese and Korean characters that the Unicode tools
    #   window and the samples show
    fonts-wqy-microhei
    # developer tools: the long-function check (scripts/long-functions.sh) and the fuzzers
    # (PARLON_FUZZ=ON builds them with clang and its libFuzzer runtime)
    universal-ctags clang libclang-rt-14-dev
)

parlon_missing_packages() {
    local missing=() p
    for p in "${PARLON_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    # Nothing at all is printed when nothing is missing: an empty line would read as a package.
    [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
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

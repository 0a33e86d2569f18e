#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when they are missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config qt6-base-dev qt6-translations-l10n libhidapi-dev libudev-dev libzip-dev libdeflate-dev
          libgtest-dev libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei xvfb xauth
          desktop-file-utils appstream shared-mime-info libxml2-utils jq chromium dpkg-dev file
          tshark sigrok-cli ccache)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# tshark's package asks whether ordinary users may capture packets; the tests only read files.
echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages Tessary needs to build, test and run.
# This is the project's one list of dependencies; it installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  qt6-svg-dev
  qt6-tools-dev
  qt6-l10n-tools
  qt6-translations-l10n
  libqt6svg6
  qt6-qpa-plugins
  libgl-dev
  libsqlite3-dev
  zlib1g-dev
  libsqlitecpp-dev
  nlohmann-json3-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  fonts-material-design-icons-iconfont
  fonts-dejavu-core
  xvfb
  xauth
  clang
  libclang-rt-14-dev
  # The formatter the sources follow (.clang-format), checked by a test.
  clang-format-14
  help2man
  desktop-file-utils
  appstream
  python3
  # Independent readers and writers of Markdown, vCard and iCalendar that
  # the export and import tests check against.
  python3-markdown
  python3-vobject
  python3-icalendar
  python3-yaml
  syncthing
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

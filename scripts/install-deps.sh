#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # the libFuzzer targets under fuzz/
  clang
  # Qt 6: Core, Gui, Widgets, Sql, Network, PrintSupport, Test and the SQL drivers
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-mysql libgl-dev
  # Qt's own dialogs in Polish
  qt6-translations-l10n
  # libraries
  zlib1g-dev libdeflate-dev libzip-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libbenchmark-dev
  # the desktop keyring (Secret Service) for the secrets' key
  libsecret-1-dev
  # servers used by the tests
  mariadb-server mariadb-client
  # certificates of the test server's TLS
  openssl
  # fonts the printouts rely on
  fonts-dejavu-core fonts-liberation2
  # a display for screenshots, output checks
  xvfb xauth libxml2-utils qpdf poppler-utils imagemagick
  # the verification QR codes of e-invoices, and their decoding in the tests
  libqrencode-dev zbar-tools
  # the start-up benchmark watches its private Xvfb display for the mapped window
  libx11-dev
  # the JPEG encoder of the PDF page pictures
  libjpeg62-turbo-dev
  # desktop integration
  shared-mime-info desktop-file-utils
  # the Debian package: dependencies, checks, icons, manual pages
  dpkg-dev lintian appstream librsvg2-bin man-db
  python3
  # the local stand-in of the e-invoice service (scripts/ksef-test-server.py)
  python3-cryptography
  # source of the country list (scripts/gen-countries.py)
  iso-codes
  # the XML parser of the export benchmark's floor
  libexpat1-dev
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

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

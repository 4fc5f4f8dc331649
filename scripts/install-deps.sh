#!/usr/bin/env bash
# Installs every Debian package Zovar needs to build, run and test.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql libqt6sql6-odbc tdsodbc unixodbc \
  qt6-serialport-dev libxml2-dev libxml2-utils libxmlsec1-dev xmlsec1 libssl-dev openssl \
  libcurl4-openssl-dev libqrencode-dev libzint-dev nlohmann-json3-dev zlib1g-dev \
  postgresql xvfb xauth x11-utils xdotool imagemagick poppler-utils fonts-dejavu-core fonts-liberation2 zbar-tools \
  clang libclang-rt-14-dev lld socat cups-daemon cups-client libasound2-dev >/dev/null

#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, as root.
# Cheap when everything is already there: apt is touched only for what is missing.
set -euo pipefail

pkgs=(
  make cmake g++ libgtest-dev libbenchmark-dev python3
  # A JSON tokenizer of one header, built into the program as well.
  libjsmn-dev
  g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xdotool x11-utils imagemagick fonts-arphic-uming fonts-wqy-microhei zlib1g-dev
  chromium
  # The real Tor client in the end-to-end tests, only ever run in a network
  # namespace that holds nothing but loopback (tests/e2e/tor_network.py).
  tor iproute2 util-linux
  # The private network's obfs4 bridge; nftables blocks the network's relays
  # from the client alone.
  obfs4proxy nftables
  # The client's wall clock moved for one test (tests/e2e/clock_shift.c),
  # preloaded into 32-bit Wine where the client is i686.
  gcc gcc-multilib
  # Tor for Windows and the bundle's transport program, built from Debian's
  # sources (tools/build-tor-windows.sh): the sources, and OpenSSL's and
  # libevent's build tools; Go with the transports' libraries, whose
  # packages carry their sources.
  dpkg-dev perl autoconf automake libtool
  golang-go obfs4proxy golang-snowflake-dev golang-goptlib-dev golang-golang-x-net-dev
  golang-golang-x-crypto-dev golang-golang-x-sys-dev golang-filippo-edwards25519-dev golang-siphash-dev
  golang-gitlab-yawning-edwards25519-extra-dev
)
# The 32-bit loader runs the release build itself where the kernel runs 32-bit
# code; where it does not, qemu-user emulates every 32-bit program in a private
# namespace (tests/e2e/qemu32.py).
pkgs32=(wine32:i386)
pkgs+=(qemu-user-static)

missing=()
for p in "${pkgs[@]}" "${pkgs32[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Source packages come from the same mirrors and suites as the binary ones.
have_sources() { apt-cache showsrc tor 2>/dev/null | grep -c '^Package: tor$' >/dev/null; }
[ ${#missing[@]} -eq 0 ] && have_sources && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; run as root to install them" >&2
  exit 1
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
if ! have_sources; then
  sources=/etc/apt/sources.list.d/quenvar-deb-src.sources
  rm -f "$sources"
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] && sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/'
      echo
    done
    if [ -e /etc/apt/sources.list ]; then
      sed -n 's/^deb \(\[[^]]*\] \)\?\(\S\+\) \(\S\+\) \(.*\)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' \
        /etc/apt/sources.list
    fi
  } >"$sources.tmp"
  mv "$sources.tmp" "$sources"
fi
apt-get update -q
# Debian's tor package would start a system-wide client on the real Tor
# network at once: no service starts while installing.
made_policy=
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
  chmod 755 /usr/sbin/policy-rc.d
  made_policy=1
fi
trap 'if [ -n "$made_policy" ]; then rm -f /usr/sbin/policy-rc.d; fi' EXIT
apt-get install -y -q --no-install-recommends "${missing[@]}"
if command -v update-rc.d >/dev/null && [ -e /etc/init.d/tor ]; then
  update-rc.d tor disable >/dev/null 2>&1 || true
fi
if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
  systemctl disable --now tor.service >/dev/null 2>&1 || true
fi

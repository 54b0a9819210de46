#!/usr/bin/env bash
# Tor for Windows and the bundle's transport program, built from Debian's
# sources for one architecture, as the end-to-end tests lay out Tor's
# bundle beside the program:
#   tor.exe       Debian's tor with OpenSSL and libevent (their upstream
#                 sources from Debian's source packages) and Debian's mingw
#                 zlib, linked statically: system DLLs only, as the bundle's
#   lyrebird.exe  one program for every transport (tests/e2e/bundle/lyrebird):
#                 obfs4proxy's transports and the snowflake client from the
#                 sources Debian's Go packages carry
# Each is built once per machine and kept outside the clone, under a key of
# its sources' versions (QUENVAR_CACHE, /var/cache/quenvar by default); the
# output folder gets links to them and the versions they were built from.
#
#   tools/build-tor-windows.sh i686|x86_64 OUTPUT_FOLDER
set -euo pipefail

arch=${1:?architecture: i686 or x86_64}
out=${2:?output folder}
case "$arch" in
  i686) openssl_target=mingw; goarch=386 ;;
  x86_64) openssl_target=mingw64; goarch=amd64 ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
host=$arch-w64-mingw32
here=$(cd "$(dirname "$0")/.." && pwd)
lyrebird_src=$here/tests/e2e/bundle/lyrebird
cache=${QUENVAR_CACHE:-/var/cache/quenvar}/tor-windows
jobs=$(nproc)
mkdir -p "$cache"
exec 9>"$cache/.lock-$arch"
flock 9

package_version() { dpkg-query -W -f='${Version}' "$1"; }
# The version apt-get source takes: the candidate source of the package.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null | sed -n "s/^'[^']*' $1_\([^ ]*\)\.dsc .*/\1/p" | head -1
}
key_of() { printf '%s\n' "$@" | sha256sum | cut -c1-16; }

# Win32 threads: tor, OpenSSL and libevent bring their own, and no
# winpthread DLL goes with the program.
cc=$host-gcc-win32
tor_versions=(
  "tor $(source_version tor)" "openssl $(source_version openssl)" "libevent $(source_version libevent)"
  "libz-mingw-w64-dev $(package_version libz-mingw-w64-dev)"
  "gcc-mingw-w64-$arch-win32 $(package_version gcc-mingw-w64-${arch/_/-}-win32)"
  "recipe $(sed -n '/^build_tor()/,/^}/p' "$0" | sha256sum | cut -c1-16)")
lyrebird_versions=(
  "golang-go $(package_version golang-go)" "obfs4proxy $(package_version obfs4proxy)"
  "golang-snowflake-dev $(package_version golang-snowflake-dev)"
  "golang-goptlib-dev $(package_version golang-goptlib-dev)"
  "golang-golang-x-net-dev $(package_version golang-golang-x-net-dev)"
  "golang-golang-x-crypto-dev $(package_version golang-golang-x-crypto-dev)"
  "golang-golang-x-sys $(source_version golang-golang-x-sys)"
  "lyrebird $(cat "$lyrebird_src"/go.mod "$lyrebird_src"/*.go | sha256sum | cut -c1-16)")
for v in "${tor_versions[@]}" "${lyrebird_versions[@]}"; do
  if [ -z "${v#* }" ]; then
    echo "no version for ${v% *}: run tools/install-deps.sh (deb-src lines, packages)" >&2
    exit 1
  fi
done
tor_dir=$cache/tor-$arch-$(key_of "${tor_versions[@]}")
lyrebird_dir=$cache/lyrebird-$arch-$(key_of "${lyrebird_versions[@]}")

# The upstream sources as Debian's source package holds them (its orig
# tarball; some archives hold that alone). apt checks each file against the
# archive's index.
fetch_source() {
  local package=$1 dir=$2
  (cd "$dir" && apt-get source --download-only "$package" >"$dir/apt-$package.log" 2>&1) || true
  local orig
  orig=$(ls "$dir/${package}_"*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1)
  if [ -z "$orig" ]; then
    echo "apt-get source $package brought no source:" >&2
    cat "$dir/apt-$package.log" >&2
    exit 1
  fi
  mkdir "$dir/$package"
  tar -xf "$orig" -C "$dir/$package" --strip-components=1
}

build_tor() {
  local work=$1 prefix=$1/prefix
  fetch_source openssl "$work"
  fetch_source libevent "$work"
  fetch_source tor "$work"
  (cd "$work/openssl" &&
    ./Configure "$openssl_target" --cross-compile-prefix="$host-" CC=gcc-win32 \
      --prefix="$prefix" --libdir=lib no-shared no-tests no-dso &&
    make -j"$jobs" build_libs && make install_dev) >"$work/openssl.log" 2>&1
  (cd "$work/libevent" &&
    ./configure --host="$host" CC="$cc" --prefix="$prefix" --disable-shared --disable-openssl \
      --disable-samples --disable-libevent-regress &&
    make -j"$jobs" && make install) >"$work/libevent.log" 2>&1
  (cd "$work/tor" &&
    ./configure --host="$host" CC="$cc" --enable-static-openssl --with-openssl-dir="$prefix" \
      --enable-static-libevent --with-libevent-dir="$prefix" \
      --enable-static-zlib --with-zlib-dir="/usr/$host" \
      --disable-lzma --disable-zstd --disable-unittests --disable-asciidoc --disable-manpage \
      --disable-html-manual --disable-tool-name-check \
      LDFLAGS=-static LIBS="-lbcrypt -lcrypt32 -lws2_32 -liphlpapi" &&
    make -j"$jobs" src/app/tor.exe) >"$work/tor.log" 2>&1
  "$host-strip" -o "$work/tor.exe" "$work/tor/src/app/tor.exe"
}

build_lyrebird() {
  local work=$1
  # x/sys/windows is left out of Debian's golang-golang-x-sys-dev; its
  # source package has it, first in the search path.
  fetch_source golang-golang-x-sys "$work"
  mkdir -p "$work/gopath/src/golang.org/x" "$work/gopath/src/lyrebird"
  mv "$work/golang-golang-x-sys" "$work/gopath/src/golang.org/x/sys"
  # Its go.mod marks it as module code: GOPATH mode then reads snowflake's
  # ".../v2/..." imports as the folders that hold them.
  cp "$lyrebird_src"/go.mod "$lyrebird_src"/*.go "$work/gopath/src/lyrebird/"
  (cd "$work/gopath/src/lyrebird" &&
    GO111MODULE=off GOPROXY=off GOFLAGS= GOPATH="$work/gopath:/usr/share/gocode" \
      GOCACHE="$work/gocache" GOOS=windows GOARCH=$goarch CGO_ENABLED=0 \
      go build -trimpath -ldflags=-s -o "$work/lyrebird.exe" .) >"$work/go.log" 2>&1
}

# Built in a folder of its own and moved into place whole, so that an
# interrupted build leaves nothing that looks finished.
build_into() {
  local what=$1 dir=$2
  shift 2
  [ -e "$dir/$what.exe" ] && return 0
  local work=$dir.work
  rm -rf "$work" && mkdir -p "$work"
  echo "building $what.exe for $arch from Debian's sources (once a machine; logs in $work)" >&2
  local began=$SECONDS
  if ! "build_$what" "$work"; then
    echo "building $what.exe failed; its logs:" >&2
    tail -n 30 "$work"/*.log >&2
    exit 1
  fi
  mkdir -p "$dir.new"
  mv "$work/$what.exe" "$dir.new/"
  printf '%s\n' "$@" >"$dir.new/VERSIONS"
  rm -rf "$dir" && mv "$dir.new" "$dir" && rm -rf "$work"
  echo "$what.exe for $arch built in $((SECONDS - began)) s" >&2
}

build_into tor "$tor_dir" "${tor_versions[@]}"
build_into lyrebird "$lyrebird_dir" "${lyrebird_versions[@]}"

mkdir -p "$out"
ln -sfn "$tor_dir/tor.exe" "$out/tor.exe"
ln -sfn "$lyrebird_dir/lyrebird.exe" "$out/lyrebird.exe"
cat "$tor_dir/VERSIONS" "$lyrebird_dir/VERSIONS" >"$out/VERSIONS.new"
mv "$out/VERSIONS.new" "$out/VERSIONS"

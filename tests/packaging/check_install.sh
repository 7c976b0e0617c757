#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The install as a distribution packager makes it: `cmake --install` into a
# staging directory for the prefix /usr, and into a prefix of its own.
# Checks that the files name the prefix actually installed to, that the
# OpenMAX IL stack sits in its private directory and is found there without
# the component's development link, that no installed file carries a run
# path into the build tree, and that the licence and the man page are there.
# With gst-omx installed, omxaacdec decodes a stream on the installed stack
# at its installed rank.
#
#   check_install.sh <cmake> <build dir> <libdir> <component: 0|1>
#                    <tools: 0|1> <run gstreamer: 0|1> <stream> <work dir>
set -uo pipefail
cmake=$1 build=$2 libdir=$3 component=$4 tools=$5 run_gst=$6 stream=$7 work=$8

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "not installed: ${1#"$work"/}"; }
expect_line() { grep -qxF "$2" "$1" || fail "${1#"$work"/} lacks the line: $2"; }

rm -rf "$work"
mkdir -p "$work"

# --- staged for /usr ---
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
pc=$stage/usr/$libdir/pkgconfig/aaclc.pc
expect_file "$pc"
expect_line "$pc" "prefix=/usr"
expect_line "$pc" "libdir=/usr/$libdir"
expect_line "$pc" "License: BSD-2-Clause"
expect_file "$stage/usr/include/aaclc.h"
expect_file "$stage/usr/$libdir/cmake/aaclc/aaclcConfig.cmake"
expect_file "$stage/usr/share/doc/aaclc/LICENSE"
if [ "$tools" = 1 ]; then
  expect_file "$stage/usr/bin/aacdec"
  expect_file "$stage/usr/share/man/man1/aacdec.1"
fi
if [ "$component" = 1 ]; then
  private=$stage/usr/$libdir/vela
  for f in libvela_omxcore.so libvela_mc_cmn.so libvela_mc_acmn.so \
    libvela_utility.so libvela_mc_aacd.so.3; do
    expect_file "$private/$f"
  done
  [ -e "$private/libvela_mc_aacd.so" ] && fail "the component's development link is installed"
  ls "$stage/usr/$libdir"/libvela_* >/dev/null 2>&1 &&
    fail "OpenMAX IL libraries in the public libdir"
  conf=$stage/etc/xdg/gstomx.conf
  expect_file "$conf"
  expect_line "$conf" "core-name=/usr/$libdir/vela/libvela_omxcore.so"
  expect_line "$conf" "rank=128"
fi

# Run paths: none into the build tree or any other absolute place; only
# $ORIGIN-relative ones that lead to the private OpenMAX IL directory or the
# public libdir (a plugin elsewhere finding libaaclc).
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q ELF || continue
  path=$(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  IFS=: read -ra entries <<<"$path"
  for entry in "${entries[@]}"; do
    dir=$(realpath -m "${entry/\$ORIGIN/$(dirname "$file")}")
    case "${dir#"$stage"}" in
      "/usr/$libdir" | "/usr/$libdir/vela") ;;
      *) fail "run path '$entry' in ${file#"$stage"}" ;;
    esac
    case "$entry" in
      '$ORIGIN'*) ;;
      *) fail "run path '$entry' in ${file#"$stage"} is not relative" ;;
    esac
  done
done < <(find "$stage" -type f -print0)

# --- a prefix of its own ---
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
got=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --variable=prefix aaclc)
[ "$got" = "$prefix" ] || fail "pkg-config names the prefix '$got', not $prefix"
if [ "$component" = 1 ]; then
  expect_line "$prefix/etc/xdg/gstomx.conf" \
    "core-name=$prefix/$libdir/vela/libvela_omxcore.so"
fi

if [ "$component" = 1 ] && [ "$run_gst" = 1 ] &&
  command -v gst-launch-1.0 >/dev/null && gst-inspect-1.0 omx >/dev/null 2>&1; then
  export GST_OMX_CONFIG_DIR=$prefix/etc/xdg GST_REGISTRY=$work/registry.bin
  # libaaclc is in the public libdir, which the loader searches for /usr
  # but not for this prefix.
  export LD_LIBRARY_PATH=$prefix/$libdir
  unset VELA_OMX_REGISTRY
  gst-inspect-1.0 omxaacdec >"$work/inspect.txt" 2>&1 ||
    fail "omxaacdec is not registered from the installed gstomx.conf"
  grep -q 'Rank.*secondary' "$work/inspect.txt" ||
    fail "the installed omxaacdec is not ranked secondary"
  timeout 120 gst-launch-1.0 -q filesrc location="$stream" ! aacparse \
    ! omxaacdec ! fakesink >"$work/gst.log" 2>&1 ||
    { cat "$work/gst.log"; fail "omxaacdec fails on the installed stack"; }
fi

[ "$failures" -eq 0 ] || exit 1
echo "install layout ok"

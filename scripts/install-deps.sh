#!/usr/bin/env bash
# Installs, from Debian's packages, what the build and the tests need and the
# machine lacks. Quiet when everything is there; needs root to install.
set -eu
pkgs=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev)
[ -f "$(dirname "$0")/extra-packages.txt" ] && mapfile -t -O "${#pkgs[@]}" pkgs < <(grep -v '^\s*#' "$(dirname "$0")/extra-packages.txt" | grep -v '^\s*$')
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages (install as root): ${missing[*]}" >&2
  exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq "${missing[@]}" >/dev/null

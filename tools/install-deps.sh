#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, but only those
# that are missing. Usage: tools/install-deps.sh [extra packages...]
# Without root and without sudo it names the missing packages and the
# apt-get line that installs them, and exits with 1.
set -euo pipefail

packages=(cmake ninja-build g++ libboost-filesystem-dev libgtest-dev libsqlite3-dev sqlite3 "$@")
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    cat >&2 <<EOF
$(basename "$0"): these Debian packages are missing: ${missing[*]}
Neither root nor sudo is available here; ask someone who is root to run:
  apt-get install --no-install-recommends ${missing[*]}
EOF
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2

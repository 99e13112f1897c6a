#!/usr/bin/env bash
# tools/install-deps.sh where neither root nor sudo is at hand: it must name
# the missing packages and the exact apt-get line, and exit non-zero without
# trying to install. Root runs it as nobody; exits 77 (skipped) when it cannot.
# Usage: install_deps_test.sh SCRIPT
set -uo pipefail
script="$1"

# A PATH with the tools the script needs and no sudo.
bin="$(mktemp -d)"
trap 'rm -rf "$bin"' EXIT
chmod 755 "$bin"
for tool in bash dpkg-query grep basename cat id; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done

# A copy beside them, since another user may not reach the tree (under /root, say).
cp "$script" "$bin/install-deps.sh"
chmod 755 "$bin/install-deps.sh"

run=(env PATH="$bin" bash "$bin/install-deps.sh" vantiro-missing-one vantiro-missing-two)
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null; then
    echo "skipped: root without setpriv cannot run it as another user"
    exit 77
  fi
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
fi

output="$("${run[@]}" 2>&1)"
status=$?
failures=0
expect() {
  if ! grep -qF -- "$1" <<<"$output"; then
    echo "install-deps.sh did not say: $1" >&2
    failures=$((failures + 1))
  fi
}
[ "$status" -ne 0 ] || { echo "install-deps.sh exited with 0" >&2; failures=$((failures + 1)); }
expect "missing: vantiro-missing-one vantiro-missing-two"
expect "  apt-get install --no-install-recommends vantiro-missing-one vantiro-missing-two"
if grep -q "^Installing" <<<"$output"; then
  echo "install-deps.sh tried to install" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || { printf '%s\n' "$output" >&2; exit 1; }

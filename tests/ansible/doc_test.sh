#!/usr/bin/env bash
# Each module's documentation renders (a broken documentation block fails ansible-doc), and
# its examples and return values are there.
# Usage: doc_test.sh COLLECTION_DIR        Exits 77 (skipped) without ansible-core.
set -euo pipefail
if ! command -v ansible-doc >/dev/null; then
    echo "SKIPPED: ansible-doc not found (Debian's ansible-core); the Ansible tests need it"
    exit 77
fi
collection=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/c/ansible_collections/quilmark" "$tmp/home"
ln -s "$collection" "$tmp/c/ansible_collections/quilmark/rallyconf"
export ANSIBLE_COLLECTIONS_PATH="$tmp/c" ANSIBLE_HOME="$tmp/home" ANSIBLE_NOCOLOR=1
status=0
for module in rallyconf_device rallyconf_device_info; do
    if ! ansible-doc "quilmark.rallyconf.$module" >"$tmp/$module.txt" 2>&1; then
        echo "FAIL: ansible-doc $module"; cat "$tmp/$module.txt"; status=1; continue
    fi
    for part in OPTIONS EXAMPLES "RETURN VALUES"; do
        if ! grep -q "^$part" "$tmp/$module.txt"; then
            echo "FAIL: $module: no $part section"; cat "$tmp/$module.txt"; status=1
        fi
    done
    # ansible-doc warns rather than fails on some broken blocks: a warning counts as broken.
    if grep -qi '\[WARNING\]\|ERROR' "$tmp/$module.txt"; then
        echo "FAIL: $module:"; grep -i 'warning\|error' "$tmp/$module.txt"; status=1
    fi
done
[ $status -eq 0 ] && echo "PASS: both modules document options, examples and return values"
exit $status

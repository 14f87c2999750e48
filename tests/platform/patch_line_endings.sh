#!/usr/bin/env bash
# patch_line_endings.sh <source root>
# Our patches to the framework must reach every clone byte for byte: they hold
# the framework's CRLF lines beside LF ones, and patch applies them only as
# they are. A machine that asks git to normalise every text file (its own
# attributes file says "* text eol=crlf") must change them neither when they
# are committed nor when they are checked out.
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '* text eol=crlf\n' >"$work/normalise"
git_normalising() {
    git -c core.attributesFile="$work/normalise" -c core.autocrlf=true \
        -c user.name=test -c user.email=test@localhost -c init.defaultBranch=main "$@"
}

# The repository's attributes and patches, committed and cloned on such a machine.
mkdir -p "$work/repo/platform"
cp "$root/.gitattributes" "$work/repo/" 2>/dev/null || true
cp "$root"/platform/*.patch "$work/repo/platform/"
git_normalising init -q "$work/repo"
git_normalising -C "$work/repo" add -A
git_normalising -C "$work/repo" commit -q -m patches
git_normalising clone -q "$work/repo" "$work/clone"

status=0
for patch in "$root"/platform/*.patch; do
    name="platform/$(basename "$patch")"
    if ! git -C "$work/repo" show "HEAD:$name" | cmp -s - "$patch"; then
        echo "FAIL: $name is committed with other line endings"
        status=1
    fi
    if ! cmp -s "$work/clone/$name" "$patch"; then
        echo "FAIL: $name is checked out with other line endings"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "PASS: the patches keep their bytes"
exit "$status"

#!/usr/bin/env bash
# Checks that the build used only Debian packages the install script installs.
#
#   check-packages.sh BUILD_DIR
#
# After a build, collects the files the build read from the system: the headers
# in the compiler's dependency records (ninja -t deps), the CMake package
# configurations found (the inputs of build.ninja's own re-run rule) and the
# libraries linked (LINK_LIBRARIES of build.ninja). Each file's Debian package
# must be listed by scripts/install-deps.sh, pulled in by the dependencies of a
# listed package (apt-cache depends --recurse, without recommends), or of
# priority "required". A package that is on the machine only by chance is named
# and the check fails, so a fresh machine cannot meet a build that needs it.
set -euo pipefail
export LC_ALL=C
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
[[ -f "$build/build.ninja" ]] || { echo "check-packages: $build holds no Ninja build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the system files the build used ---
{
    # Headers: every dependency the compiler recorded for an object.
    ninja -C "$build" -t deps | awk '/^    / { print $1 }'
    # CMake package configurations and modules read while configuring.
    ninja -C "$build" -t query build.ninja | awk '/^  input:/ { f = 1; next } /^  outputs:/ { f = 0 } f { print $NF }'
    # Libraries linked: absolute paths, and -l names resolved as the linker does.
    grep -h '^ *LINK_LIBRARIES = ' "$build/build.ninja" | sed 's/^ *LINK_LIBRARIES = //' | tr ' ' '\n' |
        while read -r item; do
            case "$item" in
            /*.so | /*.so.* | /*.a) echo "$item" ;;
            -l*) g++ -print-file-name="lib${item#-l}.so" ;;
            esac
        done
} | grep '^/' | grep -v "^$(cd "$build" && pwd)/" | grep -v "^$(cd "$here/.." && pwd)/" |
    xargs -r realpath -s -m -- | sort -u >"$work/files"

# --- each file's package (dpkg's file lists; /lib and /usr/lib are one since usrmerge) ---
normalize() { sed -E 's#^/(lib|lib64|bin|sbin)/#/usr/\1/#'; }
for list in /var/lib/dpkg/info/*.list; do
    pkg=$(basename "$list" .list)
    pkg=${pkg%%:*}
    normalize <"$list" | awk -v p="$pkg" '{ print $0 "\t" p }'
done | sort -t $'\t' -k1,1 -u >"$work/owners"
# A file reached through a symbolic link (a linked folder) is owned under its real path.
normalize <"$work/files" | sort -u >"$work/wanted"
join -t $'\t' "$work/wanted" "$work/owners" >"$work/owned"
cut -f1 "$work/owned" | sort -u | comm -23 "$work/wanted" - >"$work/unowned"
if [[ -s "$work/unowned" ]]; then
    xargs -r realpath -m -- <"$work/unowned" | normalize | sort -u >"$work/resolved"
    join -t $'\t' "$work/resolved" "$work/owners" >>"$work/owned"
fi
cut -f2 "$work/owned" | sort -u >"$work/used"

# --- what a fresh machine gets ---
bash "$here/install-deps.sh" --list | sort -u >"$work/listed"
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $(cat "$work/listed") 2>/dev/null |
    sed -E 's/^ *(\|?[A-Za-z]+: )?//; s/[<>]//g; s/:[a-z0-9]+$//' | grep -E '^[a-z0-9][a-z0-9.+-]*$' >"$work/reached"
dpkg-query -W -f='${Package} ${Priority}\n' | awk '$2 == "required" { print $1 }' >"$work/required"
sort -u "$work/listed" "$work/reached" "$work/required" >"$work/allowed"

missing=$(comm -23 "$work/used" "$work/allowed")
echo "check-packages: $(wc -l <"$work/files") system files from $(wc -l <"$work/used") packages"
if [[ -n "$missing" ]]; then
    echo "check-packages: the build used packages that scripts/install-deps.sh does not install:" >&2
    for pkg in $missing; do
        example=$(awk -F'\t' -v p="$pkg" '$2 == p { print $1; exit }' "$work/owned")
        echo "  $pkg (for example $example)" >&2
    done
    exit 1
fi
echo "check-packages: every package the build used is installed by scripts/install-deps.sh"

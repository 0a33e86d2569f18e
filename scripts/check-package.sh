#!/usr/bin/env bash
# Checks what the program installs: the desktop entry, AppStream metadata and mime package pass
# their validators, the mime package recognises a renamed capture by its first bytes, and the
# Debian package CPack makes holds exactly the files of packaging/deb-contents.txt with run-time
# dependencies. Argument: the build folder (configured with the windows).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

desktop-file-validate packaging/org.tq740.TQ740.desktop
appstreamcli validate --no-net --pedantic packaging/org.tq740.TQ740.metainfo.xml >/dev/null ||
    appstreamcli validate --no-net packaging/org.tq740.TQ740.metainfo.xml
xmllint --noout packaging/tq740-mime.xml

# The mime database built from the package knows a capture by its first bytes (also when renamed) and by name.
mime=$(mktemp -d)
trap 'rm -rf "$mime"' EXIT
mkdir -p "$mime/mime/packages"
cp packaging/tq740-mime.xml "$mime/mime/packages/tq740.xml"
update-mime-database "$mime/mime" 2>/dev/null  # it notes that the folder is not searched
for type in application/x-tq740-pdw application/x-tq740-pdw-text; do
    grep -qa "^\[60:$type\]" "$mime/mime/magic" || { echo "the mime database has no magic for $type"; exit 1; }
done
grep -q "application/x-tq740-pdw:\*\.pdw" "$mime/mime/globs" || { echo "no *.pdw glob"; exit 1; }

# The package.
rm -f "$build"/tq740_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tq740_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./|/|' | sort >"$build/deb-contents.txt"
if ! diff -u packaging/deb-contents.txt "$build/deb-contents.txt"; then
    echo "the package's files differ from packaging/deb-contents.txt"; exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libhidapi-hidraw0 libudev1 qt6-qpa-plugins xdg-utils fonts-dejavu-extra fonts-wqy-microhei; do
    case "$depends" in *"$needed"*) ;; *) echo "the package does not depend on $needed: $depends"; exit 1 ;; esac
done
echo "package $(basename "$deb"): $(wc -l <"$build/deb-contents.txt") files; depends: $depends"

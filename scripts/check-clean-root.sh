#!/usr/bin/env bash
# Tries the Debian package as a new user would, in a fresh Debian root: the package installs with only
# its dependencies, the program starts from its desktop entry (gtk-launch) and for a renamed capture
# (xdg-open), its window carries the icon, `man tq740-cli` shows the page, the installed desktop entry
# and AppStream metadata pass their validators, and a per-user registration a copy run from its folder
# wrote earlier is removed. Leaves a screenshot of the window in the build folder.
#
# Not part of CI: it needs root (debootstrap, chroot, mounts), the network and a few minutes.
#   sudo apt-get install debootstrap xvfb x11-utils imagemagick
#   (cd build && cpack -G DEB) && sudo ./scripts/check-clean-root.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
suite=${SUITE:-bookworm}
mirror=${MIRROR:-http://deb.debian.org/debian}

for tool in debootstrap Xvfb xwininfo xprop import; do
    command -v "$tool" >/dev/null || { echo "check-clean-root: $tool is missing (see the comment at the top)"; exit 1; }
done
deb=$(ls "$build"/tq740_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "check-clean-root: no package in $build: run cpack -G DEB there first"; exit 1; }

root=$(mktemp -d /tmp/tq740-clean-root.XXXXXX)
chmod 755 "$root"  # the root folder of the users in it
display=
xvfb=
cleanup() {
    for proc in /proc/[0-9]*; do  # the programs started inside the root
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill "${proc#/proc/}" 2>/dev/null || true
    done
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    for mount in tmp/.X11-unix dev proc; do umount "$root/$mount" 2>/dev/null || true; done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
step() { echo "== $*"; }
fail() { echo "check-clean-root: FAILED: $*"; exit 1; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() {
    chroot "$root" runuser -u bench -- env -i PATH=/usr/bin:/bin HOME=/home/bench DISPLAY=":$display" \
        QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=/home/bench/run "$@"
}
stop_program() {
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] &&
            [ "$(readlink "$proc/exe" 2>/dev/null)" = "$root/usr/bin/tq740" ] && kill "${proc#/proc/}" 2>/dev/null
    done
    sleep 1
}
# The program's window on the display, waited for up to 20 s.
program_window() {
    for _ in $(seq 40); do
        window=$(xwininfo -display ":$display" -root -tree | awk '/\("tq740" "tq740"\)/ && / [0-9]+x[0-9]+\+/ {print $1; exit}')
        [ -n "$window" ] && { echo "$window"; return 0; }
        sleep 0.5
    done
    return 1
}

step "a fresh $suite root (debootstrap --variant=minbase)"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$build/clean-root-debootstrap.log" 2>&1 ||
    fail "debootstrap (log $build/clean-root-debootstrap.log)"
mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
cp captures/negotiation-20v.pdw "$root/tmp/"

step "the package with its dependencies only (no recommended packages)"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "./tmp/$(basename "$deb")" >"$build/clean-root-install.log" 2>&1 ||
    fail "apt-get install (log $build/clean-root-install.log)"
in_root tq740 --version
in_root tq740-cli --version
in_root tq740-cli decode /tmp/negotiation-20v.pdw >/dev/null || fail "tq740-cli decode"

for n in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }; done
[ -n "$display" ] || fail "no free X display number"
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 20); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.5; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_root useradd -m bench
as_user mkdir -m 700 /home/bench/run
cp captures/negotiation-20v.pdw "$root/home/bench/negotiation-20v.pdw"
cp captures/negotiation-20v.pdw "$root/home/bench/renamed-capture.bin"
chroot "$root" chown bench: /home/bench/negotiation-20v.pdw /home/bench/renamed-capture.bin

step "the program starts with the package's dependencies only"
as_user /usr/bin/tq740 /home/bench/negotiation-20v.pdw </dev/null >/dev/null 2>&1 &
window=$(program_window) || fail "no window of tq740 appeared"
xprop -display ":$display" -id "$window" _NET_WM_ICON | grep -q "Icon (48 x 48)" || fail "the window has no icon"
echo "window $window with its icon"
stop_program

step "an earlier registration per user, as a copy run from its folder writes it"
as_user env XDG_DATA_DIRS=/nonexistent /usr/bin/tq740 </dev/null >/dev/null 2>&1 &
for _ in $(seq 40); do [ -f "$root/home/bench/.local/share/applications/tq740.desktop" ] && break; sleep 0.5; done
[ -f "$root/home/bench/.local/share/mime/packages/tq740.xml" ] || fail "the copy registered no file types"
stop_program

step "what a desktop brings: the package's recommendations, gtk-launch, xdg-open's type detection, validators"
in_root apt-get install -y -qq man-db bash-completion libgtk-3-bin xdg-utils libfile-mimeinfo-perl \
    desktop-file-utils appstream >>"$build/clean-root-install.log" 2>&1 || fail "apt-get install of the desktop's tools"

step "gtk-launch org.tq740.TQ740 (the menu's entry)"
as_user gtk-launch org.tq740.TQ740 /home/bench/negotiation-20v.pdw </dev/null >/dev/null 2>&1
program_window >/dev/null || fail "gtk-launch started no window"
for file in applications/tq740.desktop mime/packages/tq740.xml; do
    [ ! -e "$root/home/bench/.local/share/$file" ] || fail "the per-user $file is still there"
done
echo "the per-user registration is gone"
stop_program

step "xdg-open of a renamed capture (known by its first bytes)"
type=$(as_user xdg-mime query filetype /home/bench/renamed-capture.bin)
[ "$type" = application/x-tq740-pdw ] || fail "the renamed capture is known as '$type'"
as_user xdg-open /home/bench/renamed-capture.bin </dev/null >/dev/null 2>&1 &  # it waits for the program
program_window >/dev/null || fail "xdg-open started no window"
sleep 3
import -display ":$display" -window root "$build/clean-root.png"
echo "screenshot $build/clean-root.png"
stop_program

step "the installed files"
in_root desktop-file-validate /usr/share/applications/org.tq740.TQ740.desktop
in_root appstreamcli validate --no-net /usr/share/metainfo/org.tq740.TQ740.metainfo.xml
grep -qa tq740 "$root/usr/share/icons/hicolor/icon-theme.cache" || fail "the icon theme's cache lacks tq740"
grep -q "application/x-tq740-pdw=org.tq740.TQ740.desktop" "$root/usr/share/applications/mimeinfo.cache" ||
    fail "the desktop's application cache does not open captures with the program"
in_root env MANWIDTH=80 man tq740-cli | grep -q "tq740-cli - " || fail "man tq740-cli"
in_root bash -c '. /usr/share/bash-completion/bash_completion && _completion_loader tq740-cli; complete -p tq740-cli' ||
    fail "bash completion of tq740-cli"
echo "check-clean-root: all passed"

# Shared set-up of ./run and ./check: the Debian packages and the build.
CALLNEST_PACKAGES=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools
    qt6-serialport-dev libgl-dev desktop-file-utils appstream
    pkgconf libpulse-dev pulseaudio pulseaudio-utils multimon-ng dbus-daemon python3-dbusmock
    shared-mime-info xdg-utils libfile-mimeinfo-perl lintian qt6-qpa-plugins
    xvfb openbox xdotool x11-utils at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi xauth
    poppler-utils liblinphone-dev baresip-core sip-tester qtkeychain-qt6-dev libsecret-1-0
    gnome-keyring libsecret-tools tshark)

callnest_jobs() { nproc 2>/dev/null || echo 2; }

callnest_setup() {
    local missing=()
    for p in "${CALLNEST_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Callnest needs these Debian packages. Install them with:"
        echo "    sudo apt-get install ${missing[*]}"
        exit 1
    fi
    # Refresh the package lists when they are missing or older than a day.
    if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mtime -1 2>/dev/null | head -n 1)" ]; then
        apt-get update
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

callnest_build() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${CALLNEST_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
    cmake --build "$dir" -j "$(callnest_jobs)"
}

# Configures and builds only the named targets (./run needs the program and the simulator).
callnest_build_targets() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${CALLNEST_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
    cmake --build "$dir" -j "$(callnest_jobs)" --target "$@"
}

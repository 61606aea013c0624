# Shared by the commands in tools/: installs the Debian packages a command
# needs when they are missing. Source it, then call
#   install_missing_packages <command name> <package>...
# Returns non-zero when packages are missing and cannot be installed.

install_missing_packages() {
    local tool=$1
    shift
    if ! command -v dpkg-query >/dev/null; then
        echo "$tool: not a Debian system; make sure these are installed: $*" >&2
        return 0
    fi
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    if ((EUID != 0)); then
        echo "$tool: missing Debian packages: ${missing[*]}" >&2
        echo "$tool: install them (apt-get install ${missing[*]}) or run this as root" >&2
        return 1
    fi
    echo "$tool: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update </dev/null && apt-get install -y "${missing[@]}" </dev/null
}

# package_list <preset>...: the Debian packages that building and testing
# the presets need, once each; "demo" is what building the default preset
# alone needs, "bench" what building and running the benchmarks needs. Add new
# needs here.
package_list() {
    local preset packages=(cmake ninja-build g++ googletest libgtest-dev)
    for preset in "$@"; do
        case $preset in
            # chromium opens an event log in the tests. Linguist's tools make
            # and check the catalogues; the demo host loads Qt's translations;
            # the pictures are drawn with DejaVu; a screen reader's reading of
            # the demo host needs a D-Bus session, the accessibility bus,
            # pyatspi and a virtual display.
            demo) packages+=(qt6-base-dev libbenchmark-dev qt6-l10n-tools qt6-translations-l10n) ;;
            default | asan)
                packages+=(qt6-base-dev libbenchmark-dev chromium qt6-l10n-tools
                    qt6-translations-l10n fonts-dejavu-core dbus at-spi2-core python3-pyatspi xvfb)
                ;;
            qt5)
                packages+=(qtbase5-dev chromium qttools5-dev-tools qttranslations5-l10n
                    fonts-dejavu-core dbus at-spi2-core python3-pyatspi xvfb)
                ;;
            tsan) ;;
            # The benchmark programs, and the table that python3 prints.
            bench) packages+=(qt6-base-dev libbenchmark-dev python3) ;;
            fuzz) packages+=(qt6-base-dev clang libclang-rt-14-dev qt6-l10n-tools) ;;
            # Qt for MinGW-w64 is built from Debian's source package against
            # Debian's host tools; the offscreen platform draws with DejaVu;
            # clang checks the sources in Microsoft's mode; the build machine's
            # Linguist tools and Qt's translations make and ship the .qm files;
            # the demo tries the display with xdpyinfo before Wine waits on it;
            # python3 reads the compile commands for the check in Microsoft's mode.
            # Shipping: python3-pefile reads the installed folder's imports, wixl
            # and msitools make the MSI, osslsigncode signs it with a test
            # certificate that openssl makes.
            windows)
                packages+=(g++-mingw-w64-x86-64-posix wine64 qt6-base-dev qt6-base-dev-tools
                    dpkg-dev fonts-dejavu-core clang qt6-l10n-tools qt6-translations-l10n
                    x11-utils python3 python3-pefile wixl msitools osslsigncode openssl)
                ;;
        esac
    done
    printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'
}

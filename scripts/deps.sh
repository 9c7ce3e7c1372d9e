# Installs, with apt-get, whatever the build and the tests need and the machine lacks.
# Sourced by ./run and ./test; works as root and through sudo, never asks a question.

RALLYCONF_PACKAGES=(
    cmake ninja-build g++ pkg-config
    clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev
    libtelnet-dev  # the Telnet of remote ports (RFC 2217)
    ser2net        # the remote-port tests serve the simulator through it
    fonts-dejavu-core fonts-nanum fonts-nanum-coding fonts-liberation
    qt6-translations-l10n
    xvfb xauth
    libxcb1-dev  # window-bench: start-up timed to the window mapped on X
    weston qt6-wayland  # the windows' test under a headless Wayland compositor
    desktop-file-utils appstream dpkg-dev lintian
    ansible-core  # the Ansible collection's tests (contrib/ansible)
    file  # the package build: CPack looks at each binary before dpkg-shlibdeps
    python3-matplotlib  # scripts/plot-bench.py: the README's plot of the benches' figures
)

rallyconf_ensure_packages() {
    local missing=()
    local p
    for p in "${RALLYCONF_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These packages are missing and I am not root (and there is no sudo): ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Shared by the build and test scripts: where things are and what Debian packages they need.
set -euo pipefail

NIMBREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NIMBREL_JOBS="$(nproc)"

NIMBREL_BUILD_PACKAGES=(
    build-essential cmake pkg-config
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libgl-dev
    libx11-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev
)

# Installed without Debian's recommendations; the fonts the editor tests draw with are named here,
# and git, which lists the sources the format check reads.
NIMBREL_TEST_PACKAGES=(
    libgtest-dev libxtst-dev xvfb xauth fonts-liberation clang-format-14 git
)

NIMBREL_SANITIZER_PACKAGES=(
    clang libclang-rt-14-dev llvm
)

# Runs a build's tests under Xvfb. Those that match the pattern retried (the editor window tests,
# which click and type through a bare X server whose focus events reach JUCE late on a busy
# machine) run after the others, and a case of them that fails gets up to three tries in all.
nimbrel_ctest()
{
    local build="$1" jobs="$2" retried="$3"

    (cd "$build" && xvfb-run -a ctest --output-on-failure -j "$jobs" -E "$retried") || return 1
    (cd "$build" && xvfb-run -a ctest --output-on-failure -j "$jobs" -R "$retried" --repeat until-pass:3)
}

# Installs the given Debian packages, refreshing the package lists once per script run.
nimbrel_apt_install()
{
    local missing=()
    local package

    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done

    if ((${#missing[@]})); then
        if [[ -z "${NIMBREL_APT_UPDATED:-}" ]]; then
            apt-get update
            export NIMBREL_APT_UPDATED=1
        fi

        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

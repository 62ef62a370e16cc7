#!/bin/bash
# Installs the Debian/Ubuntu packages the build and the tests need, when any
# is missing: as root directly, otherwise through sudo; where neither is
# possible it stops and prints the exact command to run. On a complete
# machine it does nothing. `make run`, `make test` and `.ci/run` call it.
#
#   scripts/setup.sh [--check] [PACKAGE...]
#
# --check only reports what is missing (status 1 when anything is).
# Packages named as arguments or in TARVENDIL_EXTRA_PACKAGES are needed too.
set -u

# The one list of packages (README names them for other systems).
PACKAGES=(g++ g++-multilib cmake ninja-build googletest make pgn-extract)

check_only=0
extra=()
for argument in "$@"; do
    case $argument in
        --check) check_only=1 ;;
        *) extra+=("$argument") ;;
    esac
done
# Word splitting of the variable is intended: a space-separated list.
# shellcheck disable=SC2206
extra+=(${TARVENDIL_EXTRA_PACKAGES:-})

is_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# 1. Find what is missing. Without dpkg this is no Debian system: say so
#    and leave the packages to the README's list.
if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: no dpkg here; install by hand: ${PACKAGES[*]} ${extra[*]}" >&2
    exit 0
fi
missing=()
for package in "${PACKAGES[@]}" "${extra[@]+"${extra[@]}"}"; do
    is_installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "setup: missing packages: ${missing[*]}" >&2
command_line="apt-get install -y ${missing[*]}"
if [ $check_only -eq 1 ]; then
    echo "setup: to install them run: sudo apt-get update && sudo $command_line" >&2
    exit 1
fi

# 2. Choose how to become root: already root, or sudo that needs no
#    password prompt we could not answer; else stop with the command.
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    echo "setup: cannot install as this user; run as root:" >&2
    echo "    sudo apt-get update && sudo $command_line" >&2
    exit 1
fi

# 3. Install. The package lists are refreshed first because a fresh machine
#    may have none; the lock timeout waits for another apt run to finish.
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=600 -qq)
"${as_root[@]+"${as_root[@]}"}" "${apt[@]}" update || echo "setup: apt-get update failed; trying the install" >&2
if ! "${as_root[@]+"${as_root[@]}"}" "${apt[@]}" install -y "${missing[@]}"; then
    echo "setup: installing failed (missing: ${missing[*]}); the command was:" >&2
    echo "    ${as_root[*]+"${as_root[*]} "}$command_line" >&2
    exit 1
fi

#!/bin/bash
# The set-up script installs nothing on a complete machine, and on an
# incomplete one names the missing package: it asks apt-get for it as root,
# and without root or sudo stops with the command to run. A stand-in
# apt-get and sudo in front of PATH record every call, so the test never
# changes the machine; dpkg-query is the real one.
set -u
setup=$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup.sh
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$(dirname "$0")/../calls"
exit 100
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$(dirname "$0")/../calls"
exit 1
STUB
chmod 755 "$work/bin/apt-get" "$work/bin/sudo"
touch "$work/calls"
chmod 666 "$work/calls"
export PATH="$work/bin:$PATH"
absent=tarvendil-no-such-package
failures=0

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Runs the script as the given user (or as the caller for "self");
# output in $work/out, status in $status.
run_setup() {
    local user=$1; shift
    : >"$work/calls"
    if [ "$user" = self ]; then
        "$setup" "$@" >"$work/out" 2>&1
    else
        # Another user runs the scratch copy, from the scratch directory.
        (cd "$work" && runuser -u "$user" -- env PATH="$PATH" \
            TARVENDIL_EXTRA_PACKAGES="${TARVENDIL_EXTRA_PACKAGES:-}" \
            bash "$work/setup.sh" "$@") >"$work/out" 2>&1
    fi
    status=$?
}

# 1. A complete machine: nothing printed, nothing called, status 0.
if ! "$setup" --check >/dev/null 2>&1; then
    echo "skipped: this machine lacks packages of the build itself (run scripts/setup.sh)"
    exit 77
fi
run_setup self
[ $status -eq 0 ] || fail "complete machine: status $status"
[ -s "$work/out" ] && fail "complete machine printed: $(cat "$work/out")"
[ -s "$work/calls" ] && fail "complete machine called: $(cat "$work/calls")"

# 2. --check on an incomplete machine (the missing package given as an
#    argument): names it and the install command, installs nothing.
run_setup self --check "$absent"
[ $status -eq 1 ] || fail "--check with a missing package: status $status"
grep -q "missing packages: $absent\$" "$work/out" || fail "--check does not name $absent: $(cat "$work/out")"
grep -q "apt-get install -y $absent" "$work/out" || fail "--check gives no install command: $(cat "$work/out")"
[ -s "$work/calls" ] && fail "--check called: $(cat "$work/calls")"

# 3. As the caller with the package named through the variable: as root it
#    asks apt-get for exactly that package; otherwise (sudo refuses) it stops
#    with the command. Either way the failure names the package.
TARVENDIL_EXTRA_PACKAGES=$absent run_setup self
[ $status -eq 1 ] || fail "missing package: status $status"
grep -q "missing packages: $absent\$" "$work/out" || fail "does not name $absent: $(cat "$work/out")"
grep -q "apt-get install -y $absent" "$work/out" || fail "gives no install command: $(cat "$work/out")"
if [ "$(id -u)" -eq 0 ]; then
    grep -q "^apt-get .*install -y $absent\$" "$work/calls" || fail "root did not install $absent: $(cat "$work/calls")"
    grep -q '^sudo' "$work/calls" && fail "root used sudo"
fi

# 4. Without root and without a usable sudo: stops before apt-get with the
#    exact command for root. Run as nobody on a copy of the script in the
#    scratch directory, since the checkout may be private; skipped with a
#    message where nobody cannot read even that (a private TMPDIR).
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null 2>&1; then
    cp "$setup" "$work/setup.sh"
    chmod 755 "$work/setup.sh"
    if ! runuser -u nobody -- test -r "$work/setup.sh"; then
        echo "skipped the unprivileged case: nobody cannot read $work/setup.sh"
    else
        TARVENDIL_EXTRA_PACKAGES=$absent run_setup nobody
        [ $status -eq 1 ] || fail "unprivileged: status $status"
        grep -q "run as root:" "$work/out" || fail "unprivileged gives no advice: $(cat "$work/out")"
        grep -q "sudo apt-get install -y $absent\$" "$work/out" || fail "unprivileged gives no command: $(cat "$work/out")"
        grep -q '^apt-get' "$work/calls" && fail "unprivileged called apt-get"
    fi
fi

[ $failures -eq 0 ] && echo "setup script: all cases passed"
[ $failures -eq 0 ]

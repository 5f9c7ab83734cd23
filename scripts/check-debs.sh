#!/usr/bin/env bash
# Builds the two Debian packages and checks them as an office's machine meets
# them: their contents, lintian, an installation with apt-get, systemd's own
# check of the unit and the timer, and the installed server started from its
# configuration file answering a login, also of a first account added with
# its `users` command. Runs as root (it installs the
# packages, and purges them at the end).
#   check-debs.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
[[ $(id -u) -eq 0 ]] || { echo "check-debs: installs packages, run as root" >&2; exit 2; }
fail() { echo "check-debs: $*" >&2; exit 1; }

rm -f "$build"/corvexa*.deb
# As `cmake --build BUILD --target package`, building only what the packages hold.
cmake --build "$build" --target corvexa-server corvexa-sql corvexa corvexa-readbook corvexa_fixed_report >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
server=$(ls "$build"/corvexa-server_*.deb)
desktop=$(ls "$build"/corvexa_*.deb)

# What each package must hold.
contents() { dpkg-deb --contents "$1" | awk '{ print $6 }' | sed 's#^\./#/#'; }
for file in /usr/bin/corvexa-server /usr/bin/corvexa-sql /etc/corvexa/corvexa-server.conf \
    /lib/systemd/system/corvexa-server.service /lib/systemd/system/corvexa-backup.service \
    /lib/systemd/system/corvexa-backup.timer; do
    contents "$server" | grep -qx "$file" || fail "$server lacks $file"
done
for file in /usr/bin/corvexa /usr/lib/corvexa/corvexa /usr/lib/corvexa/corvexa-readbook \
    /usr/lib/corvexa/FixedReport/XueXiao.rmf /usr/share/applications/corvexa.desktop \
    /usr/share/icons/hicolor/scalable/apps/corvexa.svg; do
    contents "$desktop" | grep -qx "$file" || fail "$desktop lacks $file"
done
dpkg-deb --info "$server" conffiles | grep -qx /etc/corvexa/corvexa-server.conf ||
    fail "the configuration file is not marked as one"
dpkg-deb --field "$server" Depends | grep -q libpq || fail "no dependencies found from the binaries"
lintian --fail-on error "$server" "$desktop"

# Installed the way the README says, on this machine.
apt-get purge -y -qq corvexa-server corvexa >/dev/null 2>&1 || true
trap 'apt-get purge -y -qq corvexa-server corvexa >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$server" "$desktop" >/dev/null
getent passwd corvexa >/dev/null || fail "no user corvexa"
[[ $(stat -c %U /var/lib/corvexa) == corvexa ]] || fail "/var/lib/corvexa is not the user's"
systemd-analyze verify /lib/systemd/system/corvexa-server.service /lib/systemd/system/corvexa-backup.timer

# The server as the service runs it, with the state folder's database; only
# the port comes from the command line, as 211 needs the service's capability.
port=22110
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
log=$(mktemp)
runuser -u corvexa -- /usr/bin/corvexa-server --config /etc/corvexa/corvexa-server.conf --port "$port" \
    >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; apt-get purge -y -qq corvexa-server corvexa >/dev/null 2>&1 || true' EXIT
for _ in $(seq 100); do
    grep -q "listening on" "$log" && break
    kill -0 $pid 2>/dev/null || { cat "$log" >&2; fail "the installed server did not start"; }
    sleep 0.1
done
answer=$(/usr/bin/corvexa-sql --host 127.0.0.1 --port "$port" --user nobody --password x -e "Select 1" 2>&1 || true)
[[ $answer == *"login refused: unknown-user"* ]] || { cat "$log" >&2; fail "no login answer: $answer"; }
# The first account, added as the README says, logs in and reads its own row.
# Purging keeps the state folder (an operator's records), so a machine that ran
# this check before already has its accounts: each run adds a name of its own.
account="sec$((RANDOM % 100000))"
added=$(echo 'first secret' | runuser -u corvexa -- /usr/bin/corvexa-server users \
    --config /etc/corvexa/corvexa-server.conf add "$account" 01 students staff 2>&1) ||
    fail "users add failed: $added"
answer=$(/usr/bin/corvexa-sql --host 127.0.0.1 --port "$port" --user "$account" --password 'first secret' \
    -e "Select LoginName, GL_XueSheng from DZZ_Users" 2>&1 || true)
[[ $answer == *"$account"*1* ]] || { cat "$log" >&2; fail "the first account does not log in: $answer"; }
[[ -f /var/lib/corvexa/corvexa.sqlite ]] || fail "no database in /var/lib/corvexa"
echo "check-debs: $(basename "$server") and $(basename "$desktop") build, pass lintian, install and serve a first account"

#!/usr/bin/env bash
# The Debian package on this machine, as an administrator uses it: build it (twice, the
# second a later version), check it with lintian, install it with apt-get, run the
# installed server as its systemd unit would (its user, working directory, settings and
# umask) on the embedded database with the demo data, upload a picture through the back
# office, upgrade with the data kept, remove (data kept), purge (data gone).
#
# Usage: package_test.sh SOURCE_DIR BUILD_DIR (a build that made the programs). Installs
# system-wide, so it runs only as root, one run at a time on a machine, and never where
# tarvo-site is installed or has left data; it removes what it made, the service's user
# included. Exits 77 (skipped) with a line saying why where it cannot run.
set -euo pipefail

source_dir=$(realpath "${1:?usage: package_test.sh SOURCE_DIR BUILD_DIR}")
build_dir=$(realpath "${2:?usage: package_test.sh SOURCE_DIR BUILD_DIR}")

skip() { echo "package test skipped: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; [ -s "${work:-/nonexistent}/server.log" ] && tail -n 20 "$work/server.log" >&2; exit 1; }
checks=0
pass() { checks=$((checks + 1)); echo "ok: $*"; }

[ "$(id -u)" -eq 0 ] || skip "it installs a package, which needs root"
for tool in dpkg dpkg-deb apt-get lintian setpriv runuser sqlite3 curl flock; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done

package=tarvo-site
user=tarvo
data=/var/lib/tarvo-site
settings=/etc/tarvo-site/env
unit=/lib/systemd/system/tarvo-site.service
backups=/var/backups/tarvo-site
# What a run made that a run killed before its clean-up left behind: the next run removes it.
state=/var/tmp/tarvo-site-package-test.state

# One run at a time on this machine (several worktrees run their tests at once).
lock_dir=/run/lock; [ -d "$lock_dir" ] || lock_dir=/tmp
exec 9>"$lock_dir/tarvo-site-package-test.lock"
flock -w 900 9 || skip "another package test held the machine for 15 minutes"

# Installed, or removed with its settings left (not yet purged).
installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null) || return 1
  [[ $status == ?[^n]* ]]
}
apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=300 -o APT::Sandbox::User=root \
    --no-install-recommends "$@" </dev/null >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
}

server_pid=
clean_up() {
  set +e
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  if [ -f "$state" ]; then
    # Only what this test made: its servers, its package state, the user it created, its backups.
    local pid
    for pid in $(sed -n 's/^server //p' "$state"); do
      [ "$(ps -o user= -p "$pid" 2>/dev/null)" = "$user" ] && kill -KILL "$pid"
    done
    if installed; then DEBIAN_FRONTEND=noninteractive dpkg --purge "$package" >/dev/null 2>&1; fi
    rm -rf "$backups"/tarvo-site-*
    rmdir "$backups" 2>/dev/null
    if grep -qx user-created "$state" && getent passwd "$user" >/dev/null; then
      userdel "$user" 2>/dev/null; getent group "$user" >/dev/null && groupdel "$user" 2>/dev/null
    fi
    rm -f "$state"
  fi
  [ -n "${work:-}" ] && rm -rf "$work"
}
work=
clean_up   # leftovers of a run that was killed
trap clean_up EXIT

installed && skip "$package is installed on this machine; the test would replace it"
for leftover in "$data" /etc/tarvo-site "$backups"; do
  [ -e "$leftover" ] && skip "$leftover exists (another installation's data); the test would delete it"
done
getent passwd "$user" >/dev/null && skip "the user $user exists (another installation's); the test would share it"

work=$(mktemp -d)
chmod 755 "$work"
# The user does not exist yet: the one a run leaves is its own.
echo user-created >"$state"

# --- Two builds of the package from the tests' programs, the second a later version.
started=$SECONDS
deb1=$("$source_dir/scripts/package" --build "$build_dir" --out "$work/v1" 2>"$work/package.log") ||
  { cat "$work/package.log" >&2; fail "scripts/package failed"; }
version1=$(dpkg-deb -f "$deb1" Version)
deb2=$("$source_dir/scripts/package" --build "$build_dir" --version "$version1+1" --out "$work/v2" 2>>"$work/package.log") ||
  { cat "$work/package.log" >&2; fail "scripts/package --version failed"; }
version2=$(dpkg-deb -f "$deb2" Version)
[ "$(basename "$deb1")" = "${package}_${version1}_$(dpkg --print-architecture).deb" ] || fail "package named $(basename "$deb1")"
dpkg --compare-versions "$version2" gt "$version1" || fail "$version2 is not later than $version1"
pass "two builds: $version1, then $version2 ($((SECONDS - started)) s)"

lintian --fail-on error "$deb1" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
pass "lintian: no error ($(grep -c '^W:' "$work/lintian.log" || true) warnings)"

contents=$(dpkg-deb -c "$deb1")
for file in ./usr/sbin/tarvo-site ./usr/bin/tarvo-db ./usr/bin/tarvo-sql-statements ./usr/sbin/tarvo-site-backup \
    ./usr/share/tarvo-site/site/index.html ./usr/share/tarvo-site/site/assets/vendor/public/public.css \
    ./usr/share/tarvo-site/site/assets/vendor/bootstrap/bootstrap.bundle.min.js ./usr/share/tarvo-site/images/page4.jpg \
    ./usr/share/tarvo-site/schema/sqlserver/CONFIG.sql ./lib/systemd/system/tarvo-site.socket \
    ./usr/share/doc/tarvo-site/examples/nginx/tarvo-site.conf; do
  grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
grep -qE '^-rw------- root/root .* \./etc/tarvo-site/env$' <<<"$contents" || fail "the settings file is not root's, mode 0600"
[ "$(dpkg-deb --ctrl-tarfile "$deb1" | tar -xO ./conffiles)" = /etc/tarvo-site/env ] || fail "the settings file is not the conffile"
grep -q '/site/node_modules/\|/site/package.json' <<<"$contents" && fail "the package holds the site's npm files"
depends=$(dpkg-deb -f "$deb1" Depends)
for dependency in libvips42 libsqlite3-0 libodbc2 libcurl4 tdsodbc adduser; do
  grep -q "\b$dependency\b" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
pass "contents: programs, site folder with vendor files, shipped pictures, units, conffile 0600, dependencies"

# --- Install.
started=$SECONDS
apt install "$deb1" || fail "apt-get install $deb1"
[ "$(dpkg-query -W -f='${Version}' "$package")" = "$version1" ] || fail "installed version is not $version1"
getent passwd "$user" >/dev/null || fail "no user $user"
[ "$(getent passwd "$user" | cut -d: -f7)" = /usr/sbin/nologin ] || fail "$user can log in"
owner() { stat -c '%U:%G %a' "$1"; }
# As the service's user: files the database makes beside itself stay the server's.
as_service() { runuser -u "$user" -- "$@"; }
for folder in images db spool; do
  [ "$(owner "$data/$folder" | cut -d' ' -f1)" = "$user:$user" ] || fail "$data/$folder is $(owner "$data/$folder")"
done
[ "$(owner "$settings")" = "root:root 600" ] || fail "$settings is $(owner "$settings")"
[ "$(owner /etc/tarvo-site/session-key.env)" = "root:root 600" ] || fail "the session key is $(owner /etc/tarvo-site/session-key.env)"
key=$(sed -n 's/^SESSION_KEY=//p' /etc/tarvo-site/session-key.env)
[ "${#key}" -ge 32 ] || fail "the session key made at installation is ${#key} bytes"
[ "$(readlink /usr/share/tarvo-site/site/images)" = "$data/images" ] || fail "site/images does not lead to $data/images"
for picture in page4.jpg news-placeholder.jpg model-placeholder.png; do
  [ -f "$data/images/$picture" ] && [ ! -L "$data/images/$picture" ] || fail "the shipped $picture is not in $data/images"
  cmp -s "$data/images/$picture" "/usr/share/tarvo-site/images/$picture" || fail "$picture differs from the shipped one"
done
pass "installed in $((SECONDS - started)) s: user, folders with owners, settings 0600, session key, shipped pictures"
if command -v systemd-analyze >/dev/null; then
  (cd /lib/systemd/system && systemd-analyze verify tarvo-site.socket tarvo-site.service tarvo-site-backup.service \
    tarvo-site-backup.timer) >"$work/verify.log" 2>&1 || { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
  [ ! -s "$work/verify.log" ] || { cat "$work/verify.log" >&2; fail "systemd-analyze verify complains"; }
  pass "systemd-analyze verify: the installed units are sound"
fi

# --- The administrator's edit: the embedded database instead of the SQL Server.
sed -i -e 's/^DB_/# DB_/' -e 's/^# DB_DRIVER=sqlite/DB_DRIVER=sqlite/' -e 's|^# DB_SERVER=/var/lib|DB_SERVER=/var/lib|' \
  -e 's|^SITE_ORIGIN=.*|# &|' -e 's/^# VIDEO_THUMBNAILS=off/VIDEO_THUMBNAILS=off/' "$settings"
grep -qx 'DB_DRIVER=sqlite' "$settings" && grep -qx "DB_SERVER=$data/db" "$settings" ||
  fail "the settings template has no embedded-database lines to take: $(grep DB_ "$settings")"
settings_sum=$(sha256sum "$settings")
as_service tarvo-db demo "$data/db" --site /usr/share/tarvo-site/site >"$work/demo.out" 2>"$work/demo.log" ||
  { cat "$work/demo.log" >&2; fail "tarvo-db demo as $user"; }
login=$(sed -n 's/^demo login: //p' "$work/demo.out")
demo_user=$(sed 's/^user=\([^ ]*\) .*/\1/' <<<"$login")
demo_password=$(sed 's/.* password=//' <<<"$login")
[ -n "$demo_user" ] && [ -n "$demo_password" ] || fail "tarvo-db demo printed no login"
[ -n "$(ls "$data/images/promotions")" ] || fail "the demo drew no promotion picture into $data/images"

# --- The server, started as its unit starts it.
unit_value() { sed -n "s/^$1=//p" "$unit"; }
start_server() {
  local assignments=() file line
  mapfile -t assignments < <(unit_value Environment)
  while IFS= read -r file; do
    local optional=${file#-}
    [ "$file" != "$optional" ] && [ ! -e "$optional" ] && continue
    while IFS= read -r line || [ -n "$line" ]; do
      case $line in '' | '#'* | ';'*) continue ;; esac
      assignments+=("$line")
    done <"$optional"
  done < <(unit_value EnvironmentFile)
  local home
  home=$(getent passwd "$(unit_value User)" | cut -d: -f6)
  : >"$work/server.out"
  (
    cd "$(unit_value WorkingDirectory)"
    umask "$(unit_value UMask)"
    # A free port instead of the unit's socket: other servers may be running here.
    exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" USER="$(unit_value User)" "${assignments[@]}" \
      LISTEN_ADDR=127.0.0.1:0 setpriv --reuid="$(unit_value User)" --regid="$(unit_value Group)" --init-groups \
      -- $(unit_value ExecStart)
  ) >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  echo "server $server_pid" >>"$state"
  for _ in $(seq 200); do
    port=$(sed -n 's|.*Server running at http://localhost:\([0-9]*\).*|\1|p' "$work/server.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "the installed server stopped at start"
    sleep 0.1
  done
  [ -n "$port" ] || fail "the installed server did not start in 20 s"
  base=http://127.0.0.1:$port
}
stop_server() {
  kill -TERM "$server_pid"
  local status=0
  wait "$server_pid" || status=$?
  server_pid=
  [ "$status" -eq 0 ] || fail "the server exited $status on SIGTERM"
}
get() { curl -sS --max-time 20 -o "$work/body" -w '%{http_code} %{content_type}' "$base$1"; }
expect() { # expect PATH STATUS [CONTENT_TYPE_PREFIX]
  local answer
  answer=$(get "$1") || fail "GET $1: no answer"
  [ "${answer%% *}" = "$2" ] || fail "GET $1: ${answer%% *}, not $2"
  [ -z "${3:-}" ] || [[ "${answer#* }" == "$3"* ]] || fail "GET $1: ${answer#* }, not $3"
}
serves_demo() {
  expect /readyz 200
  [ "$(cat "$work/body")" = ready ] || fail "/readyz: $(cat "$work/body")"
  expect / 200 text/html
  # A demo promotion's picture, measured by the page (so found through the link) and served.
  picture=$(grep -o '<img src="/images/promotions/[^"]*" alt="" width="[1-9][0-9]*"' "$work/body" | head -1 | cut -d'"' -f2)
  [ -n "$picture" ] || fail "the home page shows no measured promotion picture"
  expect "$picture" 200 image/
  cmp -s "$work/body" "$data/images${picture#/images}" || fail "$picture is not the file in $data/images"
  expect /assets/vendor/bootstrap/bootstrap.bundle.min.js 200
  expect /images/page4.jpg 200 image/jpeg
}

start_server
serves_demo
pass "the installed server, run as its unit runs it, serves the demo on port $port"

# A link in the pictures folder that leads out of it is still refused.
ln -s /usr/share/tarvo-site/images/page4.jpg "$data/images/outside.jpg"
expect /images/outside.jpg 404
rm "$data/images/outside.jpg"
pass "a link leading out of the pictures folder is refused"

# A picture uploaded through the back office, as staff would.
curl -sS --max-time 20 -c "$work/cookies" -o /dev/null -H "Origin: $base" \
  --data-urlencode "USER=$demo_user" --data-urlencode "PASS=$demo_password" "$base/login"
IFS='|' read -r tech brand serie fml < <(as_service sqlite3 "$data/db/TARVODB.db" \
  "SELECT trim(PRODUCT_TECHNAME), trim(BRAND_NO), trim(SERIE_NO), trim(FML_NO) FROM PRODUCT_PRODUCTDATA WHERE SERIE_NO = '002' LIMIT 1")
answer=$(curl -sS --max-time 20 -b "$work/cookies" -H "Origin: $base" -F "image=@$data/images/page4.jpg;type=image/jpeg" \
  -F "tech=$tech" -F "brand=$brand" -F "serie=$serie" -F "fml=$fml" "$base/api/upload_product_image")
uploaded=$(sed -n 's/.*"filename": *"\([^"]*\)".*/\1/p' <<<"$answer")
[ -n "$uploaded" ] || fail "the upload was refused: $answer"
[ -f "$data/images/$uploaded" ] || fail "the upload is not in $data/images: $answer"
[ "$(stat -c %U "$data/images/$uploaded")" = "$user" ] || fail "the upload is not $user's"
expect "/images/$uploaded" 200 image/
pass "a picture uploaded through the back office is stored in $data/images and served"
stop_server

# --- Upgrade to the later build: every picture, every row and the settings kept.
snapshot() {
  (cd "$data/images" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
  for db in TARVODB CONFIG; do as_service sqlite3 "$data/db/$db.db" .dump; done
  sha256sum "$settings" /etc/tarvo-site/session-key.env
}
# The dealer's own picture in place of a shipped one is kept; a shipped one that is
# missing, or still as the previous version shipped it, is brought up to date.
cp "$data/images/$uploaded" "$data/images/news-placeholder.jpg"
rm "$data/images/page4.jpg.480w.webp"
printf 'previous placeholder' >"$data/images/model-placeholder.png"
sed -i "s|^[0-9a-f]\{32\}  \./model-placeholder.png\$|$(md5sum <"$data/images/model-placeholder.png" | cut -c1-32)  ./model-placeholder.png|" \
  "$data/shipped-pictures.md5"
snapshot | grep -v -e ' \./page4\.jpg\.480w\.webp$' -e ' \./model-placeholder\.png$' >"$work/before"
started=$SECONDS
apt install "$deb2" || fail "apt-get install $deb2 (upgrade)"
[ "$(dpkg-query -W -f='${Version}' "$package")" = "$version2" ] || fail "upgraded version is not $version2"
snapshot | grep -v -e ' \./page4\.jpg\.480w\.webp$' -e ' \./model-placeholder\.png$' >"$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "the upgrade changed the data above"
[ "$(sha256sum "$settings")" = "$settings_sum" ] || fail "the upgrade changed the edited settings"
[ "$(owner "$settings")" = "root:root 600" ] || fail "after the upgrade $settings is $(owner "$settings")"
cmp -s "$data/images/news-placeholder.jpg" "$data/images/$uploaded" || fail "the dealer's own placeholder was replaced"
for picture in page4.jpg.480w.webp model-placeholder.png; do
  cmp -s "$data/images/$picture" "/usr/share/tarvo-site/images/$picture" || fail "the shipped $picture was not brought back"
done
pass "upgraded to $version2 in $((SECONDS - started)) s: pictures, database rows and settings kept; shipped pictures updated"

start_server
serves_demo
expect "/images/$uploaded" 200 image/
pass "the upgraded server serves the demo and the uploaded picture"
stop_server

# The nightly backup, as its unit runs it.
as_service tarvo-site-backup "$backups" >"$work/backup.out" 2>"$work/backup.log" ||
  { cat "$work/backup.log" >&2; fail "tarvo-site-backup"; }
backup=$(cat "$work/backup.out")
tar -tzf "$backup/images.tar.gz" >"$work/backup.list" || fail "the backup's images.tar.gz cannot be read"
grep -qxF "images/$uploaded" "$work/backup.list" || fail "the backup lacks images/$uploaded"
[ -f "$backup/db/CONFIG.db" ] || fail "the backup lacks the database"
rm -rf "$backup"
pass "tarvo-site-backup copies the pictures and the embedded database"

# --- Remove: the programs go, the data and the settings stay.
snapshot >"$work/before"
apt remove "$package" || fail "apt-get remove"
[ ! -e /usr/sbin/tarvo-site ] && [ ! -e /usr/share/tarvo-site ] || fail "remove left the programs or the site folder"
snapshot >"$work/after"
diff -u "$work/before" "$work/after" >&2 || fail "remove changed the data"
pass "removed: the pictures, the database and the settings stay"

# --- Purge: nothing is left.
apt purge "$package" || fail "apt-get purge"
installed && fail "dpkg still knows $package after purge"
for gone in "$data" /etc/tarvo-site "$backups"; do
  [ ! -e "$gone" ] || fail "purge left $gone"
done
[ -z "$(find /var/lib/systemd/deb-systemd-helper-enabled -name '*tarvo*' 2>/dev/null)" ] || fail "purge left the units' state"
pass "purged: the data, the settings and the units' state are gone"

echo "$checks passed, 0 failed"

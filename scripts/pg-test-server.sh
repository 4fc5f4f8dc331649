#!/usr/bin/env bash
# pg-test-server.sh start|stop|restart|halt|resume STATE_DIR [durable]
# A throw-away PostgreSQL server on 127.0.0.1 for the test run (CTest fixture).
# start: initialises a cluster in a fresh folder under /tmp (trust
#   authentication, UTF-8, no fsync), starts it on a free port and writes
#   STATE_DIR/connection.udl, a connection string the tests read
#   (Engine=PostgreSQL;Host=127.0.0.1;Port=...;Database=postgres;User=postgres).
#   With "durable", a commit is on disk before the server answers it (as on
#   a real server), so that a restart in immediate mode loses no committed
#   work; without it commits are asynchronous, for speed.
# stop: stops that server and removes its folder.
# restart: stops the server at once (immediate mode: every connection cut,
#   as a crash or a power blip would) and starts it again on the same port.
# halt / resume: the same in two steps, the server down in between.
# With ZV_PG_TLS naming a folder that holds server.crt and server.key (and
#   any other *.crt / *.key pairs, to switch to), start gives the server TLS
#   with them (the settings in postgresql.conf, so that ALTER SYSTEM can
#   change them).
# With ZV_PG_AUTH (scram-sha-256 or md5) and ZV_PG_PASSWORD, connections over
#   TCP log in with that method and the postgres user has that password,
#   kept as the method keeps it (md5: an md5 hash); the socket stays trusted.
# As root, initdb and pg_ctl run as the postgres user (initdb refuses root).
set -euo pipefail
usage="usage: pg-test-server.sh start|stop|restart|halt|resume STATE_DIR [durable]"
cmd=${1:?$usage}
state=${2:?$usage}
commit_mode="-c synchronous_commit=off"
if [ "${3:-}" = durable ]; then commit_mode="-c synchronous_commit=on"; fi
mkdir -p "$state"

bin=""
if command -v pg_ctl >/dev/null 2>&1; then
  bin=$(dirname "$(command -v pg_ctl)")
else
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
fi
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "PostgreSQL (initdb, pg_ctl) não encontrado: instale o pacote postgresql" >&2
  exit 1
fi

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() {
  [ -f "$state/datadir" ] || return 0
  local dir
  dir=$(cat "$state/datadir")
  if [ -d "$dir/data" ]; then
    as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in /tmp/zv-pg-*) rm -rf "$dir" ;; esac
  rm -f "$state/datadir" "$state/connection.udl" "$state/options"
}

halt_server() {
  local dir
  dir=$(cat "$state/datadir")
  as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
}

resume_server() {
  local dir
  dir=$(cat "$state/datadir")
  if as_pg "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then return 0; fi
  if ! as_pg "$bin/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" -o "$(cat "$state/options")" start >/dev/null; then
    tail -20 "$dir/server.log" >&2 || true
    return 1
  fi
}

case "$cmd" in
  start)
    stop_server
    dir=$(mktemp -d /tmp/zv-pg-XXXXXX)
    chmod 755 "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    echo "$dir" >"$state/datadir"
    auth_host=trust
    if [ -n "${ZV_PG_AUTH:-}" ]; then auth_host=$ZV_PG_AUTH; fi
    if ! as_pg "$bin/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host="$auth_host" \
        --encoding=UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    as_pg mkdir -p "$dir/sock"
    if [ -n "${ZV_PG_TLS:-}" ]; then
      for f in "$ZV_PG_TLS"/*.crt "$ZV_PG_TLS"/*.key; do
        if [ "$(id -u)" -eq 0 ]; then
          install -m 600 -o postgres -g postgres "$f" "$dir/data/"
        else
          install -m 600 "$f" "$dir/data/"
        fi
      done
      printf "ssl = on\nssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n" |
        as_pg tee -a "$dir/data/postgresql.conf" >/dev/null
    fi
    # A port below the kernel's range of ephemeral ports: while the server
    # is halted, no connection of any program (the tests' own, to the other
    # servers of the run) can be given it as its local port, which would
    # keep the server from listening on it again.
    low=32768
    read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
    span=$((low - 20000))
    if [ "$span" -lt 1000 ]; then span=12000; fi
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      port=$((20000 + RANDOM % span))
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi  # in use
      options="-c listen_addresses=127.0.0.1 -p $port -k $dir/sock -c fsync=off $commit_mode -c full_page_writes=off -c max_connections=300"
      if as_pg "$bin/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" -o "$options" start >/dev/null 2>&1; then
        if [ -n "${ZV_PG_AUTH:-}" ]; then
          encryption=scram-sha-256
          if [ "$ZV_PG_AUTH" = md5 ]; then encryption=md5; fi
          psql=$bin/psql
          if [ ! -x "$psql" ]; then psql=$(command -v psql || ls /usr/lib/postgresql/*/bin/psql | sort -V | tail -1); fi
          "$psql" -q -X -h "$dir/sock" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
            -v pw="${ZV_PG_PASSWORD:?ZV_PG_PASSWORD}" >/dev/null <<SQL
SET password_encryption = '$encryption';
ALTER ROLE postgres PASSWORD :'pw';
SQL
        fi
        echo "$options" >"$state/options"
        echo "Engine=PostgreSQL;Host=127.0.0.1;Port=$port;Database=postgres;User=postgres" >"$state/connection.udl"
        echo "PostgreSQL de teste em 127.0.0.1:$port ($dir)"
        exit 0
      fi
    done
    cat "$dir/server.log" >&2 || true
    exit 1
    ;;
  stop)
    stop_server
    ;;
  restart)
    halt_server
    resume_server
    ;;
  halt)
    halt_server
    ;;
  resume)
    resume_server
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac

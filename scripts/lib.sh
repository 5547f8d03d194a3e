# Shared helpers of the scripts (sourced, not run).
ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ORVANE_BUILD="${ORVANE_BUILD:-$ORVANE_ROOT/build}"

orvane_build() {
  local cxx=clang++
  command -v clang++ >/dev/null 2>&1 || cxx=c++
  if [ ! -f "$ORVANE_BUILD/build.ninja" ]; then
    cmake -S "$ORVANE_ROOT" -B "$ORVANE_BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  fi
  cmake --build "$ORVANE_BUILD" "$@"
}

# A throwaway PostgreSQL cluster on a free loopback port, for the server's API tests.
# Sets ORVANE_TEST_PG_URL on success; orvane_pg_stop removes it.
orvane_pg_start() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$bin" ] && [ -x "$bin/initdb" ] || return 1
  ORVANE_PG_DIR=$(mktemp -d /tmp/orvane-pg.XXXXXX)
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  local run=()
  if [ "$(id -u)" = 0 ]; then
    chown postgres "$ORVANE_PG_DIR" 2>/dev/null || return 1
    run=(runuser -u postgres --)
  fi
  echo orvane > "$ORVANE_PG_DIR/pw"
  "${run[@]}" "$bin/initdb" -D "$ORVANE_PG_DIR/data" -U orvane --pwfile="$ORVANE_PG_DIR/pw" -A scram-sha-256 >/dev/null 2>&1 || return 1
  "${run[@]}" "$bin/pg_ctl" -D "$ORVANE_PG_DIR/data" -o "-k $ORVANE_PG_DIR -h 127.0.0.1 -p $port -F" -l "$ORVANE_PG_DIR/log" -w start >/dev/null 2>&1 || return 1
  ORVANE_PG_RUN=("${run[@]}")
  ORVANE_PG_BIN="$bin"
  export ORVANE_TEST_PG_URL="postgresql://orvane:orvane@127.0.0.1:$port/postgres"
}

orvane_pg_stop() {
  [ -n "${ORVANE_PG_DIR:-}" ] || return 0
  "${ORVANE_PG_RUN[@]}" "$ORVANE_PG_BIN/pg_ctl" -D "$ORVANE_PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$ORVANE_PG_DIR"
}

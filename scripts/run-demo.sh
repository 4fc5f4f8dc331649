#!/usr/bin/env bash
# The demonstration: installs what is needed, builds, prepares a demo station
# folder on the embedded SQLite database, starts the demo's peers (network
# ticket printers, PIX provider, CEP lookup, SEFAZ, online orders) and starts
# Zovar on it.
#   scripts/run-demo.sh            all of it
#   scripts/run-demo.sh programa   Zovar alone again (closed or ended by a
#                                  fault): the peers keep running; one that
#                                  is not running is started first
#   scripts/run-demo.sh parar      stops the peers
#   ZOVAR_DEMO_DIR   the demo station folder (default ~/.local/share/Zovar-demo)
#   ZOVAR_BUILD_DIR  the build folder (default build)
# The peers run apart from Zovar: they outlive it, whatever way it ends, and
# are stopped by "parar" alone.
set -euo pipefail
cd "$(dirname "$0")/.."
station=${ZOVAR_DEMO_DIR:-$HOME/.local/share/Zovar-demo}
build=${ZOVAR_BUILD_DIR:-build}
export ZOVAR_BUILD_DIR=$build
cmd=${1:-tudo}
case "$cmd" in tudo|programa|parar) ;; *) cmd=tudo ;; esac
[ "$cmd" = tudo ] || shift

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }
printers_pid="$station/Impressoes/pid"

stop_peers() {
  if alive "$printers_pid"; then kill "$(cat "$printers_pid")" 2>/dev/null || true; fi
  rm -f "$printers_pid"
  ./scripts/psp-stand-in.sh stop "$station/psp-stand-in" || true
  ./scripts/cep-stand-in.sh stop "$station/cep-stand-in" || true
  ./scripts/sefaz-stand-in.sh stop "$station/sefaz-stand-in" || true
  if [ -d "$station/pedidos-online" ]; then ./scripts/online-order-stand-in.sh stop "$station/pedidos-online" || true; fi
}

# Network ticket printers on loopback (ticket printer, kitchen, bar, oven and
# the courier copy) keep every ticket of the demo in its print folder; a new
# demo station names them in its printer files.
start_printers() {
  mkdir -p "$station/Impressoes"
  alive "$printers_pid" && return 0
  setsid nohup "$build/tests/zovar-printer-stand-in" --pasta "$station/Impressoes" 9100 9101 9102 9103 9104 \
    >"$station/Impressoes/log" 2>&1 </dev/null &
  echo $! >"$printers_pid"
  for _ in $(seq 1 100); do
    grep -q '127.0.0.1:9104' "$station/Impressoes/log" 2>/dev/null && break
    alive "$printers_pid" || { echo "As impressoras de teste não iniciaram:" >&2; cat "$station/Impressoes/log" >&2; exit 1; }
    sleep 0.05
  done
  for named in Print1.txt:9100 Localcomanda2.txt:9101 Localcomanda3.txt:9102 Localcomanda4.txt:9103 \
               Localcomanda6.txt:9104; do
    [ -e "$station/${named%%:*}" ] || echo "127.0.0.1:${named##*:}" > "$station/${named%%:*}"
  done
}

online_up() {
  local port
  port=$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' "$station/Zarpo.udl" 2>/dev/null)
  [ -n "$port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

# Each peer is started when it is not running (the first run, or after
# "parar" or a restart of the machine).
start_peers() {
  start_printers
  # PIX: the provider stand-in of the demo station.
  alive "$station/psp-stand-in/pid" || ./scripts/psp-stand-in.sh demo "$station"
  # CEP: the postal-code lookup of the customer registration ("Buscar").
  alive "$station/cep-stand-in/pid" || ./scripts/cep-stand-in.sh demo "$station"
  # NFC-e: the demo issuer (a throw-away certificate made at the first run)
  # and the SEFAZ stand-in in homologation; the DANFCe is a PDF in the
  # station's DANFCe folder unless Impressora.txt names a printer.
  alive "$station/sefaz-stand-in/pid" || ./scripts/sefaz-stand-in.sh demo "$station"
  # Online orders: the online-ordering service's database of the demo station.
  if ! online_up; then
    if [ -d "$station/pedidos-online" ]; then ./scripts/online-order-stand-in.sh stop "$station/pedidos-online" || true; fi
    ./scripts/online-order-stand-in.sh demo "$station"
  fi
}

case "$cmd" in
  parar)
    stop_peers
    echo "Serviços de demonstração parados."
    exit 0
    ;;
  tudo)
    ./scripts/install-deps.sh
    ./scripts/build.sh "$build"
    ;;
esac
# No display: a virtual one (Xvfb, installed above) at the counter's size,
# stopped when Zovar ends (the peers keep running).
xvfb=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xvfb" 2>/dev/null || { echo "A tela virtual (Xvfb) não iniciou em :$n" >&2; exit 1; }
    sleep 0.1
  done
  echo "Sem tela gráfica: Zovar roda na tela virtual $DISPLAY (Xvfb 1024x768); uma imagem dela: DISPLAY=$DISPLAY import -window root tela.png"
fi
stop_xvfb() { [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; }
trap stop_xvfb EXIT
if [ ! -x "$build/app/zovar" ]; then
  echo "Zovar não foi compilado: rode ./scripts/run-demo.sh (sem argumentos) primeiro." >&2
  exit 1
fi
echo "Pasta do posto de demonstração: $station"
start_peers
# The PIX hint names the build folder when it is not the default one: the
# provider stand-in's script finds its program there.
with_build=
[ "$build" = build ] || with_build="ZOVAR_BUILD_DIR=$(printf %q "$build") "
echo "Para pagar a cobrança PIX: ${with_build}./scripts/psp-stand-in.sh pagar \"$station/psp-stand-in\""
echo "Para enviar um pedido on-line: ./scripts/online-order-stand-in.sh pedido \"$station/pedidos-online\" entrega"
echo "Os serviços de demonstração continuam rodando depois que o Zovar fecha."
echo "Para abrir só o Zovar de novo: ./scripts/run-demo.sh programa   Para parar os serviços: ./scripts/run-demo.sh parar"
status=0
"$build/app/zovar" --station "$station" --demo "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "O Zovar terminou com o código $status. Os serviços de demonstração continuam rodando:" >&2
  echo "abra o Zovar de novo com ./scripts/run-demo.sh programa" >&2
fi
exit "$status"

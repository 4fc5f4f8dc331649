#!/usr/bin/env bash
# Installs what is needed, builds, prepares a demo station folder on the
# embedded SQLite database and starts Zovar on it.
#   ZOVAR_DEMO_DIR   the demo station folder (default ~/.local/share/Zovar-demo)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build
station=${ZOVAR_DEMO_DIR:-$HOME/.local/share/Zovar-demo}
# No display: a virtual one (Xvfb, installed above) at the counter's size,
# stopped when Zovar ends.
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
stop_xvfb() { [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; }
trap stop_xvfb EXIT
echo "Pasta do posto de demonstração: $station"
# Network ticket printers on loopback (ticket printer, kitchen, bar, oven and
# the courier copy) keep every ticket of the demo in its print folder; a new
# demo station names them in its printer files.
mkdir -p "$station/Impressoes"
./build/tests/zovar-printer-stand-in --pasta "$station/Impressoes" 9100 9101 9102 9103 9104 &
printers=$!
trap 'stop_xvfb; kill $printers 2>/dev/null' EXIT
for named in Print1.txt:9100 Localcomanda2.txt:9101 Localcomanda3.txt:9102 Localcomanda4.txt:9103 \
             Localcomanda6.txt:9104; do
    [ -e "$station/${named%%:*}" ] || echo "127.0.0.1:${named##*:}" > "$station/${named%%:*}"
done
# PIX: the provider stand-in of the demo station, stopped when Zovar ends.
./scripts/psp-stand-in.sh demo "$station"
echo "Para pagar a cobrança PIX: ./scripts/psp-stand-in.sh pagar \"$station/psp-stand-in\""
trap 'stop_xvfb; kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"' EXIT
# CEP: the postal-code lookup of the customer registration ("Buscar").
./scripts/cep-stand-in.sh demo "$station"
trap 'stop_xvfb; kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"; ./scripts/cep-stand-in.sh stop "$station/cep-stand-in"' EXIT
# NFC-e: the demo issuer (a throw-away certificate made at the first run) and
# the SEFAZ stand-in in homologation, stopped when Zovar ends; the DANFCe is
# a PDF in the station's DANFCe folder unless Impressora.txt names a printer.
./scripts/sefaz-stand-in.sh demo "$station"
trap 'stop_xvfb; kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"; ./scripts/cep-stand-in.sh stop "$station/cep-stand-in"; ./scripts/sefaz-stand-in.sh stop "$station/sefaz-stand-in"' EXIT
# Online orders: the online-ordering service's database of the demo station.
./scripts/online-order-stand-in.sh demo "$station"
echo "Para enviar um pedido on-line: ./scripts/online-order-stand-in.sh pedido \"$station/pedidos-online\" entrega"
trap 'stop_xvfb; kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"; ./scripts/cep-stand-in.sh stop "$station/cep-stand-in"; ./scripts/sefaz-stand-in.sh stop "$station/sefaz-stand-in"; ./scripts/online-order-stand-in.sh stop "$station/pedidos-online"' EXIT
./build/app/zovar --station "$station" --demo "$@"

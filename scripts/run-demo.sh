#!/usr/bin/env bash
# Installs what is needed, builds, prepares a demo station folder on the
# embedded SQLite database and starts Zovar on it.
#   ZOVAR_DEMO_DIR   the demo station folder (default ~/.local/share/Zovar-demo)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build
station=${ZOVAR_DEMO_DIR:-$HOME/.local/share/Zovar-demo}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sem tela gráfica (DISPLAY vazio): rode numa sessão gráfica ou com xvfb-run -a $0" >&2
    exit 1
fi
echo "Pasta do posto de demonstração: $station"
# Network ticket printers on loopback (ticket printer, kitchen, bar, oven and
# the courier copy) keep every ticket of the demo in its print folder; a new
# demo station names them in its printer files.
mkdir -p "$station/Impressoes"
./build/tests/zovar-printer-stand-in --pasta "$station/Impressoes" 9100 9101 9102 9103 9104 &
printers=$!
trap 'kill $printers 2>/dev/null' EXIT
for named in Print1.txt:9100 Localcomanda2.txt:9101 Localcomanda3.txt:9102 Localcomanda4.txt:9103 \
             Localcomanda6.txt:9104; do
    [ -e "$station/${named%%:*}" ] || echo "127.0.0.1:${named##*:}" > "$station/${named%%:*}"
done
# PIX: the provider stand-in of the demo station, stopped when Zovar ends.
./scripts/psp-stand-in.sh demo "$station"
echo "Para pagar a cobrança PIX: ./scripts/psp-stand-in.sh pagar \"$station/psp-stand-in\""
trap 'kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"' EXIT
# CEP: the postal-code lookup of the customer registration ("Buscar").
./scripts/cep-stand-in.sh demo "$station"
trap 'kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"; ./scripts/cep-stand-in.sh stop "$station/cep-stand-in"' EXIT
# NFC-e: the demo issuer (a throw-away certificate made at the first run) and
# the SEFAZ stand-in in homologation, stopped when Zovar ends; the DANFCe is
# a PDF in the station's DANFCe folder unless Impressora.txt names a printer.
./scripts/sefaz-stand-in.sh demo "$station"
trap 'kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"; ./scripts/cep-stand-in.sh stop "$station/cep-stand-in"; ./scripts/sefaz-stand-in.sh stop "$station/sefaz-stand-in"' EXIT
# Online orders: the online-ordering service's database of the demo station.
./scripts/online-order-stand-in.sh demo "$station"
echo "Para enviar um pedido on-line: ./scripts/online-order-stand-in.sh pedido \"$station/pedidos-online\" entrega"
trap 'kill $printers 2>/dev/null; ./scripts/psp-stand-in.sh stop "$station/psp-stand-in"; ./scripts/cep-stand-in.sh stop "$station/cep-stand-in"; ./scripts/sefaz-stand-in.sh stop "$station/sefaz-stand-in"; ./scripts/online-order-stand-in.sh stop "$station/pedidos-online"' EXIT
./build/app/zovar --station "$station" --demo "$@"

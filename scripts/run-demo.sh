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
# PIX: the provider stand-in of the demo station, stopped when Zovar ends.
mkdir -p "$station"
./scripts/psp-stand-in.sh demo "$station"
echo "Para pagar a cobrança PIX: ./scripts/psp-stand-in.sh pagar \"$station/psp-stand-in\""
trap './scripts/psp-stand-in.sh stop "$station/psp-stand-in"' EXIT
./build/app/zovar --station "$station" --demo "$@"

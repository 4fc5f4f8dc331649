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
exec ./build/app/zovar --station "$station" --demo "$@"

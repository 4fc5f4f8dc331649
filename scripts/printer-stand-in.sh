#!/usr/bin/env bash
# Starts network ticket printers on loopback (raw TCP, port 9100 style), one
# per port, writing every job received into a folder; for the demo and for
# trying the program's printing by hand. Point the station's printer files at
# them, e.g. Print1.txt = 127.0.0.1:9100, Localcomanda2.txt = 127.0.0.1:9101.
#   scripts/printer-stand-in.sh [--pasta PASTA] [--recusar|--travar] [PORTA...]
#   (default: ports 9100 to 9103, folder ./impressoras)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib-stand-in.sh
program=$(stand_in_built zovar-printer-stand-in)
args=("$@")
if [ ${#args[@]} -eq 0 ]; then args=(--pasta impressoras 9100 9101 9102 9103); fi
exec "$program" "${args[@]}"

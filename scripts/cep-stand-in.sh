#!/usr/bin/env bash
# cep-stand-in.sh: the postal-code lookup stand-in (HTTPS on 127.0.0.1), for
# the demo and for trying the quick customer registration's "Buscar" by hand.
#
#   cep-stand-in.sh start DIR      starts it in the background; DIR gets url (its
#                                  base address), ca.pem (the authority to trust),
#                                  pid and log
#   cep-stand-in.sh stop DIR       stops it
#   cep-stand-in.sh demo STATION   starts it in STATION/cep-stand-in and points the
#                                  station at it (station files CEP.txt and CEP.pem)
#
# It knows the CEPs 87013-010, 87030-000 and 01310-100; any other has no address.
# ZOVAR_CEP_STAND_IN: the program (default the build folder's tests/zovar-cep-stand-in).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The build folder: ZOVAR_BUILD_DIR (from the project's folder when relative), default build.
build=${ZOVAR_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=${ZOVAR_CEP_STAND_IN:-$build/tests/zovar-cep-stand-in}
cmd=${1:?uso: cep-stand-in.sh start|stop|demo PASTA}
dir=${2:?uso: cep-stand-in.sh COMANDO PASTA}

source "$root/scripts/lib-stand-in.sh"

stop_it() { stand_in_stop "$1" url; }

start_it() {
  local d=$1
  [ -x "$bin" ] || { echo "Programa não encontrado: $bin (compile o alvo zovar-cep-stand-in)" >&2; exit 1; }
  mkdir -p "$d"
  stop_it "$d"
  stand_in_start "$d" url "$bin" serve "$d" && return 0
  echo "A consulta de CEP de testes não começou; veja $d/log" >&2
  exit 1
}

case "$cmd" in
  start) start_it "$dir"; cat "$dir/url" ;;
  stop) stop_it "$dir" ;;
  demo)
    start_it "$dir/cep-stand-in"
    cp "$dir/cep-stand-in/url" "$dir/CEP.txt"
    cp "$dir/cep-stand-in/ca.pem" "$dir/CEP.pem"
    echo "Estação $dir consulta CEP em $(cat "$dir/CEP.txt")"
    ;;
  *) echo "Comando desconhecido: $cmd" >&2; exit 2 ;;
esac

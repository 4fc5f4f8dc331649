#!/usr/bin/env bash
# smtp-stand-in.sh: the mail server of the tests on 127.0.0.1 (STARTTLS with
# a certificate of a test authority, user and password), for trying the
# e-mail of a note by hand; every message it takes is kept in DIR as N.eml.
#
#   smtp-stand-in.sh start DIR [USUARIO SENHA]   starts it in the background;
#                                                DIR gets porta, ca-smtp.pem
#                                                (to trust: Config. NFCE, Email),
#                                                pid, log
#   smtp-stand-in.sh stop DIR                    stops it
# ZOVAR_SMTP_STAND_IN: the program (default the build folder's tests/zovar-smtp-stand-in).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The build folder: ZOVAR_BUILD_DIR (from the project's folder when relative), default build.
build=${ZOVAR_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=${ZOVAR_SMTP_STAND_IN:-$build/tests/zovar-smtp-stand-in}
cmd=${1:?uso: smtp-stand-in.sh start|stop PASTA [USUARIO SENHA]}
dir=${2:?uso: smtp-stand-in.sh start|stop PASTA [USUARIO SENHA]}
source "$root/scripts/lib-stand-in.sh"
stop_it() { stand_in_stop "$dir" porta; }
case "$cmd" in
  start)
    [ -x "$bin" ] || { echo "Programa do SMTP de testes não encontrado: $bin (rode ./scripts/build.sh)" >&2; exit 1; }
    mkdir -p "$dir"
    stop_it
    args=(--pasta "$dir")
    if [ $# -ge 4 ]; then args+=(--usuario "$3" --senha "$4"); fi
    if stand_in_start "$dir" porta "$bin" "${args[@]}"; then
      echo "SMTP de testes na porta $(cat "$dir/porta")"
      exit 0
    fi
    echo "O SMTP de testes não iniciou:" >&2; cat "$dir/log" >&2; exit 1 ;;
  stop) stop_it ;;
  *) echo "Comando desconhecido: $cmd" >&2; exit 2 ;;
esac

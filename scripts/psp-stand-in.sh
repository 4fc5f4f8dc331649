#!/usr/bin/env bash
# psp-stand-in.sh: the PIX payment-service provider stand-in (HTTPS on
# 127.0.0.1), for the tests and the demo.
#
#   psp-stand-in.sh start DIR        starts it in the background; DIR gets url (the
#                                    provider's address), controle (its control
#                                    page), ca.pem, cliente.pfx, cliente.senha, pid, log
#   psp-stand-in.sh stop DIR         stops it
#   psp-stand-in.sh demo STATION     starts it in STATION/psp-stand-in and points the
#                                    station's PIX settings (zovar.ini) at it
#   psp-stand-in.sh pagar DIR [TXID]     marks the charge paid (default: the newest)
#   psp-stand-in.sh expirar DIR [TXID]   expires it
#   psp-stand-in.sh pagar-parcial DIR VALOR [TXID]  paid with VALOR (1.00), short of the charge
#   psp-stand-in.sh concluir-sem-pagamento DIR [TXID]  answered as concluded with no payment listed
#   psp-stand-in.sh devolucao-pendente DIR   refunds stay in process; devolucao-falhar:
#                                    they end not made; devolucao-liquidar: made (default)
#   psp-stand-in.sh recusar DIR      refuses every request, as a refused token
#   psp-stand-in.sh travar DIR       takes requests and never answers
#   psp-stand-in.sh ilegivel DIR     answers what no client can read
#   psp-stand-in.sh normal DIR       answers normally again
#   psp-stand-in.sh repetir-txid DIR the next charge created gets the newest one's
#                                    txid (a provider that gives one txid twice)
#   psp-stand-in.sh cobrancas DIR    lists the charges (JSON)
#
# The control page (the address in DIR/controle) lists the charges with a
# "Pagar" and an "Expirar" button each.
# ZOVAR_PSP_STAND_IN: the program (default the build folder's tests/zovar-psp-stand-in).
# ZOVAR_PROGRAM: the station program that protects the demo's secrets
# (default the build folder's app/zovar).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The build folder: ZOVAR_BUILD_DIR (from the project's folder when relative), default build.
build=${ZOVAR_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=${ZOVAR_PSP_STAND_IN:-$build/tests/zovar-psp-stand-in}
zovar=${ZOVAR_PROGRAM:-$build/app/zovar}
cmd=${1:?uso: psp-stand-in.sh start|stop|demo|pagar|expirar|recusar|travar|ilegivel|normal|cobrancas PASTA [TXID]}
dir=${2:?uso: psp-stand-in.sh COMANDO PASTA [TXID]}

source "$root/scripts/lib-stand-in.sh"

stop_it() { stand_in_stop "$1" url controle; }

start_it() {
  local d=$1
  if [ ! -x "$bin" ]; then
    echo "Programa do provedor PIX de testes não encontrado: $bin (rode ./scripts/build.sh)" >&2
    exit 1
  fi
  mkdir -p "$d"
  stop_it "$d"
  stand_in_start "$d" url "$bin" serve "$d" && return 0
  echo "O provedor PIX de testes não iniciou:" >&2
  cat "$d/log" >&2
  exit 1
}

# A secret in the protected form the program reads and writes
# (zovar --protect-secret): the provider's secrets never lie in clear in the
# station's settings.
protect() {
  printf '%s\n' "$1" | "$zovar" --protect-secret | tail -n 1
}

case "$cmd" in
  start) start_it "$dir"; cat "$dir/url" ;;
  stop) stop_it "$dir" ;;
  demo)
    state="$dir/psp-stand-in"
    start_it "$state"
    url=$(cat "$state/url")
    ini="$dir/zovar.ini"
    if [ ! -f "$ini" ]; then
      if [ ! -x "$zovar" ]; then
        echo "Programa Zovar não encontrado: $zovar (rode ./scripts/build.sh)" >&2
        exit 1
      fi
      # The demo shop's PIX settings: Shipay (the first provider) against the
      # stand-in; Bradesco is set up too, with the stand-in's client certificate.
      cat >"$ini" <<EOF
[Recebedor]
Nome=LOJA DEMONSTRACAO
CEP=01310-100
Cidade=SAO PAULO
UF=SP

[PIX]
PSP=0
Ambiente=0
TimeOut=15000
URLServidor=$url
ArqCA=$state/ca.pem

[Cobranca]
Expiracao=600

[Shipay]
ClientID=demo-cliente
SecretKey=$(protect demo-segredo)
AccessKey=$(protect demo-acesso)

[Bradesco]
ChavePIX=demo@lojademonstracao.com.br
ClientID=demo-bradesco
ClientSecret=$(protect demo-segredo-bradesco)
ArqPFX=$state/cliente.pfx
SenhaPFX=$(protect "$(cat "$state/cliente.senha")")
EOF
    else
      # The address changes with every start.
      sed -i "s|^URLServidor=.*|URLServidor=$url|" "$ini"
    fi
    echo "Provedor PIX de testes: $url (controle: $(cat "$state/controle"))"
    ;;
  pagar|expirar|concluir-sem-pagamento) "$bin" "$dir" "$cmd" "${3:-ultima}" ;;
  pagar-parcial) "$bin" "$dir" "$cmd" "${3:?valor pago, ex. 1.00}/${4:-ultima}" ;;
  recusar|aceitar|travar|destravar|ilegivel|normal|cobrancas|repetir-txid) "$bin" "$dir" "$cmd" ;;
  devolucao-liquidar|devolucao-pendente|devolucao-falhar) "$bin" "$dir" "$cmd" ;;
  *) echo "Comando desconhecido: $cmd" >&2; exit 2 ;;
esac

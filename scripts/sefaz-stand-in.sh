#!/usr/bin/env bash
# sefaz-stand-in.sh: the SEFAZ stand-in (the NF-e/NFC-e 4.00 web services over
# HTTPS on 127.0.0.1, client certificate required), for trying the program by
# hand and for the demo.
#
#   sefaz-stand-in.sh start DIR [--csc ID=CSC] ...
#                                   starts it in the background; DIR/ca-clientes.pem
#                                   names the authority of the issuers' certificates;
#                                   DIR gets porta, ca-sefaz.pem (to trust),
#                                   ZvNFeServicos.ini (the service table pointing
#                                   at it), pid, log
#   sefaz-stand-in.sh stop DIR      stops it
#   sefaz-stand-in.sh modo DIR MODO [ATRASO_MS]
#                                   what it answers from now on: autorizar, recibo,
#                                   denegar, rejeitar, duplicidade, lento (with the
#                                   delay), fora (no answer at all), perder (the
#                                   note taken, its answer and every later call
#                                   lost)
#   sefaz-stand-in.sh demo STATION  the demo issuer of STATION: a throw-away
#                                   certificate made here with openssl (the key
#                                   leaves only inside the PKCS#12, its password
#                                   stored protected), NFC-e issuing online in
#                                   homologation against the stand-in, which it
#                                   starts in STATION/sefaz-stand-in
# ZOVAR_SEFAZ_STAND_IN: the program (default the build folder's tests/zovar-sefaz-stand-in).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The build folder: ZOVAR_BUILD_DIR (from the project's folder when relative), default build.
build=${ZOVAR_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=${ZOVAR_SEFAZ_STAND_IN:-$build/tests/zovar-sefaz-stand-in}
zovar=${ZOVAR_PROGRAM:-$build/app/zovar}
cmd=${1:?uso: sefaz-stand-in.sh start|stop|modo|demo PASTA ...}
dir=${2:?uso: sefaz-stand-in.sh COMANDO PASTA ...}
shift 2

source "$root/scripts/lib-stand-in.sh"

stop_it() { stand_in_stop "$1" porta; }

start_it() {
  local d=$1
  shift
  if [ ! -x "$bin" ]; then
    echo "Programa da SEFAZ de testes não encontrado: $bin (rode ./scripts/build.sh)" >&2
    exit 1
  fi
  mkdir -p "$d"
  stop_it "$d"
  local args=(--pasta "$d" --esquemas "$root/nfe/schemas/PL_009_V4")
  [ -f "$d/ca-clientes.pem" ] && args+=(--ca-clientes "$d/ca-clientes.pem")
  stand_in_start "$d" porta "$bin" "${args[@]}" "$@" && return 0
  echo "A SEFAZ de testes não iniciou:" >&2
  cat "$d/log" >&2
  exit 1
}

# A secret in the protected form the program reads (zovar --protect-secret).
protect() {
  printf '%s\n' "$1" | "$zovar" --protect-secret | tail -n 1
}

case "$cmd" in
  start) start_it "$dir" "$@"; echo "SEFAZ de testes na porta $(cat "$dir/porta")" ;;
  stop) stop_it "$dir" ;;
  modo)
    modo=${1:?uso: sefaz-stand-in.sh modo PASTA MODO [ATRASO_MS]}
    echo "$modo ${2:-}" >"$dir/modo"
    ;;
  demo)
    station=$dir
    state="$station/sefaz-stand-in"
    mkdir -p "$state"
    ini="$station/zovarNFCE.ini"
    if [ ! -f "$station/certificado-demo.pfx" ] || [ ! -f "$state/csc" ]; then
      # A throw-away issuer certificate of the demo shop (CNPJ in the common
      # name, as the ICP-Brasil company certificates carry it), issued by an
      # authority made here whose key is thrown away at once.
      work=$(mktemp -d)
      trap 'rm -rf "$work"' EXIT
      openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -keyout "$work/ca.key" -out "$state/ca-clientes.pem" \
        -subj "/O=Zovar Demonstracao/CN=Autoridade de Demonstracao" 2>/dev/null
      openssl req -newkey rsa:2048 -nodes -keyout "$work/emissor.key" -out "$work/emissor.csr" \
        -subj "/O=ZOVAR DEMONSTRACAO LTDA/CN=ZOVAR DEMONSTRACAO LTDA:11222333000181" 2>/dev/null
      printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=clientAuth\n' \
        >"$work/ext"
      openssl x509 -req -in "$work/emissor.csr" -CA "$state/ca-clientes.pem" -CAkey "$work/ca.key" \
        -CAcreateserial -days 3650 -extfile "$work/ext" -out "$work/emissor.pem" 2>/dev/null
      senha=$(openssl rand -hex 12)
      openssl pkcs12 -export -inkey "$work/emissor.key" -in "$work/emissor.pem" -certfile "$state/ca-clientes.pem" \
        -out "$station/certificado-demo.pfx" -passout "pass:$senha"
      chmod 600 "$station/certificado-demo.pfx"
      csc=$(openssl rand -hex 16)
      echo "$csc" >"$state/csc"
      chmod 600 "$state/csc"
      # The console's settings of the demo station: layout 4.00, online, in
      # homologation, against the stand-in. The DANFCe goes to the ticket
      # printer as receipt-printer bytes when the station names a network one
      # (host:port in Print1.txt, as run-demo.sh sets up); otherwise it is
      # the receipt form, as a PDF in the station's DANFCe folder
      # (Impressora.txt "PDF") until a printer is named there.
      ticket=$(tr -d '\r\n' <"$station/Print1.txt" 2>/dev/null || true)
      if [[ "$ticket" =~ ^[A-Za-z0-9.-]+:[0-9]+$ ]]; then
        formato=Direta porta=$ticket
      else
        formato=Cupom porta=Ticket.txt
      fi
      cat >"$ini" <<EOF
[Certificado]
Caminho=$station/certificado-demo.pfx
Senha=$(protect "$senha")

[Geral]
ModeloDF=1
VersaoDF=3
FormaEmissao=0
Offline=false
IdToken=1
Token=$(protect "$csc")
PathSalvar=$station/Logs
PathSchemas=$root/nfe/schemas/PL_009_V4/
PixPagamentoInstantaneo=true
LarguraCupom=300

[WebService]
UF=PR
Ambiente=1
Sincrono=1
TimeOut=15000
ArquivoCA=$state/ca-sefaz.pem
FormatoImpresso=$formato
PortaImpresso=$porta

[Arquivos]
PathNFe=$station/NFCe
EOF
      [ "$formato" = Direta ] || [ -e "$station/Impressora.txt" ] || echo "PDF" >"$station/Impressora.txt"
    fi
    start_it "$state" --csc "1=$(cat "$state/csc")"
    # The service table points at the stand-in's port of this start.
    cp "$state/ZvNFeServicos.ini" "$station/ZvNFeServicos.ini"
    echo "SEFAZ de testes (homologação) na porta $(cat "$state/porta"); modo: ./scripts/sefaz-stand-in.sh modo \"$state\" fora"
    ;;
  *) echo "Comando desconhecido: $cmd" >&2; exit 2 ;;
esac

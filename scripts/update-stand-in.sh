#!/usr/bin/env bash
# Starts the publisher's download server on loopback (HTTPS) for trying
# "Atualizar sistema" by hand: it serves FILE with its SHA-256 digest and its
# signature and writes Atualizacao.ini, ac.pem and editor.pem into FOLDER;
# copy Atualizacao.ini into the station folder (or run with the station
# folder as FOLDER).
#   scripts/update-stand-in.sh PASTA ARQUIVO [--resumo-errado|--assinatura-errada|--erro 404|--travar]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib-stand-in.sh
program=$(stand_in_built zovar-update-stand-in)
dir=${1:?uso: update-stand-in.sh PASTA ARQUIVO [opções]}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
shift
exec "$program" "$dir" "$@"

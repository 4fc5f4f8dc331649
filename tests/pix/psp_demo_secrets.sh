#!/usr/bin/env bash
# The demo's PIX settings as scripts/psp-stand-in.sh writes them: the
# provider's secrets are in the protected form the program itself writes
# (zovar --protect-secret), never in clear.
#   psp_demo_secrets.sh ZOVAR PSP_STAND_IN
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
export ZOVAR_PROGRAM=$1 ZOVAR_PSP_STAND_IN=$2 ZOVAR_KEY_FILE=$work/secret.key
trap '"$root/scripts/psp-stand-in.sh" stop "$work/psp-stand-in" || true; rm -rf "$work"' EXIT

"$root/scripts/psp-stand-in.sh" demo "$work" >/dev/null
ini=$work/zovar.ini
fail() { echo "FAIL: $*"; cat "$ini"; exit 1; }
for key in SecretKey AccessKey ClientSecret SenhaPFX; do
    line=$(grep "^$key=" "$ini") || fail "$key missing"
    case "${line#*=}" in zv1:*) ;; *) fail "$key is not in protected form" ;; esac
done
if grep -q -e demo-segredo -e demo-acesso -e "$(cat "$work/psp-stand-in/cliente.senha")" "$ini"; then
    fail "a secret lies in clear"
fi
echo "ok"

#!/usr/bin/env bash
# online-order-stand-in.sh: the online-ordering service's database stand-in:
# a PostgreSQL server on 127.0.0.1 (scripts/pg-test-server.sh) holding the
# service's database of one shop with its tables (online-order-tables.sql),
# for the demo and for trying the link by hand.
#
#   online-order-stand-in.sh start DIR [CLIENTE]   starts the server in DIR and creates the
#                                                  shop's database (default "lojademo")
#   online-order-stand-in.sh stop DIR              stops it and removes its data
#   online-order-stand-in.sh demo STATION          starts it in STATION/pedidos-online and
#                                                  points the station at it (Zarpo.udl,
#                                                  HostZP.txt, ZP.txt)
#   online-order-stand-in.sh pedido DIR TIPO       writes a waiting order, as the service does:
#                                                  TIPO entrega, retirada or mesa N (its items
#                                                  name products of the demo's catalogue)
#   online-order-stand-in.sh fechar DIR N          the table order of table N asks for its bill
#   online-order-stand-in.sh ver DIR               the service's orders and the shop's status
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmd=${1:?uso: online-order-stand-in.sh start|stop|demo|pedido|fechar|ver PASTA}
dir=${2:?uso: online-order-stand-in.sh COMANDO PASTA}

bin=""
if command -v psql >/dev/null 2>&1; then
  bin=$(dirname "$(command -v psql)")
else
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
fi

conn_value() {  # the value of KEY in DIR/connection.udl
  tr ';' '\n' <"$dir/connection.udl" | sed -n "s/^$1=//p"
}

sql() {  # runs SQL on the shop's database
  "$bin/psql" -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$(conn_value Port)" -U postgres -d "$(cat "$dir/cliente")" "$@"
}

case "$cmd" in
  start)
    client=${3:-lojademo}
    case "$client" in *[!a-z0-9_]*|"") echo "Nome de cliente inválido: $client (a-z, 0-9, _)" >&2; exit 2 ;; esac
    mkdir -p "$dir"
    "$root/scripts/pg-test-server.sh" start "$dir" >/dev/null
    echo "$client" >"$dir/cliente"
    "$bin/psql" -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$(conn_value Port)" -U postgres -d postgres \
      -c "create database $client template template0 encoding 'UTF8'"
    sql -f "$root/scripts/online-order-tables.sql"
    echo "Serviço de pedidos on-line em 127.0.0.1:$(conn_value Port), banco $client"
    ;;
  stop)
    "$root/scripts/pg-test-server.sh" stop "$dir"
    rm -f "$dir/cliente"
    ;;
  demo)
    station=$dir
    dir="$station/pedidos-online"
    "$0" start "$dir" lojademo
    printf 'Engine=PostgreSQL;Host=127.0.0.1;Port=%s;User=postgres\n' "$(conn_value Port)" >"$station/Zarpo.udl"
    printf '127.0.0.1, %s\n' "$(conn_value Port)" >"$station/HostZP.txt"
    echo lojademo >"$station/ZP.txt"
    ;;
  pedido)
    kind=${3:?uso: online-order-stand-in.sh pedido PASTA entrega|retirada|mesa N}
    case "$kind" in
      entrega)
        sql <<'SQL'
with c as (insert into cli_fornec (nome, fone1, celular, endereco, numero, bairro, cidade, uf)
           values ('MARIA DA SILVA', '4430001111', '44999990000', 'RUA DAS FLORES', '120', 'CENTRO',
                   'MARINGÁ', 'PR') returning id),
     v as (insert into venda (data, cliente, codcli, status, status2, observacaocomercial, totalgeral, observacao,
                              fone, endereco, bairro)
           select now(), 'MARIA DA SILVA', id, 'Aberta', 'Entrega', 'AGUARDANDO ACEITE', 59.40, 'Sem cebola',
                  '4430001111', 'RUA DAS FLORES num.: 120', 'CENTRO' from c
           returning codigo)
insert into vendadados (codigovenda, codigoproduto, descricao, quant, valorunit, valortotal)
select codigo, '10', 'PIZZA CALABRESA', 1, 52.90, 52.90 from v
union all select codigo, '5', 'COCA-COLA LATA 350ML', 1, 6.50, 6.50 from v;
SQL
        ;;
      retirada)
        sql <<'SQL'
with v as (insert into venda (data, cliente, status, status2, observacaocomercial, totalgeral)
           values (now(), 'CONSUMIDOR', 'Aberta', 'Balcão', 'AGUARDANDO ACEITE', 18.90) returning codigo)
insert into vendadados (codigovenda, codigoproduto, descricao, quant, valorunit, valortotal)
select codigo, '1', 'X-BURGUER', 1, 18.90, 18.90 from v;
SQL
        ;;
      mesa)
        table=${4:?uso: online-order-stand-in.sh pedido PASTA mesa N}
        case "$table" in *[!0-9]*|"") echo "Mesa inválida: $table" >&2; exit 2 ;; esac
        sql -v mesa="$table" <<'SQL'
with v as (insert into venda (data, cliente, status, status2, observacaocomercial, valor5, mesa, totalgeral)
           values (now(), 'CONSUMIDOR', 'Aberta', 'Remoto', 'AGUARDANDO ACEITE', :mesa, :'mesa', 18) returning codigo)
insert into vendadados (codigovenda, codigoproduto, descricao, quant, valorunit, valortotal)
select codigo, '7', 'SUCO DE LARANJA 500ML', 2, 9, 18 from v;
SQL
        ;;
      *) echo "Tipo de pedido desconhecido: $kind (entrega, retirada, mesa N)" >&2; exit 2 ;;
    esac
    ;;
  fechar)
    table=${3:?uso: online-order-stand-in.sh fechar PASTA N}
    case "$table" in *[!0-9]*|"") echo "Mesa inválida: $table" >&2; exit 2 ;; esac
    sql -v mesa="$table" <<'SQL'
update venda set observacaocomercial = 'AGUARDANDO ACEITE', status2 = 'Remoto - fechar'
where valor5 = :mesa and coalesce(status, '') <> 'Faturada';
SQL
    ;;
  ver)
    sql -c "select status as loja from empresa" \
        -c "select codigo, cliente, status, status2, observacaocomercial, valor5 from venda order by codigo"
    ;;
  *)
    echo "uso: online-order-stand-in.sh start|stop|demo|pedido|fechar|ver PASTA" >&2
    exit 2
    ;;
esac

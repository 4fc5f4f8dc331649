-- The tables of the online-ordering service's database of one shop, as the
-- stand-in keeps them (PostgreSQL): the shop's row (empresa), its customers
-- (cli_fornec), its orders (venda) and their items (vendadados). Used by
-- scripts/online-order-stand-in.sh and by the tests.
create table empresa (
  codigo serial primary key,
  nome varchar(100),
  status varchar(20)
);
create table cli_fornec (
  id serial primary key,
  nome varchar(255),
  razaosocial varchar(255),
  "cpf-cnpj" varchar(20),
  fone1 varchar(25),
  celular varchar(25),
  endereco text,
  numero varchar(20),
  bairro varchar(150),
  cidade varchar(100),
  uf varchar(2),
  cep varchar(20),
  pontoreferencia varchar(255),
  observacao text
);
create table venda (
  codigo serial primary key,
  data timestamp,
  cliente varchar(255),
  codcli integer,
  vendedor varchar(200),
  status varchar(20),
  status2 varchar(200),
  observacaocomercial varchar(200),
  valor5 double precision,
  mesa varchar(100),
  totalgeral numeric(19,4),
  observacao varchar(1000),
  fone varchar(25),
  endereco varchar(255),
  bairro varchar(150),
  troco numeric(19,4),
  vtroco varchar(300),
  formapgto varchar(25)
);
create table vendadados (
  codigoitem serial primary key,
  codigovenda integer,
  codigoproduto varchar(10),
  descricao varchar(200),
  quant numeric(19,4),
  valorunit numeric(19,4),
  valortotal numeric(19,4),
  classfiscal varchar(200),
  campo varchar(10)
);
insert into empresa (nome, status) values ('LOJA', 'Fechado');

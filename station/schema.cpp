#include "station/schema.h"

#include <QSqlQuery>

#include <utility>
#include <vector>

#include "books/sale_ledger.h"
#include "platform/db/codes.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace zv {

namespace {

using S = QString;

TableDef t(const char* name, std::vector<ColumnDef> cols, QStringList key = {},
           std::vector<IndexDef> ix = {}) {
    return TableDef{S::fromUtf8(name), std::move(cols), std::move(key), std::move(ix)};
}

// The products as version 1 made them.
TableDef productsTable() {
    std::vector<ColumnDef> prod{identity("Indice"),       integer("Codigo"),       text("CodBarras", 40),
                                text("Descricao", 200),   text("TipoProduto", 10), text("Grupo", 60),
                                text("SubGrupo", 50),     text("Endereco", 150),   decimal("PrecoVendaVarR"),
                                decimal("PrecoVendaR"),   decimal("PrecoPromo"),   decimal("QtdPromo"),
                                text("DataFimPromo", 25), text("HoraInicio", 8),   text("HoraFim", 8),
                                decimal("PrecoCustoR"),   decimal("QtdEstoque")};
    for (int i = 1; i <= 10; ++i) prod.push_back(decimal(S("QuantFilial%1").arg(i, 2, 10, QLatin1Char('0'))));
    for (ColumnDef c : {decimal("QuantCD"), floating("ICMS"), floating("ISS"), text("Aplicativo4", 150),
                        text("Aplicativo5", 150), decimal("QTDReal"), text("Marca", 50), text("Somar", 1)})
        prod.push_back(c);
    return t("Cad_prod", prod, {}, {{{"Codigo"}}, {{"CodBarras"}}, {{"Descricao"}}});
}

// Version 1: the tables of the sale, payment and cash-register screens and
// of the order, delivery and catalogue screens.
std::vector<TableDef> version1() {
    std::vector<TableDef> v;

    // Sale
    v.push_back(
        t("Venda",
          {identity("Codigo"), dateTime("Data"), text("HoraEntrada", 8), text("PrevisaoSaida", 8),
           dateTime("HoraEntrega"), text("QuemAtende", 80), text("Vendedor", 200), text("Filial", 100),
           text("Cliente", 255), text("FoneCliente", 25), text("FaxCliente", 25), text("CFOP", 10),
           text("CFOP1", 180), text("FinanceiroLiberado", 3), text("ComercialLiberado", 3),
           text("Status", 20), text("Status2", 200), text("Status3", 11), text("Mesa", 100),
           decimal("TotalGeral"), decimal("DescontoReal"), decimal("DescontoCento"), floating("Valor12"),
           decimal("Lucro"), text("FormaPGTO", 25), text("Parcelas", 100), text("Observacao", 1000),
           text("ObservacaoComercial", 200), text("Transmitido", 3), integer("NumNFCE"),
           floating("ValorICMS"), floating("BaseCalculo"), text("CSOSN", 15), text("AutoSenha", 20),
           text("DadosAdicionais", 1000), text("LocalXML2", 800),
           // orders by place, deliveries and customers of a sale
           integer("CodCli"), text("Fone", 25), text("Celular", 25), text("Endereco", 255),
           text("PontoRef", 255), text("Bairro", 150), text("Cidade", 100), text("HoraSaida", 30),
           decimal("ComissaoVendedor"), text("Entregador", 150), decimal("Troco"), text("VTroco", 300),
           floating("Valor5"), text("Comanda", 100), text("StatusEntrega", 50), text("Numero10", 10)},
          {}, {{{"Data"}}, {{"Status"}}}));
    v.push_back(
        t("VendaDados",
          {identity("CodigoItem"), integer("CodigoVenda"), text("CodigoProduto", 10), text("Descricao", 200),
           decimal("Quant"), decimal("ValorUnit"), decimal("ValorTotal"), dateTime("Data"), text("Local", 2),
           text("ClassFiscal", 200), text("Operador", 100), text("Estoque", 1), floating("ICMS"),
           text("Tipo", 10), text("NumFicha", 30), text("StatusFicha", 50), text("Selecionado", 1)},
          {}, {{{"CodigoVenda"}}}));
    v.push_back(t("pagamentos",
                  {identity("ID"), integer("NumVenda"), text("FormaPGTO", 200), decimal("Valor"),
                   text("Tipo", 50), dateTime("Data"), text("Parcelas", 50), text("ECF", 10)},
                  {}, {{{"NumVenda"}}}));
    v.push_back(t("TabFormas",
                  {text("FormaPGTO", 150), text("Tipo", 7), text("Desconsiderar", 5), text("Executar", 150),
                   decimal("Valor")},
                  {"FormaPGTO"}));
    v.push_back(
        t("cartoesvenda", {identity("ID"), integer("IDPgto"), integer("NumVenda"), text("Bandeira", 30),
                           text("NomeCartao", 200), text("NumCartao", 30), dateTime("Validade"),
                           dateTime("Vencimento"), decimal("Valor"), dateTime("Data")}));
    v.push_back(t("TempAdicional",
                  {identity("ID"), integer("IDVendaDados"), text("Descricao", 200), floating("Quant"),
                   decimal("ValorUnit"), decimal("ValorTotal"), text("Tipo", 1)},
                  {}, {{{"IDVendaDados"}}}));
    v.push_back(t("autosenha",
                  {identity("ID"), integer("Senha"), dateTime("Data"), text("Filial", 100), text("Hora", 8),
                   text("HoraChamada", 8), text("TempoTotal", 8)},
                  {}, {{{"Data"}}}));
    v.push_back(t("brindes", {identity("ID"), text("Cliente", 150), text("Produto", 150), dateTime("Data")}));
    v.push_back(t("TempProd", {identity("ID"), text("Descricao", 200), decimal("VendaR"),
                               text("CodBarras", 100), text("Codigo", 50), decimal("PrecoVendaVarR")}));

    // Cash register
    v.push_back(t("AberturaCaixa", {identity("ID"), text("Usuario", 50), dateTime("Data"), decimal("Valor"),
                                    text("Status", 50), decimal("SaldoFinal"), dateTime("DataFechamento")}));
    v.push_back(
        t("FechamentoCaixa", {identity("ID"), dateTime("Data"), text("Operador", 150), text("FormaPGTO", 50),
                              text("Tipo", 7), decimal("Sistema"), decimal("Digitado"), decimal("Diferenca"),
                              decimal("TotalSistema"), decimal("TotalDigitado"), decimal("TotalDiferenca")}));
    v.push_back(
        t("tempfinanceiro", {identity("ID"), text("Cliente", 150), decimal("Total"), dateTime("Data")}));
    v.push_back(t("RankingProd", {identity("Codigo"), text("Descricao", 150), floating("Quant"),
                                  decimal("Valor"), decimal("TotalReal")}));

    // Receivables, banks and payment rules
    v.push_back(t("ContasReceber",
                  {integer("Codigo"), integer("CodCli"), text("Cliente", 255), text("NumDocumento", 20),
                   text("Descricao", 120), dateTime("DataConta"), dateTime("DataVencimento"),
                   dateTime("Vencimento"), dateTime("DataRecebimento"), floating("Valor"),
                   floating("ValorFatura"), text("Parcelas", 50), text("Status", 30), text("Estilo", 20),
                   text("PlanoContas", 80), text("Filial", 150), text("Portador", 30), text("Praca", 150)},
                  {"Codigo"}, {{{"Cliente"}}}));
    v.push_back(
        t("IndiceParcelas", {identity("ID"), text("Indice", 100), integer("Parcelas"), floating("Juros")}));
    v.push_back(t("CadCFOP", {identity("ID"), text("Codigo", 30), text("CFOP", 180), text("CSOSN", 10),
                              text("Financeiro", 3)}));
    v.push_back(t("Banco", {integer("Codigo"), text("Nome", 80)}, {"Codigo"}));
    v.push_back(t("Conta", {identity("ID"), integer("Banco"), text("Conta", 30), floating("SaldoAtual"),
                            floating("SaldoPrevisto")}));
    v.push_back(
        t("LancBancario",
          {integer("Codigo"), dateTime("Data"), dateTime("Competencia"), text("Banco", 50), text("Conta", 30),
           text("Operacao", 7), text("Especie", 50), floating("Valor"), decimal("Compensar"),
           text("Historico", 1024), floating("SaldoAnterior"), floating("SaldoAtual")},
          {"Codigo"}));
    v.push_back(t("CartoesPDV", {identity("ID"), text("NumeroCartao", 50), decimal("Valor"),
                                 text("FormaPGTO", 50), dateTime("Data"), integer("IDCliente"),
                                 text("NomeCliente", 150), text("CPFCliente", 50)}));
    v.push_back(t("LancamentosCreditos",
                  {identity("ID"), integer("IDCartao"), decimal("Valor"), dateTime("Data"),
                   text("FormaPGTO", 100), text("NomeCliente", 150), text("Justificativa", 300)}));

    // People
    v.push_back(t("Cad_usu",
                  {text("Usuario", 15), text("Senha", 15), text("SenhaHash", 200), text("Tipo", 13),
                   text("Vendedor", 50), text("Filial", 60), text("Zovar", 50), text("Conta", 50),
                   decimal("DescontoPermitido"), text("ExcluirLimpar", 3), text("ContasReceber", 3),
                   text("IndicesParcelas", 3), text("Vendas", 3), text("Estoque", 25)},
                  {"Usuario"}));
    v.push_back(t("Cli_fornec",
                  {identity("ID"),
                   integer("Codigo"),
                   text("Nome", 255),
                   text("RazaoSocial", 255),
                   text("CPF-CNPJ", 20),
                   text("RG-InscEst", 30),
                   text("RG", 30),
                   text("Pessoa", 20),
                   text("Status", 20),
                   floating("Credito"),
                   integer("Pontos"),
                   decimal("CreditoPromocao"),
                   text("InteressePromocoes", 3),
                   text("Fone1", 25),
                   text("Fone2", 25),
                   text("Fax", 25),
                   text("Celular", 25),
                   longText("Endereco"),
                   text("Numero", 20),
                   text("Bairro", 150),
                   text("Cidade", 100),
                   text("UF", 2),
                   text("CEP", 20),
                   integer("CodCidade"),
                   text("PontoReferencia", 255),
                   longText("Observacao"),
                   text("ConsumidorFinal", 3),
                   text("Tipo", 50),
                   text("IsentoIE", 3),
                   decimal("PorcentagemPromo"),
                   decimal("ValorRestagar"),
                   dateTime("DataNasc")},
                  {}, {{{"Nome"}}}));
    v.push_back(
        t("Cad_func", {identity("ID"), text("Nome", 150), decimal("Comissao"), text("CodigoBarras", 40)}));
    v.push_back(t("Entregador", {identity("ID"), text("Nome", 150), text("Endereco", 255),
                                 text("Telefone", 25), text("CPF", 20), text("RG", 30)}));
    v.push_back(t("Bairro", {identity("ID"), text("Bairro", 150), decimal("Valor")}));
    v.push_back(t("temporario", {identity("Codigo"), integer("Venda"), text("Descricao", 200),
                                 decimal("Valor"), decimal("Quant"), decimal("Total"), dateTime("Data")}));

    // Products
    v.push_back(productsTable());
    v.push_back(
        t("CadAtacadoDados",
          {identity("Codigo"), integer("CodigoItem"), text("Tipo", 20), text("Descricao", 100),
           floating("Quant"), floating("ValorUnit"), text("CodigoProduto", 15), text("Selecionado", 1)},
          {}, {{{"CodigoItem"}}}));
    v.push_back(t("Grupos", {identity("ID"), text("Descricao", 250), text("Imprimir", 3),
                             text("Imprimir2", 3), text("Imprimir3", 1), blob("Foto")}));
    v.push_back(t("SubGrupo", {identity("ID"), integer("IDGrupo"), text("Descricao", 250)}));
    v.push_back(t("Comandos", {identity("ID"), text("Comando", 60), decimal("Valor"), integer("Ordenacao"),
                               blob("Foto")}));
    v.push_back(
        t("LancamentosEstoques",
          {integer("Codigo"), dateTime("Data"), text("Produto", 80), floating("Quant"), text("Tipo", 30),
           text("Estoque", 20), text("Referencia", 60), text("Usuario", 80), text("Justificativa", 150)},
          {"Codigo"}));
    v.push_back(
        t("HistoricoEstoques", {identity("ID"), integer("Codigo"), dateTime("Data"), text("Produto", 80),
                                floating("Quant"), floating("EstAnterior"), floating("EstAtual"),
                                text("Tipo", 30), integer("Referencia"), text("Usuario", 80)}));

    // Shop settings, fiscal numbering and the history
    v.push_back(
        t("Empresa",
          {identity("Codigo"), text("CNPJ", 20), text("InscEst", 30), text("RazaoSocial", 100),
           text("Nome", 100), text("CEP", 20), text("Endereco", 100), text("Numero", 10), text("Bairro", 150),
           integer("CodCidade"), text("Cidade", 30), text("UF", 2), text("Fone1", 14), blob("Foto")}));
    v.push_back(
        t("parametro", {identity("ID"), text("ImagemP", 350), text("NomePrograma", 100), text("F8Balcao", 3),
                        text("EAN", 5), text("SaldoNegativo", 3), text("Fiscal", 3),
                        text("BancoPreferencia", 150), text("ContaPreferencia", 50)}));
    std::vector<ColumnDef> impresso{identity("ID")};
    for (int i = 1; i <= 17; ++i) impresso.push_back(text(S("Linha%1").arg(i), 40));
    v.push_back(t("Impresso", impresso));
    v.push_back(
        t("NFCEletr",
          {identity("ID"), integer("Numero"), text("NF", 50), text("Data", 30), text("IDEmpresa", 20)}, {},
          {{{"IDEmpresa", "Numero"}}}));
    v.push_back(
        t("HistoricoSistema", {identity("ID"), dateTime("Data"), text("Historico", 800)}, {}, {{{"Data"}}}));
    return v;
}

TableDef actionLogTable() {
    return t("TabMovimento", {identity("ID"), longText("movimento"), dateTime("data")}, {}, {{{"data"}}});
}

// The fiscal columns and tables the NFC-e of a sale is built from: the
// sale's fiscal fields and note data, the items' NCM and batch, the
// products' tax data, the approximate-tax, minimum-value and batch tables.
std::vector<TableDef> nfceColumns() {
    std::vector<TableDef> v;
    v.push_back(t("Venda", {text("TagPgto", 20),
                            text("VendaPresencial", 60),
                            text("DestinoOperacao", 30),
                            text("MensagemCFOP", 1000),
                            text("CRN", 40),
                            text("IPICST", 20),
                            text("PISCST", 20),
                            text("COFINSCST", 20),
                            text("FinalidadeNFE", 30),
                            text("ChaveNFERef", 60),
                            text("InformFisco", 1000),
                            text("NFE", 300),
                            text("ChaveNFE", 60),
                            text("ProtocoloNFE", 60),
                            longText("NotaCompleta"),
                            text("LocalXML", 800),
                            decimal("ValorSeguro"),
                            decimal("OutrosValores"),
                            decimal("ValorFrete"),
                            text("JustificativaContingencia", 300),
                            text("CodPedido", 60)}));
    const std::vector<ColumnDef> itemFiscal{text("NCM", 10),       text("Lote", 60), dateTime("Validade"),
                                            text("SitTribut", 10), text("MVA", 20),  text("CFOP", 10),
                                            text("CFOP1", 180),    floating("IPI")};
    v.push_back(t("VendaDados", itemFiscal));
    std::vector<ColumnDef> itemNFE{
        identity("CodigoItem"), integer("CodigoVenda"), text("CodigoProduto", 10), text("Descricao", 200),
        decimal("Quant"),       decimal("ValorUnit"),   decimal("ValorTotal"),     text("ClassFiscal", 200),
        text("Estoque", 1),     floating("ICMS"),       text("Local", 2)};
    itemNFE.insert(itemNFE.end(), itemFiscal.begin(), itemFiscal.end());
    v.push_back(t("VendaDadosNFE", itemNFE, {}, {{{"CodigoVenda"}}}));
    v.push_back(t("Cad_prod", {text("NCM", 10),
                               text("UN", 6),
                               text("CFOP", 10),
                               text("CodAp1", 40),
                               text("CSOSN", 10),
                               text("CSOSNEntrada", 10),
                               text("TipoIPI", 20),
                               text("TipoIPIEntrada", 20),
                               text("TipoPIS", 20),
                               text("TipoPISEntrada", 20),
                               text("TipoCOFINS", 20),
                               text("TipoCOFINSEntrada", 20),
                               decimal("PIS"),
                               decimal("PISEntrada"),
                               decimal("COFINS"),
                               decimal("COFINSEntrada"),
                               text("TipoMedicamento", 3),
                               text("cProdAnvisa", 20),
                               text("xMotivoIsencao", 255),
                               decimal("vPMC")}));
    v.push_back(t("CadCFOP", {text("Estoque", 20), text("OBS", 1000)}));
    v.push_back(t("parametro", {text("MontarNFE", 3), text("CFOPVenda", 10)}));
    v.push_back(t("Cli_fornec", {longText("EnderecoEntrega"), text("NumEntrega", 20),
                                 text("BairroEntrega", 150), text("Email", 200)}));
    v.push_back(t("Empresa", {text("CRT", 40)}));
    v.push_back(t("ContasReceber", {integer("NumNFE")}));
    v.push_back(
        t("NCM", {identity("ID"), text("CODIGO_NCM", 10), decimal("Indice")}, {}, {{{"CODIGO_NCM"}}}));
    v.push_back(t("tabminimo", {identity("ID"), text("NCM", 10), decimal("ValorMinimo")}));
    // Product lots: the lot grid of the sale screen and the batch data of the NFC-e.
    v.push_back(t("lotes",
                  {identity("ID"), integer("IDProduto"), text("Lote", 100), decimal("Quant"),
                   dateTime("Validade"), dateTime("DataFabricacao")},
                  {}, {{{"Lote"}}, {{"IDProduto"}}}));
    return v;
}

// The issuing of the NFC-e: the numbers taken per issuer, series and model
// with their state, key, protocol and XML; the answer of the authority kept
// on the sale.
std::vector<TableDef> nfceIssuingColumns() {
    return {t("NFCEletr", {integer("Modelo"), integer("Serie"), text("Situacao", 20), text("Chave", 44),
                           text("Protocolo", 20), text("Motivo", 300), longText("XML")}),
            t("Venda", {text("MotivoNFCE", 300)})};
}

// The tax text (the approximate-tax line, 50 characters and more) did not
// fit the sale's NFE column, which step 4 made 20 characters wide (a new
// database gets it wide at once); and two stations must never write one number
// twice: a number is unique per issuer, model and series (rows written
// before model and series were kept are left out of the rule).
void nfceIssuingExtra(Database& db) {
    switch (db.engine()) {
        case Engine::PostgreSQL:
            db.execute(S("ALTER TABLE Venda ALTER COLUMN NFE TYPE VARCHAR(300)"));
            db.execute(
                S("CREATE UNIQUE INDEX ux_nfceletr_numero ON NFCEletr (IDEmpresa, Modelo, Serie, Numero)"));
            break;
        case Engine::SqlServer:
            db.execute(S("ALTER TABLE Venda ALTER COLUMN NFE NVARCHAR(300)"));
            db.execute(
                S("CREATE UNIQUE INDEX ux_nfceletr_numero ON NFCEletr (IDEmpresa, Modelo, Serie, Numero) "
                  "WHERE Modelo IS NOT NULL AND Serie IS NOT NULL"));
            break;
        case Engine::SQLite:
            // SQLite keeps texts of any length in a VARCHAR column.
            db.execute(
                S("CREATE UNIQUE INDEX ux_nfceletr_numero ON NFCEletr (IDEmpresa, Modelo, Serie, Numero)"));
            break;
    }
}

void advancesOutOfDiscounts(Database& db) {
    std::vector<std::pair<qint64, QVariant>> applied;
    {
        QSqlQuery q = db.run(S("select a.VendaComanda, sum(a.Valor) from PagamentoAntecipado a join Venda v on "
                               "v.Codigo = a.VendaComanda where a.Aplicado = :S and v.Status in (:A, :E) "
                               "group by a.VendaComanda order by a.VendaComanda"),
                             {{"S", S("Sim")}, {"A", S("Aberta")}, {"E", S("Enviada")}});
        while (q.next()) applied.emplace_back(q.value(0).toLongLong(), q.value(1));
    }
    for (const auto& [tab, amount] : applied)
        db.execute(S("update Venda set DescontoReal = case when coalesce(DescontoReal, 0) > :V then "
                     "DescontoReal - :V else 0 end where Codigo = :C"),
                   {{"V", Dialect::normalize(amount, FieldKind::Decimal)}, {"C", tab}});
}

// Creates an index unless one of that name is there already (the back
// office may have made it). `where` makes it partial (SQLite, PostgreSQL).
void createIndex(Database& db, const QString& name, const QString& table, const QString& columns,
                 const QString& where = {}) {
    const QString partial = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    if (db.engine() == Engine::SqlServer) {
        db.execute(S("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = '%1') CREATE INDEX %1 ON %2 (%3)")
                       .arg(name, table, columns));
        return;
    }
    db.execute(S("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)%4").arg(name, table, columns, partial));
}

// The searches the counter waits for, each answered from an index whatever
// the shop's history: the last NFC-e number and a sale's number, the numbers
// in a state of their own, the bank entries by date (and the first one at
// start-up), a sale's receipts by
// their text and by their document, and this station's open counter sales
// (the sales a finish, a new sale or a start-up looks for: no status yet or
// "Efetuada"), a customer by name and their open accounts, and a sale's
// stock movements.
// The statistics are read again so that SQLite's planner knows
// how the tables are made.
void historyIndexes(Database& db) {
    createIndex(db, S("ix_nfceletr_numero"), S("NFCEletr"), S("Numero"));
    createIndex(db, S("ix_nfceletr_nf"), S("NFCEletr"), S("NF"));
    // The numbers in a state of their own (to consult, in contingency, to
    // void): a handful among every note the shop ever issued.
    createIndex(db, S("ix_nfceletr_situacao"), S("NFCEletr"), S("Situacao"));
    createIndex(db, S("ix_lancbancario_data"), S("LancBancario"), S("Data"));
    createIndex(db, S("ix_contasreceber_descricao_numdocumento"), S("ContasReceber"), S("Descricao, NumDocumento"));
    createIndex(db, S("ix_contasreceber_numdocumento_planocontas"), S("ContasReceber"),
                S("NumDocumento, PlanoContas"));
    // A customer's open accounts (the credit check of a sale on credit, the
    // overdue accounts of the customer screens).
    createIndex(db, S("ix_contasreceber_cliente_status"), S("ContasReceber"), S("Cliente, Status"));
    // A sale's customer by name (the receipts and bank entries of a finish).
    createIndex(db, S("ix_cli_fornec_nome"), S("Cli_fornec"), S("Nome"));
    // The stock movements of a sale (an order removed, a note cancelled).
    createIndex(db, S("ix_lancamentosestoques_justificativa"), S("LancamentosEstoques"), S("Justificativa"));
    // SQL Server keeps no OR in the condition of an index: there the index
    // holds every sale.
    if (db.engine() == Engine::SqlServer)
        createIndex(db, S("ix_venda_estacao_aberta"), S("Venda"), S("Estacao, Status"));
    else
        createIndex(db, S("ix_venda_estacao_aberta"), S("Venda"), S("Estacao, Codigo"), S(kOpenCounterSale));
    if (db.engine() == Engine::PostgreSQL) {
        // The customer search looks for the typed text anywhere in the name
        // and the phones: trigram indexes, where the server has them.
        Transaction trigrams(db);
        try {
            db.execute(S("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            const QString folded = db.dialect().fold(S("Nome"));
            db.execute(S("CREATE INDEX IF NOT EXISTS ix_cli_fornec_nome_trgm ON Cli_fornec USING gin ((%1) "
                         "gin_trgm_ops)")
                           .arg(folded));
            for (const char* phone : {"Fone1", "Celular"})
                db.execute(S("CREATE INDEX IF NOT EXISTS ix_cli_fornec_%1_trgm ON Cli_fornec USING gin (%2 "
                             "gin_trgm_ops)")
                               .arg(S(phone).toLower(), S(phone)));
            trigrams.commit();
        } catch (const DbError&) {
            // Without the extension (or the right to add it) the search
            // reads the customers as before.
            trigrams.rollback();
        }
    }
    if (db.engine() != Engine::SqlServer) db.execute(S("ANALYZE"));
}

// SQLite: the customer search looks for the typed text anywhere in the
// folded name and in the phones. A full-text table with the trigram
// tokenizer keeps, for each customer (its rowid the customer's), the name
// folded as Dialect::foldBuiltIn folds it and the phones as they are; the
// triggers that keep it use SQLite's own functions only, so that any program
// writing Cli_fornec keeps it too. The customers whose name holds a
// character that fold leaves to zv_fold are found by a partial index on the
// condition the search asks (Dialect::beyondBuiltInFold). A change of
// either fold needs a step that makes these again.
void customerSearchIndex(Database& db) {
    if (db.engine() != Engine::SQLite) return;
    const Dialect& d = db.dialect();
    Transaction search(db);
    try {
        db.execute(
            S("CREATE VIRTUAL TABLE Cli_fornec_busca USING fts5(Nome, Fone1, Celular, "
              "tokenize = 'trigram')"));
        const QString insertNew = S("INSERT INTO Cli_fornec_busca (rowid, Nome, Fone1, Celular) VALUES "
                                    "(new.rowid, %1, new.Fone1, new.Celular);")
                                      .arg(d.foldBuiltIn(S("new.Nome")));
        // A customer replaced by INSERT OR REPLACE leaves its row without a
        // delete trigger: the row of the key written goes first.
        db.execute(S("CREATE TRIGGER tr_cli_fornec_busca_ins AFTER INSERT ON Cli_fornec BEGIN "
                     "DELETE FROM Cli_fornec_busca WHERE rowid = new.rowid; %1 END")
                       .arg(insertNew));
        db.execute(
            S("CREATE TRIGGER tr_cli_fornec_busca_upd AFTER UPDATE ON Cli_fornec WHEN "
              "old.rowid IS NOT new.rowid OR old.Nome IS NOT new.Nome OR old.Fone1 IS NOT new.Fone1 OR "
              "old.Celular IS NOT new.Celular BEGIN "
              "DELETE FROM Cli_fornec_busca WHERE rowid = old.rowid; "
              "DELETE FROM Cli_fornec_busca WHERE rowid = new.rowid; %1 END")
                .arg(insertNew));
        db.execute(
            S("CREATE TRIGGER tr_cli_fornec_busca_del AFTER DELETE ON Cli_fornec BEGIN "
              "DELETE FROM Cli_fornec_busca WHERE rowid = old.rowid; END"));
        db.execute(S("INSERT INTO Cli_fornec_busca (rowid, Nome, Fone1, Celular) "
                     "SELECT rowid, %1, Fone1, Celular FROM Cli_fornec")
                       .arg(d.foldBuiltIn(S("Nome"))));
        createIndex(db, S("ix_cli_fornec_nome_sem_dobra"), S("Cli_fornec"), S("Nome"),
                    d.beyondBuiltInFold(S("Nome")));
        search.commit();
    } catch (const DbError&) {
        // A SQLite without FTS5 or its trigram tokenizer: the search reads
        // the customers as before.
        search.rollback();
    }
}

// The closing of a day reads the day's sales, their payments and their
// items from indexes that hold every column it asks for, so that none of
// those rows is read from its table: a day of 50,000 sales is summed from
// the index pages alone, whatever the history around it.
// The sale ledger checks every sale a transaction wrote at its commit: the
// database notes them (on PostgreSQL and SQL Server by triggers of its own,
// made at start-up from the ledger's watch list, on SQLite by each
// connection's), and the advances taken off a sale are read by the sale they
// pay.
void saleLedgerStep(Database& db) {
    createIndex(db, S("ix_pagamentoantecipado_vendacomanda"), S("PagamentoAntecipado"), S("VendaComanda"));
}

// The bank entries and the prepaid cards' movements of a sale carry its
// code, by which the ledger reads them: those written before take it from
// their text ("VENDA NÚM.: 12 - ...", "ESTORNO VENDA NÚM.: 12 - ...",
// "Saída - Venda:  12").
void saleOfMovements(Database& db) {
    createIndex(db, S("ix_lancbancario_numvenda"), S("LancBancario"), S("NumVenda"));
    createIndex(db, S("ix_lancamentoscreditos_numvenda"), S("LancamentosCreditos"), S("NumVenda"));
    createIndex(db, S("ix_contasreceber_numdocumento"), S("ContasReceber"), S("NumDocumento"));
    const struct {
        const char* table;
        const char* column;
        const char* prefix;  // what the code follows, spaces after it skipped
    } named[] = {{"LancBancario", "Historico", "VENDA NÚM.:"},
                 {"LancBancario", "Historico", "ESTORNO VENDA NÚM.:"},
                 {"LancamentosCreditos", "Justificativa", "Saída - Venda:"}};
    for (const auto& n : named) {
        const QString table = S::fromUtf8(n.table), column = S::fromUtf8(n.column), prefix = S::fromUtf8(n.prefix);
        QString code;
        switch (db.engine()) {
            case Engine::SQLite:
                code = S("cast(ltrim(substr(%1, %2)) as integer)").arg(column).arg(prefix.size() + 1);
                break;
            case Engine::PostgreSQL:
                code = S("cast(substring(%1 from '^[^:]*: *([0-9]+)') as bigint)").arg(column);
                break;
            case Engine::SqlServer:
                code = S("cast(left(ltrim(substring(%1, %2, 50)), patindex('%%[^0-9]%%', ltrim(substring(%1, %2, "
                         "50)) + 'x') - 1) as bigint)")
                           .arg(column)
                           .arg(prefix.size() + 1);
                break;
        }
        db.execute(S("update %1 set NumVenda = %2 where NumVenda is null and %3 like :P")
                       .arg(table, code, column),
                   {{"P", prefix + S(" %")}});
    }
}

// The receipts, bank entries and stock movements a finish writes are
// numbered by sequences of their own on PostgreSQL (platform/db/codes.h):
// the finishes of different sales never wait for each other's numbers.
void codeSequences(Database& db) {
    for (const char* table : {"ContasReceber", "LancBancario", "LancamentosEstoques"})
        createCodeSequence(db, S(table), S("Codigo"));
}

// An advance reversed with the note that declared it is marked
// "Estornado", wider than the three characters of "Sim" the column was made
// with before (SQLite keeps any length; the servers keep the declared one;
// a new database gets it wide at once); and
// the prepaid credit a sale took is found by its movement's text.
void reversalColumns(Database& db) {
    switch (db.engine()) {
        case Engine::PostgreSQL:
            db.execute(S("ALTER TABLE PagamentoAntecipado ALTER COLUMN Aplicado TYPE VARCHAR(20)"));
            break;
        case Engine::SqlServer:
            db.execute(S("ALTER TABLE PagamentoAntecipado ALTER COLUMN Aplicado NVARCHAR(20)"));
            break;
        case Engine::SQLite:
            break;
    }
    createIndex(db, S("ix_lancamentoscreditos_justificativa"), S("LancamentosCreditos"), S("Justificativa"));
}

void closingIndexes(Database& db) {
    // SQLite keeps the sale's key (its rowid) in every index.
    const QString code = db.engine() == Engine::SQLite ? QString() : S(", Codigo");
    createIndex(db, S("ix_venda_data_fechamento"), S("Venda"),
                S("Data, Status, QuemAtende, CFOP, Vendedor, DescontoReal") + code);
    createIndex(db, S("ix_pagamentos_numvenda_forma"), S("pagamentos"), S("NumVenda, FormaPGTO, ECF, Valor"));
    createIndex(db, S("ix_vendadados_codigovenda_ranking"), S("VendaDados"),
                S("CodigoVenda, ValorTotal, Descricao, Quant"));
    if (db.engine() != Engine::SqlServer) db.execute(S("ANALYZE"));
}

}  // namespace

// Statements that must take their index whatever the statistics say: a
// station's database grows from empty, and a planner that knows nothing of
// the history (or only what an old analysis said) weighs the indexes by
// their shape. Every NFC-e row of a shop carries the same issuer, so an
// index that begins with IDEmpresa matches every row: the sale's numbers and
// the numbers in a state of their own get indexes that begin with what
// picks them out and go on with the issuer, so that each has more columns of
// the condition than the issuer's index. They replace the single-column
// indexes they begin with.
void plansWithoutStatistics(Database& db) {
    createIndex(db, S("ix_nfceletr_nf_empresa"), S("NFCEletr"), S("NF, IDEmpresa, Situacao, Numero"));
    createIndex(db, S("ix_nfceletr_situacao_empresa"), S("NFCEletr"), S("Situacao, IDEmpresa, Numero"));
    for (const char* old : {"ix_nfceletr_nf", "ix_nfceletr_situacao"}) {
        if (db.engine() == Engine::SqlServer)
            db.execute(S("IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = '%1') DROP INDEX %1 ON NFCEletr")
                           .arg(S(old)));
        else
            db.execute(S("DROP INDEX IF EXISTS %1").arg(S(old)));
    }
}

// The customer search of one or two characters lists the names that begin
// with them, from an index of the folded names. SQLite: a table of each
// customer's name folded as Dialect::foldBuiltIn folds it (its ID the
// customer's rowid), indexed, kept by triggers that use SQLite's own
// functions only, as the full-text table's are, so that any program writing
// Cli_fornec keeps it too; the names beyond that fold are found by the
// partial index of step 18. PostgreSQL: the folded name indexed for
// patterns that begin with a text.
void customerNamePrefixIndex(Database& db) {
    const Dialect& d = db.dialect();
    if (db.engine() == Engine::PostgreSQL) {
        db.execute(S("CREATE INDEX IF NOT EXISTS ix_cli_fornec_nome_inicio ON Cli_fornec ((%1) text_pattern_ops)")
                       .arg(d.fold(S("Nome"))));
        return;
    }
    if (db.engine() != Engine::SQLite) return;
    db.execute(S("CREATE TABLE Cli_fornec_nome_dobrado (ID INTEGER PRIMARY KEY, Nome TEXT)"));
    db.execute(S("CREATE INDEX ix_cli_fornec_nome_dobrado_nome ON Cli_fornec_nome_dobrado (Nome)"));
    const QString insertNew = S("INSERT OR REPLACE INTO Cli_fornec_nome_dobrado (ID, Nome) VALUES (new.rowid, %1);")
                                  .arg(d.foldBuiltIn(S("new.Nome")));
    db.execute(S("CREATE TRIGGER tr_cli_fornec_nome_dobrado_ins AFTER INSERT ON Cli_fornec BEGIN %1 END")
                   .arg(insertNew));
    db.execute(S("CREATE TRIGGER tr_cli_fornec_nome_dobrado_upd AFTER UPDATE ON Cli_fornec WHEN "
                 "old.rowid IS NOT new.rowid OR old.Nome IS NOT new.Nome BEGIN "
                 "DELETE FROM Cli_fornec_nome_dobrado WHERE ID = old.rowid; %1 END")
                   .arg(insertNew));
    db.execute(S("CREATE TRIGGER tr_cli_fornec_nome_dobrado_del AFTER DELETE ON Cli_fornec BEGIN "
                 "DELETE FROM Cli_fornec_nome_dobrado WHERE ID = old.rowid; END"));
    db.execute(S("INSERT INTO Cli_fornec_nome_dobrado (ID, Nome) SELECT rowid, %1 FROM Cli_fornec")
                   .arg(d.foldBuiltIn(S("Nome"))));
}

// More statements that must take their index whatever the statistics say.
// The day's call numbers: the highest of the day (the next number), the
// numbers given (the random draw) and a number's first row (its change) are
// read from the index of the day and the number, one seek; it replaces the
// index of the day alone. The sale's customer, looked up by its company
// name or its name as the NFC-e is issued, from an index of each.
void plansWithoutStatisticsToo(Database& db) {
    createIndex(db, S("ix_cli_fornec_razaosocial"), S("Cli_fornec"), S("RazaoSocial"));
    createIndex(db, S("ix_autosenha_data_senha"), S("autosenha"), S("Data, Senha"));
    if (db.engine() == Engine::SqlServer)
        db.execute(S("IF EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'ix_autosenha_data') "
                     "DROP INDEX ix_autosenha_data ON autosenha"));
    else
        db.execute(S("DROP INDEX IF EXISTS ix_autosenha_data"));
}

// The sales a station offers back as "Vendas não finalizadas" are its open
// counter sales (their index is step 17's) and those whose note the
// authority answered for while their record was never written: these from
// an index of their own, which holds only them. SQL Server keeps no OR in
// the condition of an index: there the index of the station and the status
// serves both.
void issuedUnrecordedSalesIndex(Database& db) {
    if (db.engine() == Engine::SqlServer) return;
    createIndex(db, S("ix_venda_estacao_nota_sem_registro"), S("Venda"), S("Estacao, Codigo"),
                S(kIssuedUnrecordedSale));
}

// PostgreSQL: the customer search reads a narrow table of each customer's
// name, as it is and folded as Dialect::fold folds it, and the phones (its
// ID the customer's), kept by a trigger on Cli_fornec, so that any program
// writing the customers keeps it too: the search checks its candidates
// there without folding a name again, and takes the names that begin with
// a text in the order of their folded form from an index of it (with the
// ID, for patterns). Trigram indexes of the folded name and of the phones,
// where the server has the extension, written at each change of a customer
// rather than kept in a list of changes still to merge, which every search
// would read whole until the next vacuum.
void customerSearchTable(Database& db) {
    if (db.engine() != Engine::PostgreSQL) return;
    const Dialect& d = db.dialect();
    db.execute(S("CREATE TABLE Cli_fornec_busca (ID integer PRIMARY KEY, Nome varchar(255), Dobrado text, "
                 "Fone1 varchar(25), Celular varchar(25))"));
    db.execute(S("CREATE INDEX ix_cli_fornec_busca_dobrado ON Cli_fornec_busca (Dobrado text_pattern_ops, ID)"));
    db.execute(S("CREATE OR REPLACE FUNCTION zv_cli_fornec_busca() RETURNS trigger LANGUAGE plpgsql AS $zv$ BEGIN "
                 "IF TG_OP <> 'INSERT' THEN DELETE FROM Cli_fornec_busca WHERE ID = OLD.ID; END IF; "
                 "IF TG_OP <> 'DELETE' THEN INSERT INTO Cli_fornec_busca (ID, Nome, Dobrado, Fone1, Celular) "
                 "VALUES (NEW.ID, NEW.Nome, %1, NEW.Fone1, NEW.Celular); END IF; RETURN NULL; END $zv$")
                   .arg(d.fold(S("NEW.Nome"))));
    db.execute(S("CREATE TRIGGER tr_cli_fornec_busca AFTER INSERT OR DELETE OR UPDATE OF ID, Nome, Fone1, Celular "
                 "ON Cli_fornec FOR EACH ROW EXECUTE FUNCTION zv_cli_fornec_busca()"));
    db.execute(S("INSERT INTO Cli_fornec_busca (ID, Nome, Dobrado, Fone1, Celular) SELECT ID, Nome, %1, Fone1, "
                 "Celular FROM Cli_fornec")
                   .arg(d.fold(S("Nome"))));
    Transaction trigrams(db);
    try {
        db.execute(S("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        for (const char* column : {"Dobrado", "Fone1", "Celular"})
            db.execute(S("CREATE INDEX ix_cli_fornec_busca_%1_trgm ON Cli_fornec_busca USING gin (%2 gin_trgm_ops) "
                         "WITH (fastupdate = off)")
                           .arg(S(column).toLower(), S(column)));
        trigrams.commit();
    } catch (const DbError&) {
        // Without the extension (or the right to add it) the search reads
        // the narrow table whole.
        trigrams.rollback();
    }
    db.execute(S("ANALYZE Cli_fornec_busca"));
}

// PostgreSQL: the closing's sums by method read only the payment rows that
// hold money, from an index of those rows alone (a sale has a row for every
// method, most of them 0), and find the methods whose rows in a period are
// all 0 from an index that begins with the method and its code. The tables
// a finish adds rows to and the closing reads are vacuumed by the server's
// autovacuum every few thousand rows added, not only once a fifth of the
// table was added: a day's rows have their transactions' outcome written on
// them (hint bits) and their pages marked all-visible as the day goes, so
// that the day's closing reads them from its indexes alone rather than
// checking each row's transaction and writing its page again.
void closingMoneyRows(Database& db) {
    if (db.engine() != Engine::PostgreSQL) return;
    // Keyed on the sale's code as a bigint, an expression no other index
    // of the payment rows holds: with statistics read when the shop was
    // small, the planner would read the range of a day's codes through the
    // index of every row and throw the rows of 0 away one by one.
    db.execute(S("CREATE INDEX IF NOT EXISTS ix_pagamentos_numvenda_valor ON pagamentos ((%1)) "
                 "INCLUDE (NumVenda, FormaPGTO, ECF, Valor) WHERE Valor <> 0")
                   .arg(S(kMoneyRowCode)));
    createIndex(db, S("ix_pagamentos_forma_ecf_numvenda"), S("pagamentos"), S("FormaPGTO, ECF, NumVenda"));
    for (const char* table : {"pagamentos", "VendaDados", "Venda"})
        db.execute(S("ALTER TABLE %1 SET (autovacuum_vacuum_insert_threshold = %2, "
                     "autovacuum_vacuum_insert_scale_factor = 0)")
                       .arg(S(table))
                       .arg(kInsertVacuumRows));
}

const std::vector<SchemaStep>& mainSchema() {
    static const std::vector<SchemaStep> steps{
        {1, S("Tabelas da venda, do caixa, dos pedidos e do catálogo"), version1(), nullptr},
        // The touch tiles' pictures and colours, and a free note shown in the product lists.
        {2,
         S("Foto, cor e observação dos produtos"),
         {t("Cad_prod", {blob("Foto"), text("Cor", 30), text("observacao", 1000)})},
         nullptr},
        // One row that the operations on table numbers lock while they run, so
        // that two stations never take the same table number at once.
        {3,
         S("Trava dos números de mesa"),
         {t("TravaMesas", {integer("ID"), integer("Contador")}, {"ID"})},
         [](Database& db) {
             if (db.scalar(S("select count(*) from TravaMesas")).toLongLong() == 0)
                 db.insert(S("TravaMesas"), {{S("ID"), 1}, {S("Contador"), 0}});
         }},
        {4, S("Dados fiscais da NFC-e"), nfceColumns(), nullptr},
        // An add-on row whose text the production tickets have already
        // appended to its item's kitchen text ("*"), so it is appended once.
        {5, S("Adicionais já no texto do item"), {t("TempAdicional", {text("NoTexto", 1)})}, nullptr},
        // The PIX charges of the sales, kept from their creation on.
        {6,
         S("Cobranças PIX das vendas"),
         {t("PixCobrancas",
            {identity("ID"), integer("NumVenda"), text("TxID", 40), text("E2E", 40), text("IdPagamento", 60),
             decimal("Valor"), text("Status", 40), text("Devolucao", 30), integer("PSP"),
             longText("CopiaECola"), dateTime("Criacao"), dateTime("Atualizacao"), text("Usuario", 60)},
            {}, {{{"NumVenda"}}, {{"TxID"}}})},
         nullptr},
        // The station that opened a counter sale: a station continues or
        // discards only the open sales it opened itself.
        {7, S("Estação que abriu a venda"), {t("Venda", {text("Estacao", 100)})}, nullptr},
        {8, S("Emissão da NFC-e: números, situação e resposta da SEFAZ"), nfceIssuingColumns(),
         nfceIssuingExtra},
        // The orders and table-order items taken in from the online-ordering
        // service, by their key there, and the paid table orders still to be
        // marked "Faturada" there: each is taken in and marked once.
        {9,
         S("Pedidos importados do serviço de pedidos on-line"),
         {t("PedidosImportados",
            {text("Chave", 80), integer("Venda"), text("Tipo", 20), dateTime("Data"), text("Faturar", 10)},
            {"Chave"}, {{{"Venda"}}, {{"Faturar"}}})},
         nullptr},
        // What a user may do on the NFC-e issuing screen ("Sim" allows):
        // reverse a cancelled sale, open customers, products, the console.
        {10,
         S("Permissões da tela de NFC-e"),
         {t("Cad_usu", {text("Estorno", 3), text("ClienteFornec", 3), text("Produtos", 3), text("NFE", 3)})},
         nullptr},
        // The decimals of a unit price worked out from a line total (2 when empty).
        {11,
         S("Casas decimais dos preços unitários"),
         {t("parametro", {integer("CasasDecimaisNFE")})},
         nullptr},
        // An advance payment on a tab: the sale that receives it, the tab it
        // is taken off, and whether the finish of that sale has done so.
        {12, S("Pagamentos antecipados das comandas"),
         {t("PagamentoAntecipado",
            {identity("ID"), integer("VendaPagamento"), integer("VendaComanda"), decimal("Valor"),
             decimal("ValorConta"), dateTime("Data"), text("Usuario", 80), text("Aplicado", 20)},
            {}, {{{"VendaPagamento"}}})},
         nullptr},
        // The random code of a number's note (cNF, part of its access key),
        // kept so that the note built again under the same number keeps it;
        // and the station that issued the note, which holds its file.
        {13,
         S("Código numérico e estação da NFC-e"),
         {t("NFCEletr", {text("CodigoNumerico", 8), text("Estacao", 100)})},
         nullptr},
        // A tab's advance payments count on its bill from their own rows: an
        // advance applied before sat in the tab's money discount, and leaves
        // it (open tabs only; a tab received is done with).
        {14, S("Pagamentos antecipados contados à parte do desconto da comanda"), {}, advancesOutOfDiscounts},
        // How many of a token item's paper tokens have been redeemed: an item
        // of quantity 3 prints three tokens under one number, each redeemed once.
        {15, S("Fichas baixadas de cada item"), {t("VendaDados", {integer("FichasBaixadas")})}, nullptr},
        // The cheques received in payment of a sale, as the cheque window
        // records them: the cheque's own data, the sale, and whether the
        // bank has cleared it.
        {16, S("Cheques recebidos"),
         {t("Cheques",
            {identity("ID"), text("NumCheque", 30), text("Banco", 20), text("Conta", 30), text("Agencia", 20),
             text("Emitente", 100), dateTime("Data"), text("CNPJCPF", 20), text("Historico", 500),
             decimal("Valor"), text("Operacao", 10), text("NumDocumento", 30), dateTime("DataVencimento"),
             integer("NumVenda"), text("Compensado", 3), dateTime("DataCompensacao"), text("Usuario", 80)},
            {}, {{{"NumVenda"}}, {{"DataVencimento"}}})},
         nullptr},
        {17, S("Índices das consultas do caixa"), {}, historyIndexes},
        {18, S("Índice da busca de clientes"), {}, customerSearchIndex},
        {19, S("Índices do fechamento do caixa"), {}, closingIndexes},
        {20, S("Índices que não dependem das estatísticas"), {}, plansWithoutStatistics},
        // The orders of the online-ordering service set aside: each by its
        // code there, why it could not be taken in, and a fingerprint of
        // what the service held for it, so that the polls pass over it until
        // the service changes it or the operator asks for it again.
        {21,
         S("Pedidos on-line separados"),
         {t("PedidosSeparados",
            {text("Pedido", 80), text("Motivo", 500), text("Assinatura", 64), dateTime("Data")}, {"Pedido"})},
         nullptr},
        {22, S("Índice do início dos nomes dos clientes"), {}, customerNamePrefixIndex},
        {23, S("Guarda do dinheiro das vendas"), {}, saleLedgerStep},
        // The fingerprint of what the service held for an order taken in: a
        // number it uses again for another order is another order.
        {24, S("Conteúdo dos pedidos importados"), {t("PedidosImportados", {text("Conteudo", 64)})}, nullptr},
        {25, S("Índices das senhas do dia e dos clientes pela razão social"), {}, plansWithoutStatisticsToo},
        // When each NFC-e number was taken: one still in issue long after is
        // settled with the authority.
        {26,
         S("Numeração sem espera; hora em que cada número de NFC-e foi tomado"),
         {t("NFCEletr", {dateTime("TomadoEm")})},
         codeSequences},
        {27, S("Estorno dos adiantamentos e do crédito pré-pago"), {}, reversalColumns},
        // The change handed back when the sale was received: the cash line
        // keeps the amount the sale kept, and the NFC-e declares the cash
        // handed over (the line and the change) and the change.
        {28, S("Troco dado no recebimento"), {t("Venda", {decimal("TrocoDado")})}, nullptr},
        {29,
         S("Venda dos lançamentos bancários e dos créditos dos cartões"),
         {t("LancBancario", {integer("NumVenda")}), t("LancamentosCreditos", {integer("NumVenda")})},
         saleOfMovements},
        {30, S("Índice das vendas com nota e sem registro"), {}, issuedUnrecordedSalesIndex},
        {31, S("Tabela da busca de clientes"), {}, customerSearchTable},
        {32, S("Pagamentos com valor e limpeza do servidor ao longo do dia"), {}, closingMoneyRows},
    };
    return steps;
}

const std::vector<SchemaStep>& actionLogSchema() {
    static const std::vector<SchemaStep> steps{
        {1, S("Registro de ações da estação"), {actionLogTable()}, nullptr},
    };
    return steps;
}

int ensureMainSchema(Database& db) {
    const int version = migrate(db, S::fromLatin1(kMainSchemaModule), mainSchema());
    ensureSaleLedgerCollectors(db);
    return version;
}

int ensureActionLogSchema(Database& db) {
    return migrate(db, S::fromLatin1(kActionLogSchemaModule), actionLogSchema());
}

}  // namespace zv

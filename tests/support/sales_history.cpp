/*
 * Builds a past of finished sales, and a list of customers, by composing rows in memory and
 * inserting them in batches. fillSalesHistory reads products, payment methods and the highest keys
 * once, then walks the sales from oldest to newest, handing each sale's rows to one RowWriter per
 * table. The writers fill at different speeds, so they must all be flushed before a commit for the
 * transaction to hold whole sales. Keys are counted up in memory during the fill, so nothing else
 * may add rows to those tables while it runs. fillCustomers works the same way with a single
 * writer, and analyze is meant to follow either fill.
 */
#include "support/sales_history.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "books/money_rules.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"

namespace zvtest {

namespace {


using zv::Database;

// Rows of one table, written `kBatch` at a time through the data layer
// (Database::insertRows: many rows to a statement, in the fill's
// transaction), where the ledger's collectors see them.
class RowWriter {
public:
    // Rows, not sales: with four items a sale, the item writer fills a batch after 25 sales, while
    // the sale writer needs 100. Item rows can therefore reach the database before the row of
    // their sale, within the same transaction.
    static constexpr int kBatch = 100;

    // Keeps a reference to the database, which must outlive the writer. Each row passed to add
    // must give its values in the order of `columns`, because nothing here matches them by name.
    RowWriter(Database& db, const QString& table, QStringList columns)
        : db_(db), table_(table), columns_(std::move(columns)) {}

    // Writes by itself only when a batch is full. The remainder waits for flush, and there is no
    // destructor to do it, so a writer dropped without a last flush loses its pending rows.
    void add(std::initializer_list<QVariant> row) {
        pending_.emplace_back(row);
        if (static_cast<int>(pending_.size()) == kBatch) flush();
    }

    void flush() {
        // An empty writer sends no statement, so flushing every writer at a commit is harmless
        // even when some have just emptied themselves.
        if (pending_.empty()) return;
        db_.insertRows(table_, columns_, pending_);
        pending_.clear();
    }

private:
    Database& db_;
    QString table_;
    QStringList columns_;
    std::vector<QVariantList> pending_;
};

// The next free key for a "select max(...)" query. An empty table gives 1 either way: an invalid
// value takes the second branch, and a null one converts to 0 and gets 1 added.
qint64 nextOf(Database& db, const QString& sql) {
    const QVariant v = db.scalar(sql);
    return v.isValid() ? v.toLongLong() + 1 : 1;
}

// Carries the amount to the data layer as a Currency inside the variant, without passing through a
// double.
QVariant money(Currency c) { return QVariant::fromValue(c); }

// Repeats one item element until another would take the text past `bytes`. The closing tags are 25
// characters, so the strict comparison with 24 lets the result reach `bytes` but not exceed it.
// For sale 1234 an item is 75 characters, so the text ends less than 75 short of the target. A
// target smaller than the head and the closing tags gives a document without items, longer than
// asked.
QString padXml(qint64 sale, int number, const QString& key, int bytes) {
    QString xml = QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"><ide><nNF>%2</nNF></ide>")
                      .arg(key)
                      .arg(number);
    const QString det = QStringLiteral("<det nItem=\"1\"><prod><cProd>%1</cProd><xProd>PRODUTO</xProd></prod></det>")
                            .arg(sale);
    while (xml.size() + det.size() + 24 < bytes) xml += det;
    return xml + QStringLiteral("</infNFe></NFe></nfeProc>");
}

}  // namespace

void fillSalesHistory(Database& db, int count, const HistoryShape& shape) {
    // Returns before a transaction is opened or a key is read.
    if (count <= 0) return;
    // The shop's past, written many rows at a time but held to the ledger at
    // every commit like any other road: each sale's rows are those its
    // finish leaves, and its books hold.
    struct Product {
        qint64 indice;
        QString description;
        Currency price;
    };
    // Prices below 1, null ones included, are raised to 1, so no sale gets a zero line or total.
    // An empty product table is replaced by one made-up product, because the item loop takes a
    // remainder by the size of this list.
    std::vector<Product> products;
    {
        QSqlQuery q = db.run(QStringLiteral("select Indice, Descricao, PrecoVendaR from Cad_prod order by Indice"));
        while (q.next())
            products.push_back({q.value(0).toLongLong(), q.value(1).toString(),
                                Currency::fromDouble(std::max(1.0, q.value(2).toDouble()))});
    }
    if (products.empty()) products.push_back({1, QStringLiteral("PRODUTO"), Currency(5)});
    // The payment rows a new sale gets, one a method, each with the
    // method's code (TabFormas.Desconsiderar, copied into ECF), as
    // createPaymentRows writes them.
    struct Method {
        // The code stays a variant, so a null one is copied into the payment row as null and not
        // as empty text.
        QString name, type;
        QVariant code;
    };
    std::vector<Method> methods;
    {
        QSqlQuery q =
            db.run(QStringLiteral("select FormaPGTO, Tipo, Desconsiderar from TabFormas order by FormaPGTO"));
        while (q.next()) methods.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2)});
    }
    if (methods.empty()) methods.push_back({QStringLiteral("DINHEIRO"), QStringLiteral("VISTA"), QStringLiteral("01")});
    // Falls back to the first method in name order when no name begins with DINHEIRO. The list
    // cannot be empty here, so index 0 always exists.
    size_t cash = 0;
    for (size_t i = 0; i < methods.size(); ++i)
        if (methods[i].name.startsWith(QLatin1String("DINHEIRO"), Qt::CaseInsensitive)) {
            cash = i;
            break;
        }
    // Every tenth sale is paid by PIX when the shop takes it (the method of
    // PIX's code, paid at sight): its charge, paid, stays with it, and its
    // receipt and bank credit are of that method.
    std::optional<size_t> pix;
    for (size_t i = 0; i < methods.size() && !pix; ++i)
        if (zv::isPixCode(methods[i].code.toString()) && methods[i].type == QLatin1String("VISTA")) pix = i;

    // Each counter starts one above the highest key in its table. Sale, receipt, bank entry and
    // note advance once a sale, the stock movement once an item.
    qint64 code = nextOf(db, QStringLiteral("select max(Codigo) from Venda"));
    qint64 receipt = nextOf(db, QStringLiteral("select max(Codigo) from ContasReceber"));
    qint64 bank = nextOf(db, QStringLiteral("select max(Codigo) from LancBancario"));
    qint64 move = nextOf(db, QStringLiteral("select max(Codigo) from LancamentosEstoques"));
    // The maximum is taken over the whole table, whatever the series of its notes.
    int number = static_cast<int>(nextOf(db, QStringLiteral("select max(Numero) from NFCEletr")));
    const QDate lastDay = shape.lastDay.isValid() ? shape.lastDay : QDate::currentDate().addDays(-1);
    const int perDay = std::max(1, shape.salesPerDay);
    // Rounds up, so a partly filled day counts: 1200 sales at 500 a day give (1200 + 499) / 500 =
    // 3 days. The newest day is the one that may be short.
    const int days = (count + perDay - 1) / perDay;

    RowWriter venda(db, QStringLiteral("Venda"),
                    {"Codigo", "Data", "HoraEntrada", "PrevisaoSaida", "QuemAtende", "Vendedor", "Filial",
                     "Cliente", "CFOP", "CFOP1", "FinanceiroLiberado", "ComercialLiberado", "Status", "Status2",
                     "Mesa", "TotalGeral", "FormaPGTO", "Transmitido", "NumNFCE", "Estacao", "ChaveNFE",
                     "ProtocoloNFE"});
    RowWriter itens(db, QStringLiteral("VendaDados"),
                    {"CodigoVenda", "CodigoProduto", "Descricao", "Quant", "ValorUnit", "ValorTotal", "Data",
                     "Local", "Operador", "Estoque"});
    RowWriter pagamentos(db, QStringLiteral("pagamentos"), {"NumVenda", "FormaPGTO", "Valor", "Tipo", "ECF", "Data"});
    RowWriter receber(db, QStringLiteral("ContasReceber"),
                      {"Codigo", "CodCli", "Cliente", "NumDocumento", "Descricao", "DataConta", "DataVencimento",
                       "Vencimento", "DataRecebimento", "Valor", "PlanoContas", "Status", "Estilo", "Parcelas",
                       "Portador"});
    RowWriter historico(db, QStringLiteral("HistoricoSistema"), {"Data", "Historico"});
    RowWriter lancamento(db, QStringLiteral("LancBancario"),
                         {"Codigo", "Data", "Competencia", "Banco", "Conta", "Operacao", "Especie", "Valor",
                          "Historico", "SaldoAnterior", "SaldoAtual", "NumVenda"});
    RowWriter estoque(db, QStringLiteral("HistoricoEstoques"),
                      {"Codigo", "Referencia", "Produto", "EstAnterior", "Quant", "Tipo", "Data", "EstAtual"});
    RowWriter movimento(db, QStringLiteral("LancamentosEstoques"),
                        {"Codigo", "Data", "Produto", "Quant", "Tipo", "Estoque", "Referencia", "Usuario",
                         "Justificativa"});
    RowWriter notas(db, QStringLiteral("NFCEletr"),
                    {"Numero", "NF", "Data", "IDEmpresa", "Modelo", "Serie", "Situacao", "Chave", "Protocolo",
                     "Motivo", "XML", "CodigoNumerico", "Estacao"});
    RowWriter senhas(db, QStringLiteral("autosenha"), {"Senha", "Data", "Filial"});
    RowWriter cobrancas(db, QStringLiteral("PixCobrancas"),
                        {"NumVenda", "TxID", "E2E", "Valor", "Status", "PSP", "Criacao", "Atualizacao", "Usuario"});
    // Every flush before a commit goes through this list. A writer for another table must be added
    // here, or its last incomplete batch would never be written.
    RowWriter* all[] = {&venda,      &itens,   &pagamentos, &receber, &historico, &lancamento,
                        &estoque,    &movimento, &notas,    &senhas,  &cobrancas};

    constexpr int kSalesPerTransaction = 2000;
    db.begin();
    for (int i = 0; i < count; ++i) {
        // Day 0 is the oldest. With 3 days, sale 0 falls two days before lastDay and sale 1199 has
        // day 2, which is lastDay itself.
        const int day = i / perDay;
        const int inDay = i % perDay;
        const QDate date = lastDay.addDays(day - days + 1);
        // Spreads the day's sales evenly over 14 hours from 08:00: sale 250 of 500 is 25200
        // seconds in, at 15:00. The multiplication is done in 64 bits because 50400 * inDay
        // outgrows an int once inDay passes 42608.
        const QDateTime when(date, QTime(8, 0).addSecs(static_cast<int>(14LL * 3600 * inDay / perDay)));
        const QString text = QString::number(code);
        Currency total;
        const int n = std::max(1, shape.itemsPerSale);
        // Each item starts one product further on and wraps at the end of the list, with
        // quantities cycling through 1, 2 and 3. For i = 4 and k = 1 that is product 5 and
        // quantity 1 + 5 % 3 = 3. Every stock history row starts from 100, so a quantity of 3
        // leaves 97, and the rows of one product do not chain.
        for (int k = 0; k < n; ++k) {
            const Product& p = products[static_cast<size_t>(i + k) % products.size()];
            const Currency quant(1 + (i + k) % 3);
            const Currency line = p.price * quant;
            total += line;
            itens.add({code, QString::number(p.indice), p.description, money(quant), money(p.price), money(line),
                       when, QStringLiteral("P1"), shape.user, QStringLiteral("*")});
            // The stock's history and movement as the finish's stock-out
            // writes them (stock/stock.cpp).
            estoque.add({p.indice, p.indice, p.description, 100.0, quant.toDouble(), QStringLiteral("Saida"), when,
                         100.0 - quant.toDouble()});
            movimento.add({move++, when, p.description, quant.toDouble(), QStringLiteral("Saida"),
                           QStringLiteral("QuantFilial01"), QString::number(p.indice), shape.user,
                           QStringLiteral("VENDA EFETUADA NÚMERO: \"%1\"").arg(code)});
        }
        // Picks i = 9, 19, 29 and so on. This one index decides the method named in the sale, the
        // payment row that carries the total, the receipt and the bank entry, so they agree with
        // each other.
        const size_t paidBy = pix && i % 10 == 9 ? *pix : cash;
        // The number padded to 36 digits ends the key, so keys differ as long as numbers do. The
        // same key goes into the sale, its note and the note's XML.
        const QString key = QStringLiteral("41%1%2").arg(date.toString(QStringLiteral("yyMM"))).arg(number, 36, 10,
                                                                                                     QLatin1Char('0'));
        venda.add({code, when, when.time().toString(QStringLiteral("hh:mm:ss")),
                   when.time().addSecs(2400).toString(QStringLiteral("hh:mm:ss")), shape.user, shape.user,
                   QStringLiteral("MATRIZ"), QStringLiteral("CONSUMIDOR"), QStringLiteral("5102"),
                   QStringLiteral("Venda de Mercadorias - DE"), QStringLiteral("Sim"), QStringLiteral("Sim"),
                   QStringLiteral("NFCE ENVIADA"), QStringLiteral("Gerado"), QString(), money(total),
                   methods[paidBy].name, QStringLiteral("Não"), number, shape.station, key,
                   QStringLiteral("141%1").arg(number, 12, 10, QLatin1Char('0'))});
        // Every method gets a row, and the ones not used hold zero, so the rows of a sale add up
        // to its total.
        for (size_t m = 0; m < methods.size(); ++m)
            pagamentos.add({code, methods[m].name, money(m == paidBy ? total : Currency()), methods[m].type,
                            methods[m].code, QDateTime(date, QTime(0, 0))});
        // The call number its first item took: the day's numbers from 1.
        senhas.add({inDay + 1, QDateTime(date, QTime(0, 0)), shape.user});
        // paidBy differs from cash only when the PIX method was picked, so this stands for "paid
        // by PIX". Both identifiers are derived from the sale's code, which keeps them unique: 2 +
        // 30 and 1 + 31 characters.
        if (paidBy != cash)
            cobrancas.add({code, QStringLiteral("ZV%1").arg(code, 30, 10, QLatin1Char('0')),
                           QStringLiteral("E%1").arg(code, 31, 10, QLatin1Char('0')), money(total),
                           QStringLiteral("CONCLUIDA"), 1, when, when, shape.user});
        // All four dates are the day of the sale, so the receipt is entered, due and settled at
        // once. The sale is tied to it by its code as text, in the document number and the
        // description.
        receber.add({receipt++, QVariant(), QStringLiteral("CONSUMIDOR"), text,
                     QStringLiteral("REF. VENDA ") + text + QStringLiteral(" Forma pgto.: ") + methods[paidBy].name,
                     date, date, date, date, total.toDouble(), QStringLiteral("RECEBIMENTO DE CONTAS"),
                     QStringLiteral("Recebida em: ") + date.toString(QStringLiteral("dd/MM/yyyy")),
                     QStringLiteral("UN"), QStringLiteral("0"), methods[paidBy].name});
        // The two-argument form of arg fills both places in one pass, so a percent sign in the
        // user's name cannot be taken for a placeholder.
        historico.add({when, QStringLiteral("O USUÁRIO: %1 INSERIU A CONTA A RECEBER PARA O CLIENTE: CONSUMIDOR sobre "
                                            "a venda: %2")
                                 .arg(shape.user, text)});
        historico.add({when, QStringLiteral("O USUÁRIO: %1 INSERIU A VENDA Nº: %2 PARA O CLIENTE: CONSUMIDOR")
                                 .arg(shape.user, text)});
        // Each entry goes from a balance of 0 to the sale's own total, so the balances do not run
        // on from one entry to the next.
        lancamento.add({bank++, date, date, QStringLiteral("CAIXA"), QStringLiteral("1"), QStringLiteral("Crédito"),
                        methods[paidBy].name, total.toDouble(), QStringLiteral("VENDA NÚM.: ") + text +
                        QStringLiteral(" - CONSUMIDOR"), 0.0, total.toDouble(), text.toLongLong()});
        // Key and protocol are built exactly as for the sale's row above, so the two can be
        // matched. The numeric code keeps the last eight digits: 123456789 becomes 23456789.
        notas.add({number, text, date.toString(QStringLiteral("dd/MM/yyyy")), shape.idEmpresa, 65, shape.serie,
                   QStringLiteral("AUTORIZADA"), key, QStringLiteral("141%1").arg(number, 12, 10, QLatin1Char('0')),
                   QStringLiteral("Autorizado o uso da NF-e"), padXml(code, number, key, shape.xmlBytes),
                   QStringLiteral("%1").arg(number % 100000000, 8, 10, QLatin1Char('0')), shape.station});
        // Advanced only here, after every row of the sale has used the same code and number.
        ++code;
        ++number;
        // Flushing first puts the waiting rows of these 2000 sales into the transaction that holds
        // the rest of them. Without it the commit would close on sales lacking some of their rows.
        if ((i + 1) % kSalesPerTransaction == 0) {
            for (RowWriter* w : all) w->flush();
            db.commit();
            db.begin();
        }
    }
    // Writes the sales since the last full 2000. When count is a multiple of 2000 the writers are
    // empty, and the commit closes a transaction without rows.
    for (RowWriter* w : all) w->flush();
    db.commit();
    // The sales' keys were given here: the next sale the database numbers
    // comes after them.
    if (db.engine() == zv::Engine::PostgreSQL)
        db.scalar(QStringLiteral("select setval(pg_get_serial_sequence('venda', 'codigo'), (select max(Codigo) "
                                 "from Venda))"));
}

// Writes all customers in one transaction. Their codes continue after the highest in the table,
// while names and phones depend on the loop index, so a second fill repeats them under new codes.
void fillCustomers(Database& db, int count) {
    static const char* first[] = {"MARIA", "JOSÉ", "ANA", "JOÃO", "ANTÔNIO", "FRANCISCA", "CARLOS", "PAULO",
                                  "LUCAS", "JULIANA", "MÁRCIA", "PEDRO", "ADRIANA", "RAFAEL", "LUÍS", "SANDRA"};
    static const char* last[] = {"DA SILVA", "DOS SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA",
                                 "ALVES", "PEREIRA", "LIMA", "GOMES", "COSTA", "RIBEIRO", "MARTINS", "CARVALHO"};
    qint64 codigo = nextOf(db, QStringLiteral("select max(Codigo) from Cli_fornec"));
    RowWriter clientes(db, QStringLiteral("Cli_fornec"),
                       {"Codigo", "Nome", "RazaoSocial", "Fone1", "Celular", "Endereco", "Numero", "Bairro",
                        "Cidade", "UF", "Pessoa", "Status", "Credito"});
    db.begin();
    for (int i = 0; i < count; ++i) {
        // The surname moves on after each run of 16 first names, which gives 224 pairs before they
        // repeat; the index at the end keeps names distinct within a fill. Customer 17 is "JOSÉ
        // DOS SANTOS 17". The divisors 16 and 14 are the lengths of the two arrays and must change
        // with them.
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromUtf8(first[i % 16]), QString::fromUtf8(last[(i / 16) % 14]))
                                 .arg(i);
        // Numbers are padded to a fixed width: customer 123 gets "(44) 30000123", and a mobile
        // number made from 123 * 7919 = 974037, "(44) 900974037".
        clientes.add({codigo++, name, name, QStringLiteral("(44) 3%1").arg(i % 10000000, 7, 10, QLatin1Char('0')),
                      QStringLiteral("(44) 9%1").arg((i * 7919) % 100000000, 8, 10, QLatin1Char('0')),
                      QStringLiteral("RUA DAS FLORES"), QString::number(i % 2000), QStringLiteral("CENTRO"),
                      QStringLiteral("MARINGÁ"), QStringLiteral("PR"), QStringLiteral("Física"),
                      QStringLiteral("Ativo"), 500.0});
    }
    // The writer's last incomplete batch must go in before the commit, as in the sales fill.
    clientes.flush();
    db.commit();
}

// Skips SQL Server, which has no ANALYZE statement.
void analyze(Database& db) {
    if (db.engine() != zv::Engine::SqlServer) db.execute(QStringLiteral("ANALYZE"));
}

}  // namespace zvtest

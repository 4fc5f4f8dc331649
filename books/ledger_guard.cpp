// The ledger as the data layer's guard: the watch list (one declaration,
// from which every engine's collectors are made) and the check of what a
// transaction touched, before its commit.
#include <QSqlQuery>

#include <map>
#include <set>

#include "books/sale_ledger.h"
#include "books/sale_state.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/schema.h"
#include "platform/db/write_guard.h"

namespace zv {

namespace {

// What a written row names (the kinds of the watched columns).
enum Kind : int {
    SaleRow = 1,
    SaleItems = 2,
    SaleLines = 3,
    BankEntry = 4,
    RegisterUser = 5,
    SaleAdvance = 6,
    SaleReceivable = 7,
    SaleBank = 8,
    SaleCard = 9,
    SalePix = 10,
    Card = 11,
    SaleUser = 12,
    SaleStatus = 13,
    ClosingLine = 14,
    RegisterClose = 15,
};

// The collectors made from the watch list: raised whenever the list
// changes, so that each database makes them again once (a station of an
// older program leaves newer ones as they are).
constexpr int kCollectorsVersion = 5;
const char* const kCollectorsModule = "Coletores da guarda do dinheiro";

// The sales read and checked at a time.
constexpr std::size_t kSalesAtATime = 2000;

const QString kSold = QStringLiteral("VENDA NÚM.: ");
const QString kReversed = QStringLiteral("ESTORNO VENDA NÚM.: ");

// The sale a bank entry's text names, 0 when none.
qint64 saleOfBankText(const QString& text) {
    for (const QString& p : {kSold, kReversed}) {
        if (!text.startsWith(p)) continue;
        qsizetype i = p.size(), j = i;
        while (j < text.size() && text.at(j).isDigit()) ++j;
        return text.mid(i, j - i).toLongLong();
    }
    return 0;
}

[[noreturn]] void refuse(const QString& message, const QString& detail) {
    throw DbError(DbError::Kind::Refused, message, detail);
}

// A bank entry written: its amount, and the sale its text names, which it
// carries (0: none).
qint64 checkBankEntry(Database& db, const QString& key) {
    QSqlQuery q = db.run(QStringLiteral("select Valor, Historico, NumVenda from LancBancario where Codigo = :PAR1"),
                         {{"PAR1", key.toLongLong()}});
    if (!q.next()) return 0;
    const QString text = q.value(1).toString();
    if (const MoneyCheck c =
            checkStoredAmount(Dialect::readDecimal(q.value(0)).amount, QStringLiteral("O lançamento bancário \"%1\"").arg(text));
        !c)
        refuse(QStringLiteral("O lançamento bancário não foi gravado: %1 Nada foi gravado.").arg(c.refusal), text);
    const qint64 named = saleOfBankText(text);
    if (named != q.value(2).toLongLong())
        refuse(QStringLiteral("O lançamento bancário \"%1\" não foi gravado: ele nomeia a venda %2 e foi gravado na "
                              "venda %3. Nada foi gravado.")
                   .arg(text)
                   .arg(named)
                   .arg(q.value(2).toLongLong()),
               text);
    return named;
}

unsigned partOf(int kind) {
    switch (kind) {
        case SaleLines:
            return PartLines;
        case SaleAdvance:
            return PartAdvances;
        case SaleReceivable:
            return PartReceivables;
        case SaleBank:
            return PartBank;
        case SaleCard:
            return PartCard;
        case SalePix:
            return PartPix;
        default:
            return 0;
    }
}

// The cash of the drawer moves with the sale: cancelled or gone, or its
// lines written while its money counts.
bool movesTheDrawer(const SaleBook& b, unsigned written) {
    const SaleState s = b.state();
    return s == SaleState::Cancelled || s == SaleState::Missing || (countsMoney(s) && (written & PartLines));
}

class SaleLedgerGuard : public WriteGuard {
public:
    const std::vector<WatchedColumn>& watched() const override { return saleLedgerColumns(); }

    void check(Database& db, const std::vector<Touched>& touched) override {
        // A database without the shop's tables (another program's) keeps
        // nothing of this ledger.
        if (!db.tableExists(QStringLiteral("pagamentos"))) return;
        std::map<qint64, unsigned> sales;  // code -> SalePart bits written
        std::set<QString> users, saleUsers, closes;
        // A sale's row written as or from a state whose cash its user's
        // drawer counts (its word, before and after): the drawer moves
        // with its state, its user or its moment.
        bool countedRowWritten = false;
        std::vector<qint64> cards, closingLines;
        for (const Touched& t : touched) {
            bool number = false;
            const qint64 code = t.key.trimmed().toLongLong(&number);
            switch (t.kind) {
                case SaleRow:
                case SaleItems:
                case SaleLines:
                case SaleAdvance:
                case SaleReceivable:
                case SaleBank:
                case SaleCard:
                case SalePix:
                    if (number && code > 0) sales[code] |= partOf(t.kind);
                    break;
                case BankEntry:
                    if (const qint64 sale = checkBankEntry(db, t.key); sale > 0) sales[sale] |= PartBank;
                    break;
                case RegisterUser:
                    users.insert(t.key);
                    break;
                case RegisterClose:
                    closes.insert(t.key);
                    break;
                case SaleUser:
                    saleUsers.insert(t.key);
                    break;
                case SaleStatus:
                    if (moneyStatuses().contains(t.key.trimmed())) countedRowWritten = true;
                    break;
                case Card:
                    if (number) cards.push_back(code);
                    break;
                case ClosingLine:
                    if (number) closingLines.push_back(code);
                    break;
                default:
                    break;
            }
        }
        // The drawers the sales' cash moved, at the sales' moments.
        std::map<QString, std::vector<QDateTime>> drawers;
        for (const QString& u : users) drawers[u];
        if (countedRowWritten)
            for (const QString& u : saleUsers) drawers[u];
        std::vector<SaleScope> scope;
        for (const auto& [code, written] : sales) scope.push_back({code, written});
        for (std::size_t start = 0; start < scope.size(); start += kSalesAtATime) {
            const std::vector<SaleScope> part(scope.begin() + static_cast<std::ptrdiff_t>(start),
                                              scope.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(scope.size(), start + kSalesAtATime)));
            for (const SaleBook& book : readSaleBooks(db, part)) {
                if (const MoneyCheck c = checkSaleBook(book); !c)
                    refuse(QStringLiteral("A venda %1 não foi gravada: %2 Nada foi gravado.").arg(book.code).arg(c.refusal),
                           QStringLiteral("venda %1").arg(book.code));
                if (!countedRowWritten && !movesTheDrawer(book, sales[book.code])) continue;
                if (book.exists)
                    drawers[book.user].push_back(book.date);
                else
                    for (const QString& u : saleUsers) drawers[u];
            }
        }
        for (const auto& [user, moments] : drawers)
            for (const RegisterBook& r : readRegisterBooks(db, user, moments))
                if (const MoneyCheck c = checkRegisterBook(r); !c)
                    refuse(QStringLiteral("O movimento do caixa de %1 não foi gravado: %2 Nada foi gravado.")
                               .arg(user, c.refusal),
                           QStringLiteral("caixa de %1").arg(user));
        // A close whose drawer was not checked whole above: for what the
        // close itself changes.
        for (const QString& user : closes) {
            if (drawers.count(user)) continue;
            const std::optional<RegisterBook> open = readRegisterAsOpen(db, user);
            if (!open) continue;
            if (const MoneyCheck c = checkRegisterClose(readRegisterBooks(db, user), *open); !c)
                refuse(QStringLiteral("O fechamento do caixa de %1 não foi gravado: %2 Nada foi gravado.").arg(user, c.refusal),
                       QStringLiteral("caixa de %1").arg(user));
        }
        for (const ClosingLineBook& line : readClosingLines(db, closingLines))
            if (const MoneyCheck c = checkClosingLine(line); !c)
                refuse(QStringLiteral("O fechamento do caixa de %1 não foi gravado: %2 Nada foi gravado.")
                           .arg(line.user.trimmed(), c.refusal),
                       QStringLiteral("fechamento %1").arg(line.id));
        for (const CardBook& card : readCardBooks(db, cards))
            if (const MoneyCheck c = checkCardBook(card); !c)
                refuse(QStringLiteral("O cartão pré-pago %1 não foi gravado: %2 Nada foi gravado.").arg(card.number, c.refusal),
                       QStringLiteral("cartão %1").arg(card.id));
    }
};

}  // namespace

const std::vector<WatchedColumn>& saleLedgerColumns() {
    // A sale's row counts for its money and its drawer: a note, a customer,
    // a place written on it move none.
    static const QStringList saleChanges{
        QStringLiteral("Codigo"),       QStringLiteral("Status"),        QStringLiteral("Transmitido"),
        QStringLiteral("TotalGeral"),   QStringLiteral("DescontoReal"),  QStringLiteral("DescontoCento"),
        QStringLiteral("Valor12"),      QStringLiteral("CFOP"),          QStringLiteral("QuemAtende"),
        QStringLiteral("Data")};
    static const std::vector<WatchedColumn> columns{
        {QStringLiteral("Venda"), QStringLiteral("Codigo"), SaleRow, saleChanges},
        {QStringLiteral("Venda"), QStringLiteral("QuemAtende"), SaleUser, saleChanges, QStringLiteral("Codigo")},
        {QStringLiteral("Venda"), QStringLiteral("Status"), SaleStatus, saleChanges, QStringLiteral("Codigo")},
        // An item counts for its sale, its quantity, price and total, and
        // whether it is shown (hidden add-on rows); its fiscal fields, its
        // printing and stock marks move no money.
        {QStringLiteral("VendaDados"),
         QStringLiteral("CodigoVenda"),
         SaleItems,
         {QStringLiteral("CodigoVenda"), QStringLiteral("Quant"), QStringLiteral("ValorUnit"),
          QStringLiteral("ValorTotal"), QStringLiteral("ClassFiscal")},
         QStringLiteral("CodigoItem")},
        {QStringLiteral("pagamentos"), QStringLiteral("NumVenda"), SaleLines},
        {QStringLiteral("PagamentoAntecipado"), QStringLiteral("VendaPagamento"), SaleAdvance},
        {QStringLiteral("PagamentoAntecipado"), QStringLiteral("VendaComanda"), SaleAdvance},
        // Receipts and instalments.
        {QStringLiteral("ContasReceber"), QStringLiteral("NumDocumento"), SaleReceivable},
        {QStringLiteral("LancBancario"), QStringLiteral("NumVenda"), SaleBank},
        {QStringLiteral("LancBancario"), QStringLiteral("Codigo"), BankEntry},
        {QStringLiteral("PixCobrancas"), QStringLiteral("NumVenda"), SalePix},
        {QStringLiteral("CartoesPDV"), QStringLiteral("ID"), Card},
        {QStringLiteral("LancamentosCreditos"), QStringLiteral("NumVenda"), SaleCard},
        {QStringLiteral("LancamentosCreditos"), QStringLiteral("IDCartao"), Card},
        // A register's opening and its withdrawals (and its closing lines),
        // whatever the case of their word, for what moves its drawer: its
        // user, its moment and its float, and the withdrawals; the counted
        // amounts and differences of a closing move none; its close (or
        // reopening) moves it by the period it ends, checked for what it
        // changes (the next day's float it writes goes to SaldoFinal).
        {QStringLiteral("AberturaCaixa"),
         QStringLiteral("Usuario"),
         RegisterUser,
         {QStringLiteral("Usuario"), QStringLiteral("Data"), QStringLiteral("Valor")},
         QStringLiteral("ID")},
        {QStringLiteral("AberturaCaixa"),
         QStringLiteral("Usuario"),
         RegisterClose,
         {QStringLiteral("Status"), QStringLiteral("DataFechamento")},
         QStringLiteral("ID")},
        {QStringLiteral("FechamentoCaixa"),
         QStringLiteral("Operador"),
         RegisterUser,
         {QStringLiteral("Operador"), QStringLiteral("Tipo"), QStringLiteral("Sistema"), QStringLiteral("Data")},
         QStringLiteral("ID")},
        // Every amount of those rows is money as stored, of its sign (a
        // withdrawal's by its word): noted on their own writes, which move
        // no drawer.
        {QStringLiteral("FechamentoCaixa"),
         QStringLiteral("ID"),
         ClosingLine,
         {QStringLiteral("Tipo"), QStringLiteral("Sistema"), QStringLiteral("Digitado"), QStringLiteral("Diferenca"),
          QStringLiteral("TotalSistema"), QStringLiteral("TotalDigitado"), QStringLiteral("TotalDiferenca")}},
    };
    return columns;
}

void ensureSaleLedgerCollectors(Database& db) {
    static const std::vector<SchemaStep> steps{
        {kCollectorsVersion, QStringLiteral("Coletores da guarda do dinheiro"), {},
         [](Database& d) { installWriteCollectors(d, saleLedgerColumns()); }},
    };
    migrate(db, QString::fromLatin1(kCollectorsModule), steps);
}

void installSaleLedger() { setWriteGuard(std::make_shared<SaleLedgerGuard>()); }

}  // namespace zv

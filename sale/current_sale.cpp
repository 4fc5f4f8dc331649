#include "sale/current_sale.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "app/login.h"
#include "books/sale_ledger.h"
#include "books/tab_money_rules.h"
#include "payment/finish_sale.h"
#include "pix/screens/pix_charges.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "sale/call_numbers.h"
#include "sale/consumer_customer.h"
#include "sale/interrupted_sales.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"

namespace zv {

namespace {

const QString kZero = QStringLiteral("0,00");

// A sum read from the database; one beyond the money range is refused.
Currency decimalOf(const QVariant& raw) {
    return Dialect::readDecimal(raw).orRefuse(QStringLiteral("A soma dos itens da venda"), raw);
}

}  // namespace

void postNewSale(Dataset& venda) {
    Database& db = *DM1->Database;
    try {
        Transaction tx(db);
        venda.post();
        createPaymentRows(db, venda["Codigo"].asInt64());
        tx.commit();
    } catch (...) {
        // The row the dataset holds may be one the database took back. A
        // connection found lost is not opened again before the operator is
        // told.
        try {
            if (venda.isEditing()) venda.cancel();
            if (connectionUp(db)) venda.requery();
        } catch (const DbError&) {
        }
        throw;
    }
}

void setNewSaleDefaults(Dataset& venda, const SaleScreenState& state, const QDateTime& now, bool withStatus) {
    const LoginState& login = loginState();
    const QString time = QStringLiteral("hh:mm:ss");
    venda["QuemAtende"].setString(login.user);
    venda["Data"].setDateTime(now);
    venda["HoraEntrada"].setString(now.toString(time));
    venda["FinanceiroLiberado"].setString(QStringLiteral("Sim"));
    venda["ComercialLiberado"].setString(QStringLiteral("Sim"));
    venda["CFOP"].setString(QStringLiteral("5102"));
    venda["CFOP1"].setString(QStringLiteral("Venda"));
    venda["PrevisaoSaida"].setString(now.addSecs(40 * 60).toString(time));
    venda["Cliente"].setString(state.defaultCustomer.trimmed());
    venda["Vendedor"].setString(login.seller);
    venda["Filial"].setString(login.branch);
    if (withStatus) venda["Status"].setString(QStringLiteral("Efetuada"));
    if (venda.hasField(QStringLiteral("Estacao"))) venda["Estacao"].setString(stationId());
}

qint64 createOpeningSale(const SaleScreenState& state) {
    Dataset& venda = DM1->Venda;
    if (!venda.isOpen()) venda.open();
    if (venda.state() == Dataset::State::Insert) venda.cancel();
    venda.append();
    setNewSaleDefaults(venda, state, zv::currentDateTime(), false);
    venda["TotalGeral"].setCurrency(Currency(0));
    venda["formapgto"].setString(QStringLiteral("MULTIPLO"));
    postNewSale(venda);
    const qint64 code = venda["Codigo"].asInt64();
    // The empty sale the login made gives way to this one.
    try {
        dropEmptyCounterSales(*DM1->Database, code);
    } catch (const DbError&) {
    }
    return code;
}

bool openedHere(Dataset& venda) {
    if (!venda.isOpen() || venda.isEmpty() || !venda.hasField(QStringLiteral("Estacao"))) return false;
    const QString status = venda["Status"].asString();
    if (!status.isEmpty() && status != QLatin1String("Efetuada")) return false;
    return venda["Estacao"].asString() == stationId();
}

CurrentSale::CurrentSale(SaleScreenState& state, CallNumbers& numbers, std::shared_ptr<Database> sums)
    : state_(state), numbers_(numbers), sums_(std::move(sums)) {
    // One current sale per run of the program: what it knows of the sales
    // it worked on starts with it.
    forgetSalesHadHere();
}

bool CurrentSale::hasCurrentSale() const {
    if (!DM1 || !DM1->Venda.isOpen()) return false;
    return !DM1->Venda.isEmpty() || DM1->Venda.state() == Dataset::State::Insert;
}

QString CurrentSale::currentCode() const {
    if (!hasCurrentSale()) return QString();
    return DM1->Venda["Codigo"].asString();
}

bool CurrentSale::newSale(bool offerInterrupted) {
    if (!DM1) return false;
    Dataset& venda = DM1->Venda;
    // The login can be asked for twice: when the sale is about to be made
    // nobody may be logged in after all.
    for (int round = 0; round < 2; ++round) {
        if (!loginState().loggedIn()) {
            requireLogin();
            // A login starts its own new sale: a second one would only ask
            // to replace it. Without one, nothing is replaced.
            return loginState().loggedIn() && hasCurrentSale();
        }
        if (programEnding() || !requireOpenRegister()) return false;
        openConsumerCustomers(DM1->CadCliFornec, QStringLiteral("%CONSUMIDOR%"));

        const QString code = currentCode();
        if (Currency::parseAny(state_.resto.toStdString()).value_or(Currency()) != Currency()) {
            dialogs::error(QStringLiteral(
                "Você não pode iniciar uma venda em cima de uma comanda com recebimento parcial"));
            actionLog().write(
                QStringLiteral(" tentou abrir uma nova venda em cima de uma comanda com pagamento parcial. "
                               "Comanda: ") +
                code);
            return false;
        }

        // At login: the sales this station left unfinished come first.
        if (offerInterrupted && round == 0 && this->offerInterrupted(0)) return true;

        // The current sale, as the database holds it now.
        bool current = false;
        if (!code.isEmpty()) {
            venda.open(QStringLiteral("select * from venda where codigo = :PAR1"),
                       {{"PAR1", code.toLongLong()}});
            current = !venda.isEmpty();
        }
        if (current) {
            // Asked only when items would be thrown away: a finished sale, a
            // table or an empty sale gives way to the new one at once.
            // A payment line typed on it counts as much as an item.
            const bool losesItems =
                openedHere(venda) &&
                (DM1->Database
                         ->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                                  {{"PAR1", code.toLongLong()}})
                         .toLongLong() > 0 ||
                 DM1->Database
                         ->scalar(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and "
                                                 "Valor <> 0"),
                                  {{"PAR1", code.toLongLong()}})
                         .toLongLong() > 0);
            if (losesItems && !dialogs::confirm(QStringLiteral("Você deseja mesmo iniciar uma nova venda?")))
                return false;
            // A sale whose PIX charge may be paid is not thrown away.
            const QString status = venda["Status"].asString();
            if ((status.isEmpty() || status == QLatin1String("Efetuada")) &&
                pix::PixChargeStore(*DM1->Database).pendingOfSale(code.toLongLong())) {
                dialogs::warning(
                    QStringLiteral("Esta venda tem uma cobrança PIX em aberto ou paga: finalize-a, ou "
                                   "cancele a cobrança pelo PIX, antes de iniciar outra venda."));
                return false;
            }
            discardUnfinished();
        }
        // The station's other sales still open with items or payments are
        // never left behind unseen: offered back before a new one starts.
        if (!offerInterrupted && this->offerInterrupted(code.toLongLong())) return true;
        if (startFresh()) return true;
    }
    return false;
}

namespace {

// What keeps a sale from being thrown away, read under its lock: a status
// other than an unfinished counter sale's, a record of its finish, an NFC-e
// number, a receipt, a bank entry or stock taken. Empty when nothing does.
QString keptBecause(Database& db, qint64 code) {
    const QString text = QString::number(code);
    const std::optional<QString> status = lockSale(db, code);
    if (!status) return {};
    if (!status->isEmpty() && *status != QLatin1String("Efetuada"))
        return QStringLiteral("ela está na situação \"%1\"").arg(*status);
    QSqlQuery row =
        db.run(QStringLiteral("select Transmitido, NumNFCE, Data from Venda where Codigo = :PAR1"),
               {{"PAR1", code}});
    QDateTime since(QDate(1900, 1, 1), QTime(0, 0));
    if (row.next()) {
        const QDateTime opened = Dialect::normalize(row.value(2), FieldKind::DateTime).toDateTime();
        if (opened.isValid()) since = QDateTime(opened.date(), QTime(0, 0));
        if (!row.value(0).toString().trimmed().isEmpty()) return QStringLiteral("ela já foi finalizada");
        if (row.value(1).toLongLong() > 0)
            return QStringLiteral("ela tem a NFC-e nº %1").arg(row.value(1).toLongLong());
    }
    row.finish();
    if (db.scalar(
              QStringLiteral(
                  "select count(*) from ContasReceber where NumDocumento = :PAR1 and PlanoContas = :PAR2"),
              {{"PAR1", text}, {"PAR2", QStringLiteral("RECEBIMENTO DE CONTAS")}})
            .toLongLong() > 0)
        return QStringLiteral("ela tem recebimentos");
    // A sale's bank entries are written by its finish, on or after the day
    // the sale was opened: the date index finds them.
    if (db.scalar(QStringLiteral(
                      "select count(*) from LancBancario where Data >= :PAR2 and Historico like :PAR1"),
                  {{"PAR1", QStringLiteral("VENDA NÚM.: ") + text + QStringLiteral(" -%")}, {"PAR2", since}})
            .toLongLong() > 0)
        return QStringLiteral("ela tem lançamentos bancários");
    if (db.scalar(
              QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and Estoque = :PAR2"),
              {{"PAR1", code}, {"PAR2", QStringLiteral("*")}})
            .toLongLong() > 0)
        return QStringLiteral("o estoque dos seus itens já foi baixado");
    return {};
}

// Deletes the sale `code` with its items, its open instalments and, when
// `withPayments`, its payment rows, in one transaction; then the
// action-log sentences of a discarded sale. A sale that something keeps
// (keptBecause) is left whole, the operator is told why, and false comes back.
bool deleteOpenSale(Database& db, qint64 code, Currency total, bool withPayments) {
    const QString text = QString::number(code);
    {
        Transaction tx(db);
        const QString kept = keptBecause(db, code);
        if (!kept.isEmpty()) {
            tx.rollback();
            dialogs::warning(QStringLiteral("A venda %1 não foi excluída: %2.").arg(code).arg(kept));
            return false;
        }
        const Params byCode{{"PAR1", code}};
        db.execute(QStringLiteral("delete from VendaDados where codigovenda = :PAR1"), byCode);
        if (withPayments) db.execute(QStringLiteral("delete from pagamentos where numvenda = :PAR1"), byCode);
        // Instalments of a credit line still open go with the sale.
        db.execute(
            QStringLiteral("delete from ContasReceber where NumDocumento = :PAR1 and PlanoContas = :PAR2 "
                           "and Status = :PAR3"),
            {{"PAR1", text}, {"PAR2", QStringLiteral("Venda: ") + text}, {"PAR3", QStringLiteral("Aberta")}});
        if (db.execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), byCode) == 0)
            throw DbError(
                DbError::Kind::RowNotFound,
                QStringLiteral("A venda %1 não existe mais: outra estação pode tê-la excluído.").arg(code));
        tx.commit();
    }
    try {
        actionLog().write(QStringLiteral(" excluiu a comanda: ") + text +
                          QStringLiteral(" Valor da comanda: ") + QString::fromStdString(total.formatBR(2)));
        actionLog().write(QStringLiteral(" inseriu a comanda imediatamente após a comanda: ") + text);
    } catch (const DbError&) {
        // The action log is a record of its own: a failure there does not
        // undo the new sale.
    }
    return true;
}

}  // namespace

void CurrentSale::discardUnfinished() {
    Dataset& venda = DM1->Venda;
    // Tables, tabs, finished sales and another station's open sale stay.
    if (!openedHere(venda)) return;
    const qint64 code = venda["Codigo"].asInt64();
    const Currency total = venda["TotalGeral"].asCurrency();
    // Its payment rows stay.
    deleteOpenSale(*DM1->Database, code, total, false);
    venda.requery();
}

bool CurrentSale::offerInterrupted(qint64 except) {
    Database& db = *DM1->Database;
    std::vector<InterruptedSale> sales = interruptedSales(db);
    std::erase_if(sales, [except](const InterruptedSale& sale) { return sale.code == except; });
    if (sales.empty()) return false;
    const QStringList choices = interruptedChoices(sales);
    const DialogAnswer a =
        dialogs::choose(QStringLiteral("Vendas não finalizadas"), interruptedPrompt(sales), choices, choices.front());
    if (!a.accepted()) return false;  // they stay, for the next time
    for (const InterruptedSale& sale : sales) {
        if (a.text != continueChoice(sale.code)) continue;
        Dataset& venda = DM1->Venda;
        if (venda.isEditing()) venda.cancel();
        venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", sale.code}});
        if (venda.isEmpty()) return false;  // gone meanwhile
        calculate();
        return true;
    }
    if (a.text == deleteAllChoice() || (sales.size() == 1 && a.text == deleteOneChoice(sales.front().code)))
        for (const InterruptedSale& sale : sales) deleteOpenSale(db, sale.code, sale.total, true);
    return false;
}

bool CurrentSale::bringBack(qint64 code) {
    if (!DM1 || code <= 0) return false;
    Dataset& venda = DM1->Venda;
    Dataset other(DM1->Database.get(), QStringLiteral("select * from venda where codigo = :PAR1"));
    other.open(other.sql(), {{"PAR1", code}});
    if (!openedHere(other)) return false;
    if (venda.isEditing()) venda.cancel();
    venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
    if (venda.isEmpty()) return false;
    calculate();
    return true;
}

void CurrentSale::openTodaysSales() {
    const QDateTime today(zv::currentDate(), QTime(0, 0));
    Dataset& venda = DM1->Venda;
    if (venda.isEditing()) venda.cancel();
    venda.open(QStringLiteral("Select * from Venda where data >=:PAR1 and data <:PAR2 and Estacao = :PAR3 "
                              "order by Data, Codigo"),
               {{"PAR1", today}, {"PAR2", today.addDays(1)}, {"PAR3", stationId()}});
    venda.last();
}

void dropEmptyCounterSales(Database& db, qint64 keep) {
    const QString empty =
        QLatin1String(kOpenCounterSale) +
        QStringLiteral(
            " and (v.Transmitido is null or v.Transmitido = '') and (v.NumNFCE is null or v.NumNFCE = 0) and "
            "not exists (select 1 from VendaDados d where d.CodigoVenda = v.Codigo) and "
            "not exists (select 1 from pagamentos p where p.NumVenda = v.Codigo and p.Valor <> 0) and "
            "not exists (select 1 from PixCobrancas x where x.NumVenda = v.Codigo)");
    std::vector<qint64> codes;
    {
        QSqlQuery q =
            db.run(QStringLiteral("select v.Codigo from Venda v where v.Estacao = :ST and v.Codigo <> :K "
                                  "and %1 order by v.Codigo")
                       .arg(empty),
                   {{"ST", stationId()}, {"K", keep}});
        while (q.next()) codes.push_back(q.value(0).toLongLong());
    }
    for (qint64 code : codes) {
        runTransaction(db, [&] {
            if (!lockSale(db, code)) return;
            if (db.scalar(
                      QStringLiteral("select count(*) from Venda v where v.Codigo = :C and %1").arg(empty),
                      {{"C", code}})
                    .toLongLong() == 0)
                return;
            db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), {{"PAR1", code}});
            db.execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), {{"PAR1", code}});
        });
    }
}

bool CurrentSale::currentTakesItems() const {
    if (!hasCurrentSale()) return false;
    Dataset& venda = DM1->Venda;
    return venda["Transmitido"].asString().trimmed().isEmpty() && !isFinishedSale(venda["Status"].asString());
}

void CurrentSale::letGo() {
    for (Dataset* d : {&DM1->Venda, &DM1->VendaDados, &DM1->TabPagamentos}) {
        if (d->isEditing()) d->cancel();
        d->close();
    }
}

bool CurrentSale::startFresh(FreshSale kind) {
    if (!DM1) return false;
    Dataset& venda = DM1->Venda;
    const bool afterFinish = kind == FreshSale::AfterFinish;
    if (venda.state() == Dataset::State::Insert) venda.cancel();
    // The sale current before: it stays current when the new one cannot be
    // made, as long as it still takes items (a finished sale never does).
    const qint64 previous = hasCurrentSale() ? venda["Codigo"].asInt64() : 0;
    const bool previousTakesItems = previous > 0 && currentTakesItems();
    try {
        if (afterFinish) openConsumerCustomers(DM1->CadCliFornec, QStringLiteral("%CONSUMIDOR%"));
        state_.codeFieldEnabled = true;
        state_.desc = kZero;
        const QString user = loginState().user;
        if (DM1->Usuario.isOpen()) DM1->Usuario.locate(QStringLiteral("Usuario"), user);
        // No call number yet: the sale takes its own with its first item.

        // The operator's recent sales; the new one is appended to them. They
        // are found by the date index and sorted afterwards ("+codigo": SQLite
        // would otherwise walk every sale in key order to skip the sort).
        const Dialect& d = DM1->Database->dialect();
        venda.open(QStringLiteral("select * from venda where %1 and data >=:PAR2 order by +codigo")
                       .arg(d.likeFolded("vendedor", ":PAR1")),
                   {{"PAR1", escapeLike(user)}, {"PAR2", QDateTime(zv::currentDate().addDays(-1), QTime(0, 0))}});
        state_.usePrice2 = false;
        if (!loginState().loggedIn()) return false;

        venda.append();
        setNewSaleDefaults(venda, state_, zv::currentDateTime(), true);
        if (afterFinish) {
            venda["CFOP1"].setString(QStringLiteral("Venda de Mercadorias - DE"));
            if (venda["FormaPGTO"].asString().isEmpty()) venda["FormaPGTO"].setString(QStringLiteral("DINHEIRO"));
            venda["TotalGeral"].setCurrency(Currency(0));
        }
        // A new sale has no items yet: no figure of the sale before stays on the panel.
        state_.quantity = QStringLiteral("0");
        state_.subtotal = state_.desc = state_.advance = state_.parcial = state_.resto = kZero;
        postNewSale(venda);
    } catch (...) {
        // Not the operator's recent sales in its place (another station's
        // among them): the one it was on, read by its key.
        if (venda.state() == Dataset::State::Insert) venda.cancel();
        if (previousTakesItems && connectionUp(*DM1->Database)) {
            try {
                venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", previous}});
            } catch (const DbError&) {
            }
        }
        // A finished sale, or a list in its place, is no sale to ring up:
        // none is current until the new one is made (the screen reads its
        // sale again once the server answers).
        const bool onPrevious = hasCurrentSale() && venda["Codigo"].asInt64() == previous;
        if (!previousTakesItems || !onPrevious) letGo();
        throw;
    }
    // The empty sales a start or an earlier new sale left go now; a failure
    // there leaves them for the next new sale.
    try {
        dropEmptyCounterSales(*DM1->Database, venda["Codigo"].asInt64());
    } catch (const DbError&) {
    }
    reload();
    if (afterFinish) {
        calculate();
        state_.desc = kZero;
        DM1->TabFormas.open(QStringLiteral("Select * from TabFormas ORDER BY FormaPgto"));
    }
    venda.edit();
    return true;
}

void CurrentSale::appendReopening() {
    if (!DM1) return;
    Dataset& venda = DM1->Venda;
    if (!venda.isOpen() || venda.recordCount() <= 1) return;
    venda.append();
    setNewSaleDefaults(venda, state_, zv::currentDateTime(), false);
    venda["TotalGeral"].setCurrency(Currency(0));
    postNewSale(venda);
    calculate();
    state_.desc = kZero;
    actionLog().write(QStringLiteral(
        " ampliou a sequencia de senha do sistema em uma nova ativação do ambiente(REABERTURA)"));
}

namespace {

const QString kVisibleItems = QStringLiteral(
    "Select * from VendaDados where codigovenda =:PAR1 and (ClassFiscal <> :PAR2 or classfiscal is null) "
    "order by CodigoItem");
const QString kHiddenClass = QStringLiteral("(IA)");

// The sale whose visible item rows DM1->VendaDados holds as written one by
// one (0: none), and the main connection's count of writes just after.
struct ItemsByRow {
    qint64 sale = 0;
    quint64 writes = 0;
};
ItemsByRow itemsByRow;

Currency storedSum(const QVariant& raw) { return Dialect::readDecimal(raw).orZero(); }

const QString kStoredFigures = QStringLiteral(
    "select count(*) as n, sum(CodigoItem) as codes, max(CodigoItem) as highest, sum(Quant) as quant, "
    "sum(ValorUnit) as unit, sum(ValorTotal) as total from VendaDados where codigovenda = :F1 and "
    "(ClassFiscal <> :F2 or classfiscal is null)");

// The figures of kStoredFigures from column `first` of `q` on.
StoredItemFigures storedFigures(const QSqlQuery& q, int first) {
    return {q.value(first).toLongLong(),     q.value(first + 1).toLongLong(), q.value(first + 2).toLongLong(),
            storedSum(q.value(first + 3)), storedSum(q.value(first + 4)),   storedSum(q.value(first + 5))};
}

// Whether `items`, open on the visible rows of the sale `codigo`, holds as
// many rows as are stored, with the same codes, quantities, prices and
// totals; the stored figures as `known` gives them, read since this
// connection last wrote the sale's items, or else read now.
bool storedItemsAgree(Dataset& items, qint64 codigo, const std::optional<StoredItemFigures>& known) {
    const QVariant* sale = items.params().find(QStringLiteral("PAR1"));
    if (!items.isOpen() || items.isEditing() || items.sql() != kVisibleItems || !sale ||
        sale->toLongLong() != codigo)
        return false;
    const int fCode = items.fieldIndex(QStringLiteral("CodigoItem"));
    const int fQuant = items.fieldIndex(QStringLiteral("Quant"));
    const int fUnit = items.fieldIndex(QStringLiteral("ValorUnit"));
    const int fTotal = items.fieldIndex(QStringLiteral("ValorTotal"));
    if (fCode < 0 || fQuant < 0 || fUnit < 0 || fTotal < 0) return false;
    StoredItemFigures shown;
    shown.rows = items.recordCount();
    for (int r = 0; r < items.recordCount(); ++r) {
        const qint64 code = items.valueAt(r, fCode).toLongLong();
        shown.codes += code;
        shown.highest = std::max(shown.highest, code);
        shown.quant += storedSum(items.valueAt(r, fQuant));
        shown.unit += storedSum(items.valueAt(r, fUnit));
        shown.total += storedSum(items.valueAt(r, fTotal));
    }
    StoredItemFigures stored;
    if (known) {
        stored = *known;
    } else {
        QSqlQuery q = DM1->Database->run(kStoredFigures, {{"F1", codigo}, {"F2", kHiddenClass}});
        if (!q.next()) return false;
        stored = storedFigures(q, 0);
    }
    return stored.rows == shown.rows && stored.codes == shown.codes && stored.highest == shown.highest &&
           stored.quant == shown.quant && stored.unit == shown.unit && stored.total == shown.total;
}

}  // namespace

void itemsWrittenByRow() {
    itemsByRow = {};
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    itemsByRow = {DM1->Venda["Codigo"].asInt64(), DM1->Database->writes()};
}

namespace {

// The reload of the current sale `codigo`. The items written one by one are
// kept when this connection wrote nothing else from then until `writes`
// was counted and the stored rows agree.
// `known`: the stored rows' figures, when the caller read them since.
void reloadSale(qint64 codigo, quint64 writes,
                const std::optional<StoredItemFigures>& known = std::nullopt) {
    if (codigo > 0) noteSaleHadHere(*DM1->Database, codigo);
    Dataset& items = DM1->VendaDados;
    const ItemsByRow byRow = std::exchange(itemsByRow, {});
    const bool keep =
        codigo != 0 && byRow.sale == codigo && byRow.writes == writes &&
        storedItemsAgree(items, codigo, known);
    if (!keep) items.open(kVisibleItems, {{"PAR1", codigo}, {"PAR2", kHiddenClass}});
    items.last();
    DM1->TabPagamentos.open(QStringLiteral("select * from pagamentos where numvenda =:PAR1 order by ID"),
                            {{"PAR1", codigo}});
}

}  // namespace

void CurrentSale::reload() {
    if (!DM1) return;
    reloadSale(hasCurrentSale() ? DM1->Venda["Codigo"].asInt64() : 0, DM1->Database->writes());
}

bool CurrentSale::sumsWithItems() const { return DM1 && (!sums_ || sums_ == DM1->Database); }

void CurrentSale::takeCallNumberAhead() {
    if (!hasCurrentSale() || DM1->Venda.state() == Dataset::State::Insert || DM1->Database->transactionDepth() > 0)
        return;
    Dataset& venda = DM1->Venda;
    if (!venda.hasField(QStringLiteral("AutoSenha")) || !venda["AutoSenha"].asString().trimmed().isEmpty()) return;
    numbers_.reserve(venda["Codigo"].asInt64(), loginState().user);
}

void CurrentSale::calculate() {
    if (!hasCurrentSale()) {
        // No sale to total (a new one could not be made): nothing to write.
        state_.quantity = QStringLiteral("0");
        state_.subtotal = state_.desc = state_.advance = kZero;
        reload();
        return;
    }
    Dataset& venda = DM1->Venda;
    state_.quantity = QStringLiteral("0");
    // What this connection wrote before the totals (the sale's own row is
    // written below).
    const quint64 writes = DM1->Database->writes();
    // The sums first: a sum that fails leaves the stored total as it was.
    const qint64 codigo = venda["Codigo"].asInt64();
    const Sums sum = sums(codigo);
    const Currency tabAdvances = sum.tabAdvances;
    const Currency s = sum.items;
    const Currency q = sum.quantity;
    // A finished or cancelled sale made current (from a list, or left on
    // the screen by a finish whose next sale was not made) is shown as
    // stored: its money is final and is never written again.
    const bool settled = isFinishedSale(venda["Status"].asString()) || !venda["Transmitido"].asString().isEmpty();

    // The total is written once, with the call number its first item takes,
    // in one transaction: the caller's when it has one open (the item rows
    // that make the total, kept or undone with it).
    std::optional<Transaction> tx;
    if (!settled && DM1->Database->transactionDepth() == 0) tx.emplace(*DM1->Database);
    venda.edit();
    state_.quantity = plainQuantity(q);
    // Without a visible item the money discount and a tab's advances take
    // no part; they stay with the sale for the items that come back.
    const bool visible = DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty();
    const Currency descontoReal = visible ? venda["DescontoReal"].asCurrency() : Currency();
    const Currency advances = visible ? tabAdvances : Currency();
    state_.subtotal = QString::fromStdString(s.formatBR(2));
    state_.desc = QString::fromStdString(descontoReal.formatBR(2));
    state_.advance = QString::fromStdString(advances.formatBR(2));
    if (settled) {
        venda.post();  // what the caller changed beside the money
        reloadSale(codigo, writes, sum.visible);
        return;
    }
    venda["TotalGeral"].setCurrency(
        amountToPay(s, descontoReal, venda["Valor12"].asCurrency(), venda["DescontoCento"].asCurrency()) -
        advances);
    // The sale's call number, from its first item on (as stored: the list
    // may not show it yet).
    numbers_.ofSale(venda, visible || q > Currency(), loginState().user);
    venda.post();
    if (tx) tx->commit();
    reloadSale(codigo, writes, sum.visible);
}

CurrentSale::Sums CurrentSale::sums(qint64 codigo) {
    Database& db = sums_ ? *sums_ : *DM1->Database;
    // On the main connection the visible rows' figures come with them, for
    // the reload that follows to compare the rows shown with (the item
    // counter, when it counts the lines shown, is their number).
    const bool figures = &db == DM1->Database.get();
    // In one exchange: every item row's total (hidden command rows
    // included); the item counter, the sum of the quantities or the item
    // lines shown (hidden command rows left out); what was paid in advance
    // on the tab.
    const QString counter =
        state_.sumQuantities ? QStringLiteral("(select sum(quant) from vendadados where codigovenda = :PAR2)")
        : figures            ? QStringLiteral("f.n")
                             : QStringLiteral("(select count(*) from vendadados where codigovenda = :PAR2 "
                                              "and (ClassFiscal <> :H or classfiscal is null))");
    Params params{{"PAR1", codigo}, {"PAR3", codigo}, {"S", QStringLiteral("Sim")}};
    if (state_.sumQuantities || !figures) params.add(QStringLiteral("PAR2"), codigo);
    if (!state_.sumQuantities && !figures) params.add(QStringLiteral("H"), kHiddenClass);
    QString statement =
        QStringLiteral("select (select sum(valortotal) from vendadados where codigovenda = :PAR1), %1, "
                       "(select sum(Valor) from PagamentoAntecipado where VendaComanda = :PAR3 and Aplicado = :S)")
            .arg(counter);
    if (figures) {
        statement += QStringLiteral(", f.n, f.codes, f.highest, f.quant, f.unit, f.total from (%1) f")
                         .arg(kStoredFigures);
        params.add(QStringLiteral("F1"), codigo);
        params.add(QStringLiteral("F2"), kHiddenClass);
    }
    QSqlQuery q = db.run(statement, params);
    // No row: one that never came (the connection lost) is refused.
    const bool row = q.next();
    if (!row) db.checkFetched(q, QStringLiteral("vendadados"));
    const auto value = [&](int i) { return row ? q.value(i) : QVariant(); };
    Sums out;
    out.items = decimalOf(value(0));
    out.quantity = state_.sumQuantities ? decimalOf(value(1)) : Currency(value(1).toLongLong());
    out.tabAdvances = Dialect::readDecimal(value(2)).amount;
    if (figures && row) out.visible = storedFigures(q, 3);
    return out;
}

void CurrentSale::showTotals() {
    reload();
    if (!hasCurrentSale()) {
        state_.quantity = QStringLiteral("0");
        state_.subtotal = state_.desc = state_.advance = kZero;
        return;
    }
    Dataset& venda = DM1->Venda;
    const Sums sum = sums(venda["Codigo"].asInt64());
    state_.quantity = plainQuantity(sum.quantity);
    state_.subtotal = QString::fromStdString(sum.items.formatBR(2));
    state_.desc = QString::fromStdString(venda["DescontoReal"].asCurrency().formatBR(2));
    const bool visible = DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty();
    const Currency advances = visible ? sum.tabAdvances : Currency();
    state_.advance = QString::fromStdString(advances.formatBR(2));
}

void sumSubgroups(bool on) {
    Dataset& sums = DM1->TempProd;
    if (!sums.isOpen()) sums.open();
    while (!sums.isEmpty()) {
        sums.last();
        sums.remove();
    }
    if (!on) return;
    Database& db = *DM1->Database;
    const Dialect& d = db.dialect();
    Dataset& items = DM1->VendaDados;
    for (items.first(); !items.eof(); items.next()) {
        const QVariant subgroup = db.scalar(
            QStringLiteral("select SubGrupo from cad_prod where %1").arg(d.likeFolded("descricao", ":PAR1")),
            {{"PAR1", escapeLike(items["Descricao"].asString())}});
        const QString name = subgroup.toString();
        if (sums.locate(QStringLiteral("Descricao"), name)) {
            sums.edit();
            sums["VendaR"].setCurrency(sums["VendaR"].asCurrency() + items["ValorTotal"].asCurrency());
        } else {
            sums.append();
            sums["Descricao"].setString(name);
            sums["VendaR"].setCurrency(items["ValorTotal"].asCurrency());
        }
        sums.post();
    }
    DM1->CadProd.open(QStringLiteral("select * from cad_prod"));
}

QString noActiveSaleText() { return QStringLiteral("Nenhuma venda ativa. Inicie uma nova venda (F5)."); }

bool connectionUp(Database& db) { return db.isOpen(); }

bool CurrentSale::receive(const ReceiveOptions& options) {
    if (!DM1) return false;
    if (!requireLogin() || programEnding()) return false;
    if (!requireOpenRegister()) return false;
    if (!hasCurrentSale()) {
        dialogs::warning(noActiveSaleText());
        return false;
    }
    Dataset& venda = DM1->Venda;
    Database& db = *DM1->Database;
    // The sale's key before anything: an edit posted on a sale the database
    // no longer holds leaves the dataset without it. A new row has its key
    // once posted.
    qint64 codigo = venda["Codigo"].asInt64();
    if (venda.isEditing()) {
        venda.post();
        if (codigo <= 0 && !venda.isEmpty()) codigo = venda["Codigo"].asInt64();
    }
    const QVariant code(codigo);
    const Params byCode{{"PAR1", codigo}};

    // The sale as the database holds it, read by its key under its lock. A
    // sale gone (thrown away by a new sale whose end the screen did not
    // see, or at another station) or finished (made current from a list)
    // is never received: nothing of it is reset, stamped or reopened, the
    // operator is told, and a new sale takes its place. A sale whose note
    // was issued and whose record is missing goes to its payment form as it
    // stands, where the finish completes it.
    switch (lockedSaleStanding(db, codigo)) {
        case SaleStanding::Finished:
            rereadSale(code);
            dialogs::error(QStringLiteral("Comanda já finalizada"));
            startFresh(FreshSale::AfterFinish);
            return false;
        case SaleStanding::Issued:
            DM1->VendaDados.open(saleItemsSql(), byCode);
            DM1->TabPagamentos.open(
                QStringLiteral("select * from pagamentos where numvenda =:PAR1 order by ID"), byCode);
            return true;
        case SaleStanding::Missing:
            rereadSale(code);
            dialogs::error(saleGoneText(codigo));
            startFresh();
            return false;
        case SaleStanding::Open:
            break;
    }
    // Nothing is received for less than nothing: a tab whose advances pass
    // its goods, a discount beyond them.
    if (const QString refusal = dueRefusal(db, codigo); !refusal.isEmpty()) {
        dialogs::warning(refusal);
        return false;
    }

    // A percentage discount becomes money on the total last calculated.
    const Currency cento = venda["DescontoCento"].asCurrency();
    if (cento > Currency() && venda["DescontoReal"].asCurrency() < Currency::fromRaw(100)) {
        venda.edit();
        venda["DescontoReal"].setCurrency(
            (cento * venda["TotalGeral"].asCurrency() / Currency(100)).rounded(2));
        venda["DescontoCento"].setCurrency(Currency(0));
        venda.post();
        calculate();
    }

    // Every item is read here only for the subgroup sums: the totals below
    // read the items shown, and the payment form every item afterwards.
    if (options.sumSubgroups) DM1->VendaDados.open(saleItemsSql(), byCode);
    DM1->TabPagamentos.open(QStringLiteral("select * from pagamentos where numvenda =:PAR1 order by ID"),
                            byCode);

    // The seller of a sale that can be received; never for an empty or a
    // cancelled one.
    const bool noItems =
        options.sumSubgroups
            ? DM1->VendaDados.isEmpty()
            : db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), byCode)
                      .toLongLong() == 0;
    if (venda["Status"].asString() != QLatin1String("Rascunho") &&
        venda["Status"].asString() != QLatin1String("Cancelada") && !noItems && options.askSeller)
        options.askSeller();
    sumSubgroups(options.sumSubgroups);

    const LoginState& login = loginState();
    bool ready = false;
    try {
        Transaction tx(db);
        // Finished at another station meanwhile: nothing is written.
        lockSale(db, codigo);
        if (saleStanding(db, codigo) != SaleStanding::Open) throw EZvException("Comanda já finalizada");
        if (DM1->TabPagamentos.isEmpty()) {
            createPaymentRows(db, codigo);
        } else if (!state_.anchorPayments) {
            db.execute(QStringLiteral("update pagamentos set Valor = 0 where numvenda = :PAR1"), byCode);
        }
        // The receive values.
        const QDateTime now = zv::currentDateTime();
        const QString time = QStringLiteral("hh:mm:ss");
        venda.edit();
        venda["Data"].setDateTime(now);
        venda["HoraEntrada"].setString(now.toString(time));
        // A time of day alone: on the day the database's dates count from.
        venda["HoraEntrega"].setDateTime(QDateTime(QDate(1899, 12, 30), now.time()));
        venda["FinanceiroLiberado"].setString(QStringLiteral("Sim"));
        venda["ComercialLiberado"].setString(QStringLiteral("Sim"));
        venda["CFOP"].setString(QStringLiteral("5102"));
        venda["CFOP1"].setString(QStringLiteral("Venda"));
        if (!venda["PrevisaoSaida"].asString().isEmpty())
            venda["PrevisaoSaida"].setString(now.addSecs(40 * 60).toString(time));
        venda["Filial"].setString(login.branch);
        if (venda["Vendedor"].asString().isEmpty()) venda["Vendedor"].setString(login.seller);
        venda["QuemAtende"].setString(login.user);
        if (venda["Cliente"].asString().isEmpty()) venda["Cliente"].setString(QStringLiteral("CONSUMIDOR"));
        venda.post();

        const bool cancelled = venda["Status"].asString() == QLatin1String("Cancelada");
        if (!noItems && !cancelled) {
            calculate();
            DM1->writeHistory(login.user, QStringLiteral(" SALVOU UMA VENDA"));
            venda.edit();
            // A table or tab stays open until its payment is finished, also
            // one whose bill was asked for ("Enviada", with its number), and
            // so does a delivery on its way ("Enviada" with its courier): a
            // payment form closed without finishing must not turn either into
            // a counter sale, off every list and deleted by the next new sale.
            const QString status = venda["Status"].asString();
            const bool billed = status == QLatin1String("Enviada") && !venda["Valor5"].isNull();
            const bool sentDelivery =
                status == QLatin1String("Enviada") && venda["Status2"].asString() == QLatin1String("Entrega");
            if (status != QLatin1String("Aberta") && !billed && !sentDelivery)
                venda["Status"].setString(QStringLiteral("Efetuada"));
            venda.post();
            ready = true;
        }
        tx.commit();
        if (noItems)
            dialogs::error(QStringLiteral("NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA"));
        else if (cancelled)
            dialogs::error(QStringLiteral("Comanda já finalizada"));
    } catch (...) {
        rereadSale(code);
        throw;
    }
    if (!ready) {
        reload();
        return false;
    }
    // The payment form works on every item of the sale and its payment rows.
    DM1->VendaDados.open(saleItemsSql(), byCode);
    DM1->TabPagamentos.open(QStringLiteral("select * from pagamentos where numvenda =:PAR1 order by ID"),
                            byCode);
    PaymentForm::itemsReadForForm();
    return true;
}

}  // namespace zv

/*
 * Carries a sale through its life as an open order: registration as a pickup or delivery, listing,
 * ticking, dispatch, deletion and bulk finishing. The lists and the guarded writes share one SQL
 * condition with its bound values, so a write reaches a row only while the order still belongs to
 * its list. Bulk finishing has two halves: a settlement that decides on values alone how the
 * payment lines cover what is due, and a transaction that locks each order, gathers its money,
 * calls the settlement and writes the result. iFood orders take the same finishing path under a
 * condition of their own.
 */
#include "orders/deliveries.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

#include "books/money_rules.h"
#include "books/sale_state.h"
#include "books/tab_money_rules.h"
#include "orders/open_orders.h"
#include "orders/tables.h"
#include "payment/finish_sale.h"
#include "payment/payment_lines.h"
#include "pix/screens/pix_charges.h"
#include "platform/clock.h"
#include "platform/core/typed_amount.h"
#include "platform/core/validators.h"
#include "platform/db/db_error.h"

namespace zv::orders {

namespace {

// Both the writing of VTroco and its reading back in stored() depend on this separator, so
// changing it would make rows already written read differently.
const QString kCR = QStringLiteral("\r");

// The condition of an order still open in its list, with its values bound
// as the parameters :OPEN1, :OPEN2 and :PLACE.
QString openCondition(PlaceList place) {
    // :OPEN2 stands only in the delivery text, and openParams binds it only for deliveries; the
    // two functions have to change together.
    return place == PlaceList::Deliveries ? QStringLiteral("status in (:OPEN1, :OPEN2) and status2 = :PLACE")
                                          : QStringLiteral("status = :OPEN1 and status2 = :PLACE");
}

// Adds the list's values to the caller's own, so a caller has to keep OPEN1, OPEN2 and PLACE out
// of its parameter names.
Params openParams(PlaceList place, Params params = {}) {
    params.set(QStringLiteral("OPEN1"), QStringLiteral("Aberta"));
    if (place == PlaceList::Deliveries) params.set(QStringLiteral("OPEN2"), QStringLiteral("Enviada"));
    params.set(QStringLiteral("PLACE"),
               place == PlaceList::Deliveries ? QStringLiteral("Entrega") : QStringLiteral("Balcão"));
    return params;
}

}  // namespace

// registerPlace stores this text in Status2 and openParams searches for the same two words. If
// they drifted apart, a newly registered order would appear in neither list.
QString placeName(PlaceList place) {
    return place == PlaceList::Deliveries ? QStringLiteral("Entrega") : QStringLiteral("Balcão");
}

// ------------------------------------------------------------ change

QString DeliveryChange::changeText() const { return QString::fromStdString(change.formatBR(2)); }

// Reads the trimmed text with the same parser as deliveryChange, so an answer shown here as money
// is one that also had its change worked out.
QString DeliveryChange::paidText() const {
    const std::optional<Currency> amount = Currency::parseAny(typed.trimmed().toStdString());
    return amount ? QString::fromStdString(amount->formatBR(2)) : typed;
}

// With "50" typed and a total of 37,70 the change is 12,30, and the text is "Forma pgto. / Troco
// para 50,00", a CR, then " Valor do troco: 12,30". stored() relies on this opening and on the CR
// right after the amount.
QString DeliveryChange::vTroco() const {
    if (!given) return QStringLiteral("0,00");
    return QStringLiteral("Forma pgto. / Troco para ") + paidText() + kCR + QStringLiteral(" Valor do troco: ") +
           changeText();
}

// Opens with a CR so that the lines start below whatever note the sale already has. The empty
// result lets registerPlace append it without asking whether change was given.
QString DeliveryChange::observationLines() const {
    if (!given) return {};
    return kCR + QStringLiteral("Forma pgto.: ") + method + kCR + QStringLiteral("A pagar (cliente): ") +
           paidText() + kCR + QStringLiteral("Valor do troco: ") + changeText();
}

// Undoes vTroco() for the amount only: the change comes from the numeric column and is formatted
// again, not cut out of the text. "0,00" lacks the opening words, which is how an order without
// change is told apart.
std::optional<std::pair<QString, QString>> DeliveryChange::stored(const QString& vTroco, Currency troco) {
    static const QString prefix = QStringLiteral("Forma pgto. / Troco para ");
    if (!vTroco.startsWith(prefix)) return std::nullopt;
    const qsizetype end = vTroco.indexOf(kCR, prefix.size());
    // Without a CR the length is -1, which makes mid() take everything up to the end of the text.
    const QString paid = vTroco.mid(prefix.size(), end < 0 ? -1 : end - prefix.size());
    return std::pair{paid, QString::fromStdString(troco.formatBR(2))};
}

// The checks go from the text itself to fractions of a cent to the size of the number. Text that
// is no number passes as a method's name and leaves the change at zero; "50,00" against a total of
// 37,70 gives 12,30, and "35,00" gives -2,70.
DeliveryChange deliveryChange(const QString& typed, const QString& method, Currency total) {
    const std::string problem = TZvValidador::ValidarTexto("Valor pago", typed.toStdString(), 60);
    if (!problem.empty()) throw OrderRefused(QString::fromStdString(problem));
    // The cash handed over is whole cents: a fraction of a cent is no change.
    const std::string text = typed.toStdString();
    if (const TypedAmount t = readTypedAmount(text); t.fault == TypedAmount::Fault::SubCent)
        throw OrderRefused(QString::fromStdString(typedAmountRefusal(t, "O valor pago", text)));
    DeliveryChange c;
    c.given = true;
    c.typed = typed;
    c.method = method;
    // The limit is tested on both sides of zero, since the parsed number may be negative, and
    // before the subtraction, so an amount out of range never enters the change.
    if (const std::optional<Currency> amount = Currency::parseAny(typed.trimmed().toStdString())) {
        if (*amount > kMaxHandedOver || *amount < -kMaxHandedOver)
            throw OrderRefused(QStringLiteral("O valor pago de %1 passa do maior valor aceito (%2).")
                                   .arg(typed, QString::fromStdString(kMaxHandedOver.formatBR(2))));
        c.change = *amount - total;
    }
    return c;
}

// With `given` false, vTroco() yields "0,00" and observationLines() nothing, so registerPlace
// writes this value with no case of its own.
DeliveryChange noDeliveryChange() {
    DeliveryChange c;
    c.typed = QStringLiteral("0");
    return c;
}

// ------------------------------------------------------- registration

void registerPlace(Database& db, const PlaceRegistration& r) {
    const bool delivery = r.place == PlaceList::Deliveries;
    // The field changes stay in the dataset until post(), so a refusal over the note's length
    // leaves the sale row as it was.
    runTransaction(db, [&] {
        Dataset venda(&db, QStringLiteral("select * from Venda where codigo = :PAR1"),
                      QStringLiteral("Venda"));
        venda.open(venda.sql(), {{"PAR1", r.sale}});
        if (venda.isEmpty())
            throw DbError(
                DbError::Kind::RowNotFound,
                QStringLiteral("A venda %1 não existe mais: foi finalizada ou excluída.").arg(r.sale));
        const qint64 code = venda["Codigo"].asInt64();
        const QString number = code ? QString::number(code) : r.callNumber;
        venda.edit();
        venda["AutoSenha"].setString(r.callNumber);
        venda["Status"].setString(QStringLiteral("Aberta"));
        // waitColour counts from Data, so a delivery needs its real time. A pickup is stamped
        // 00:00, and pickups of one day therefore list by their code.
        if (delivery)
            venda["Data"].setDateTime(r.now);
        else
            venda["Data"].setDateTime(QDateTime(r.now.date(), QTime(0, 0)));
        venda["Status2"].setString(placeName(r.place));
        setOrderColumns(venda, number, r.seller, r.now);
        if (delivery) {
            venda["StatusEntrega"].setString(QStringLiteral("Em preparo"));
            venda["ObservacaoComercial"].setString(QStringLiteral("MESA"));
            // The joined text is what gets measured, because the sale's note and the change lines
            // may each fit while the two together do not. A column size of zero or less turns the
            // check off.
            const QString note = venda["Observacao"].asString() + r.change.observationLines();
            const int room = venda.fieldDef(venda.fieldIndex(QStringLiteral("Observacao"))).size;
            if (room > 0 && note.size() > room)
                throw OrderRefused(
                    QStringLiteral("A observação da venda com as linhas do troco passaria de %1 caracteres. "
                                   "Encurte a observação da venda e registre a entrega de novo.")
                        .arg(room));
            venda["Observacao"].setString(note);
            venda["Troco"].setCurrency(r.change.change);
            venda["VTroco"].setString(r.change.vTroco());
        }
        venda.post();
        // Done inside the same transaction, so an order is not left registered without the payment
        // rows that a later finish works on.
        ensurePaymentRows(db, code);
    });
}

// ---------------------------------------------------------------- lists

void loadDeliveries(Dataset& list) {
    list.open(QStringLiteral("select * from Venda where %1 order by data, codigo")
                  .arg(openCondition(PlaceList::Deliveries)),
              openParams(PlaceList::Deliveries));
}

void loadPickups(Dataset& list) {
    list.open(QStringLiteral("select * from Venda where %1 order by data, codigo")
                  .arg(openCondition(PlaceList::Pickups)),
              openParams(PlaceList::Pickups));
}

// The parentheses keep the courier match under the open condition: `and` binds tighter than `or`,
// so without them a matching courier would also bring in orders already closed. Both comparisons
// use the single :PAR1.
void searchDeliveries(Dataset& list, const QString& text) {
    const Dialect& d = list.database()->dialect();
    list.open(QStringLiteral("select * from Venda where %1 and (%2 or %3) order by cliente, codigo")
                  .arg(openCondition(PlaceList::Deliveries),
                       d.likeFolded(QStringLiteral("cliente"), QStringLiteral(":PAR1")),
                       d.likeFolded(QStringLiteral("entregador"), QStringLiteral(":PAR1"))),
              openParams(PlaceList::Deliveries, {{"PAR1", likeContains(text)}}));
}

// The order of the tests matters: a named courier wins over the sent status, so a dispatched order
// is lime with a courier and uncoloured without one. The limits are exclusive: 1200 seconds is
// still uncoloured, 1201 is orange, 1800 is still orange and 1801 is red.
WaitColour waitColour(const QDateTime& registered, const QString& status, const QString& courier,
                      const QDateTime& now) {
    if (!courier.isEmpty()) return WaitColour::Lime;
    if (!registered.isValid() || status == QLatin1String("Enviada")) return WaitColour::None;
    const qint64 waited = registered.secsTo(now);
    if (waited > 30 * 60) return WaitColour::Red;
    if (waited > 20 * 60) return WaitColour::Orange;
    return WaitColour::None;
}

// ------------------------------------------------------------- actions

bool toggleTick(Database& db, qint64 sale) {
    // The flip happens inside the update, with no read before it, so a station showing an old list
    // still toggles the value now stored. A null Numero10 does not equal the tick and falls to the
    // else branch, which sets it.
    return db.execute(
               QStringLiteral("update Venda set Numero10 = case when Numero10 = :TICK then :EMPTY else "
                              ":TICK end where codigo = :PAR1 and %1")
                   .arg(openCondition(PlaceList::Deliveries)),
               openParams(PlaceList::Deliveries,
                          {{"TICK", QStringLiteral("*")}, {"EMPTY", QString("")}, {"PAR1", sale}})) == 1;
}

bool dispatch(Database& db, qint64 sale, const QString& courier, const QDateTime& now) {
    const std::string problem = TZvValidador::ValidarTexto("Entregador", courier.toStdString(), 150);
    if (!problem.empty()) throw OrderRefused(QString::fromStdString(problem));
    // :OPEN2 serves twice, as the new Status and within the open condition, and openParams
    // supplies it for both. A delivery already sent still meets the condition, so a second
    // dispatch replaces its courier and departure time.
    return db.execute(
               QStringLiteral("update Venda set Entregador = :E, Status = :OPEN2, HoraSaida = :H, "
                              "StatusEntrega = :S where codigo = :PAR1 and %1")
                   .arg(openCondition(PlaceList::Deliveries)),
               openParams(PlaceList::Deliveries, {{"E", courier},
                                                  {"H", now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))},
                                                  {"S", QStringLiteral("Saiu para entrega")},
                                                  {"PAR1", sale}})) == 1;
}

bool deleteListedOrder(Database& db, qint64 sale, PlaceList place) {
    bool deleted = false;
    runTransaction(db, [&] {
        // Reset inside the body, so the answer would still be right if the body ran more than
        // once.
        deleted = false;
        // The lock comes before the state is checked; the other way round, another station could
        // finish the order between the check and the deletion.
        if (!lockSale(db, sale)) return;
        if (db.scalar(QStringLiteral("select count(*) from Venda where codigo = :PAR1 and %1").arg(openCondition(place)),
                      openParams(place, {{"PAR1", sale}}))
                .toLongLong() != 1)
            return;
        // Asked only after the order proved to be open, so one finished elsewhere returns false
        // instead of being refused for its money.
        refuseHeldMoney(db, sale, QStringLiteral("O pedido %1").arg(sale));
        removeOrderRows(db, sale, {});
        deleted = true;
    });
    return deleted;
}

namespace {

// What the finish records of an order paid on its lines: with a financial
// operation, a receipt and bank credit (the shop's preferred bank and
// account) for each cash-side line that holds money, and the history line
// of the finished sale.
void recordFinishedOrder(Database& db, qint64 code, const std::vector<PaymentLine>& lines, const QString& user,
                         const QDateTime& now) {
    // The left join keeps a sale whose CFOP has no match in CadCFOP: it writes no receipts, yet
    // its customer's name still reaches the history line.
    QSqlQuery sale = db.run(QStringLiteral("select v.Cliente, c.Financeiro from Venda v left join CadCFOP c on "
                                           "c.Codigo = v.CFOP where v.Codigo = :PAR1"),
                            {{"PAR1", code}});
    QString customer;
    bool financial = false;
    if (sale.next()) {
        customer = sale.value(0).toString();
        financial = sale.value(1).toString().trimmed() == QLatin1String("SIM");
    }
    sale.finish();
    std::vector<const PaymentLine*> cashSide;
    // Keeps pointers into the caller's vector, which stays unchanged for the whole call.
    for (const PaymentLine& l : lines)
        if (l.tipo == QLatin1String("VISTA") && takesPart(l.valor)) cashSide.push_back(&l);
    if (financial && !cashSide.empty()) {
        CashReceipt r;
        r.sale = code;
        // The ID is looked up by the name written on the sale, not by the sale's CodCli.
        r.customerId = db.scalar(QStringLiteral("select ID from Cli_fornec where Nome = :PAR1"), {{"PAR1", customer}});
        r.customer = customer;
        r.branch = db.scalar(QStringLiteral("select Filial from Cad_usu where Usuario = :PAR1"), {{"PAR1", user}});
        QSqlQuery preferred = db.run(QStringLiteral("select BancoPreferencia, ContaPreferencia from parametro"));
        if (preferred.next()) {
            r.bank = preferred.value(0).toString();
            r.account = preferred.value(1).toString();
        }
        preferred.finish();
        // Read once, before the first receipt; the loop below carries it forward from there.
        const QVariant balance =
            db.scalar(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1"), {{"PAR1", r.account}});
        r.accountBalance = Dialect::readDecimal(balance).orRefuse(QStringLiteral("O saldo previsto da conta"), balance);
        r.user = user;
        CashReceipts receipts(db);
        // Each receipt carries the balance as it stood before its own line. From 100,00, lines of
        // 30,00 and 20,00 are written with 100,00 and 130,00.
        for (const PaymentLine* l : cashSide) {
            r.shownMethod = l->formaPgto;
            r.method = l->formaPgto;
            r.value = l->valor;
            receipts.write(r);
            r.accountBalance += l->valor;
        }
    }
    db.insert(QStringLiteral("HistoricoSistema"),
              {{QStringLiteral("Data"), now},
               {QStringLiteral("Historico"), QStringLiteral("O USUÁRIO: ") + user +
                                                 QStringLiteral(" INSERIU A VENDA Nº: %1 PARA O CLIENTE: ").arg(code) +
                                                 customer}});
}

// A rule's refusal as the reason after "ficou em aberto: ": no final full
// stop, a first word in lower case (a method's name stays as it is).
QString asReason(QString why) {
    if (why.endsWith(QLatin1Char('.'))) why.chop(1);
    // The second letter decides: "Lance" becomes "lance", while "PIX" keeps its capitals. The
    // length test keeps at(1) within the text.
    if (why.size() > 1 && why.at(1).isLower()) why[0] = why.at(0).toLower();
    return why;
}

// The order by ID has a use: settleForBulkFinish takes the first line that matches the prefix and
// the first PIX line, so the same rows always settle the same way. A null amount counts as zero.
std::vector<PaymentLine> paymentLinesOf(Database& db, qint64 code) {
    QSqlQuery q = db.run(QStringLiteral("select ID, FormaPGTO, Valor, Tipo, Parcelas, ECF from pagamentos where "
                                        "NumVenda = :PAR1 order by ID"),
                         {{"PAR1", code}});
    std::vector<PaymentLine> out;
    while (q.next()) {
        PaymentLine l;
        l.id = q.value(0).toLongLong();
        l.formaPgto = q.value(1).toString();
        l.valor = Dialect::readDecimal(q.value(2)).orZero();
        l.tipo = q.value(3).toString();
        l.parcelas = q.value(4).toString();
        l.ecf = q.value(5).toString();
        out.push_back(l);
    }
    return out;
}

}  // namespace

BulkSettlement settleForBulkFinish(std::vector<PaymentLine> lines, Currency due, const QString& takerPrefix,
                                   const BulkPix& pix) {
    BulkSettlement out;
    // Every early exit passes through here with `finish` untouched; only the very end sets it. The
    // two exits that raise a flag give an empty reason, because finishIn looks at the flags first.
    auto leave = [&](QString reason) {
        out.reason = std::move(reason);
        out.lines.clear();
        return out;
    };
    if (const MoneyCheck c = checkAmountDue(due); !c)
        return leave(QStringLiteral("os adiantamentos pagos (%1) passam do que ele deve: lance os itens que "
                                    "faltam ou devolva a diferença")
                         .arg(reais(pix.advances)));
    if (pix.refundInProcess) return leave(QStringLiteral("há uma devolução PIX em andamento"));
    if (pix.open) return leave(QStringLiteral("há uma cobrança PIX em aberto, que o cliente ainda pode pagar"));
    // The match ignores case, so "Dinheiro" also finds a line named "DINHEIRO". The iterator is
    // used until the line receives its amount, so `lines` must not grow or shrink before then.
    auto taker = std::find_if(lines.begin(), lines.end(), [&](const PaymentLine& l) {
        return l.formaPgto.startsWith(takerPrefix, Qt::CaseInsensitive);
    });
    if (taker == lines.end()) {
        out.withoutTaker = true;
        return leave({});
    }
    // The remainder is assigned to this line further down, which would overwrite an amount already
    // entered there; such an order is left for the operator.
    if (taker->valor > Currency()) {
        out.takerHeldAmount = true;
        return leave({});
    }
    // A PIX charge paid is the order's PIX payment, whatever its line held.
    if (pix.confirmed > Currency()) {
        auto line = std::find_if(lines.begin(), lines.end(), [](const PaymentLine& l) { return isPixCode(l.ecf); });
        if (line == lines.end())
            return leave(QStringLiteral("foi pago %1 em PIX e ele não tem linha PIX").arg(reais(pix.confirmed)));
        // All PIX lines are cleared before the first one gets the confirmed sum, so nothing counts
        // twice: lines of 10,00 and 15,00 with 20,00 confirmed end as 20,00 and 0,00.
        for (PaymentLine& l : lines)
            if (isPixCode(l.ecf)) l.valor = Currency();
        line->valor = pix.confirmed;
    } else {
        for (PaymentLine& l : lines)
            if (isPixCode(l.ecf) && l.valor > Currency())
                return leave(QStringLiteral("a linha %1 tem %2 sem cobrança PIX paga").arg(l.formaPgto, reais(l.valor)));
    }
    // Lines holding no money are passed over, so an unused credit or prepaid row does not keep the
    // order open.
    for (const PaymentLine& l : lines) {
        if (l.valor <= Currency()) continue;
        if (l.tipo == QLatin1String("PRAZO"))
            return leave(QStringLiteral("a linha a prazo %1 precisa das parcelas").arg(l.formaPgto));
        if (isPrepaidCode(l.ecf))
            return leave(QStringLiteral("a linha %1 precisa do cartão pré-pago do cliente").arg(l.formaPgto));
    }
    // The other lines as composed: never past what is owed.
    std::vector<MoneyLine> others;
    Currency composed;
    // Lines are told apart by address and not by name, because a second line may match the prefix
    // too; it then counts among the others.
    for (const PaymentLine& l : lines)
        if (&l != &*taker) {
            others.push_back(MoneyLine{l.formaPgto, l.valor, false});
            composed += l.valor;
        }
    // Has to come before the subtraction: 60,00 composed against 50,00 due would otherwise put
    // -10,00 on the taker's line.
    if (const MoneyCheck c = checkLinesWithinDue(others, due); !c) return leave(asReason(c.refusal));
    // What is left goes to the taker's line, in cents.
    taker->valor = (due - composed).rounded(2);
    std::vector<MoneyLine> all;
    for (const PaymentLine& l : lines) all.push_back(MoneyLine{l.formaPgto, l.valor, false});
    // Compared with the due amount in cents, as the taker's line was rounded: 10,004 due with no
    // other line gives 10,00 on both sides. finishIn stores the same rounded amount as TotalGeral.
    if (const MoneyCheck c = checkSettledLines(all, due.rounded(2)); !c) return leave(asReason(c.refusal));
    out.lines = std::move(lines);
    out.finish = true;
    return out;
}

namespace {

// Finishes the orders `codes` that are still open by `condition` (its
// values in `params`, the order's code as :PAR1): each gets its payment
// rows when it has none and one history row; one whose lines can pay it
// (settleForBulkFinish) is paid on them, its line starting with `prefix`
// taking what is left, and gets FormaPGTO (`method` alone, or every method
// paid after "|"), Status "Faturada" and an empty Status2.
FinishOutcome finishIn(Database& db, const std::vector<qint64>& codes, const QString& user,
                       const QString& condition, const Params& params, const QString& prefix,
                       const QString& method) {
    FinishOutcome out;
    // All the orders share one transaction: an exception at one order ends the whole batch, while
    // an order that merely cannot be settled is skipped and the others go on.
    runTransaction(db, [&] {
        out = {};
        // Taken once, so all sales of the batch and their history lines carry the same moment.
        const QDateTime now = zv::currentDateTime();
        // A code listed twice is harmless once its order was finished: the row no longer meets the
        // condition, and the second pass counts it as skipped.
        for (const qint64 code : codes) {
            Params byCode = params;
            byCode.set(QStringLiteral("PAR1"), code);
            // Still open: the row stays locked to this station until the end
            // of the transaction.
            if (db.execute(QStringLiteral("update Venda set Status = Status where codigo = :PAR1 and %1")
                               .arg(condition),
                           byCode) != 1) {
                // Counted without naming the code. Orders that are open but cannot be settled are
                // counted in `skipped` too, and also listed with their cause.
                ++out.skipped;
                continue;
            }
            // These rows and the history line below stay written even when the settlement then
            // leaves the order open.
            ensurePaymentRows(db, code);
            db.insert(QStringLiteral("HistoricoSistema"),
                      {{QStringLiteral("Data"), now},
                       {QStringLiteral("Historico"),
                        QStringLiteral("O USUÁRIO: ") + user + QStringLiteral(" SALVOU UMA VENDA")}});
            const TabMoney m = tabMoney(db, code);
            const Currency due = m.visibleItems ? m.owed() : m.net;
            pix::PixChargeStore charges(db);
            BulkPix pix;
            pix.advances = m.advances;
            pix.confirmed = charges.confirmedOfSale(code);
            // An open charge blocks the order only when it also holds money, whereas a refund in
            // process blocks it whatever the state of its charge.
            for (const pix::PixCharge& c : charges.ofSale(code)) {
                if (c.open() && c.holdsMoney()) pix.open = true;
                if (c.refund == QLatin1String("EM_PROCESSAMENTO")) pix.refundInProcess = true;
            }
            const BulkSettlement s = settleForBulkFinish(paymentLinesOf(db, code), due, prefix, pix);
            if (!s.finish) {
                ++out.skipped;
                if (s.withoutTaker)
                    out.leftWithoutCash.push_back(code);
                else if (s.takerHeldAmount)
                    out.leftWithAmount.push_back(code);
                else
                    out.leftWithReason.emplace_back(code, s.reason);
                continue;
            }
            QStringList paidBy;
            // Every line is written back, those at zero included, because the settlement may have
            // cleared a PIX line that held an amount. Only lines with money are named as paid.
            for (const PaymentLine& l : s.lines) {
                db.execute(QStringLiteral("update pagamentos set Valor = :V where ID = :ID"),
                           {{"V", QVariant::fromValue(l.valor)}, {"ID", l.id}});
                if (l.valor > Currency()) paidBy << l.formaPgto;
            }
            // An order with nothing to pay has no paying line and counts as the taker's.
            // "Dinheiro" alone stores `method`; PIX and Dinheiro store "|PIX|Dinheiro"; PIX alone
            // still gets the bar, as "|PIX".
            const bool takerOnly = paidBy.isEmpty() || (paidBy.size() == 1 && paidBy.first().startsWith(
                                                                                    prefix, Qt::CaseInsensitive));
            // An order that came in from outside with no one attending it
            // is booked to the user who finished it: its money is counted
            // in that user's register closing. Dated when it is finished,
            // as a sale received at the counter: a pickup is registered
            // for the day (at 00:00), before the register's opening, and
            // the closing counts the sales dated inside its period.
            db.execute(QStringLiteral("update Venda set FormaPGTO = :F, Status = :S, Status2 = NULL, Transmitido = "
                                      ":T, Data = :NOW, TotalGeral = :TOTAL, QuemAtende = case when QuemAtende is "
                                      "null or QuemAtende = :EMPTY then :U else QuemAtende end where codigo = :PAR1"),
                       {{"F", takerOnly ? method : QStringLiteral("|") + paidBy.join(QStringLiteral("|"))},
                        {"NOW", now},
                        {"S", status::kFaturada},
                        {"T", QStringLiteral("Não")},
                        {"TOTAL", QVariant::fromValue(due.rounded(2))},
                        {"EMPTY", QString(QLatin1String(""))},
                        {"U", user},
                        {"PAR1", code}});
            recordFinishedOrder(db, code, s.lines, user, now);
            ++out.finished;
            out.finishedOrders.push_back(code);
            // Stops at the first paying method whose flag is 1, so an order paid by several such
            // methods enters `notesDue` once.
            for (const PaymentLine& l : s.lines)
                if (l.valor > Currency() &&
                    nfceFlagOf(db.scalar(QStringLiteral("select Desconsiderar from TabFormas where FormaPGTO = :PAR1"),
                                         {{"PAR1", l.formaPgto}})
                                   .toString()) == 1) {
                    out.notesDue.push_back(code);
                    break;
                }
        }
    });
    return out;
}

}  // namespace

// The two last values differ in purpose: the first finds the payment line, the second is the text
// stored in FormaPGTO when that line alone paid. A code belonging to the other list fails the
// condition and is skipped.
FinishOutcome finishListed(Database& db, PlaceList which, const std::vector<qint64>& codes,
                           const QString& user) {
    return finishIn(db, codes, user, openCondition(which), openParams(which), QStringLiteral("Dinheiro"),
                    QStringLiteral("DINHEIRO"));
}

// Status takes no part in this condition. What keeps a finished order from being finished again is
// Status2, which finishIn sets to null.
FinishOutcome finishIfoodOrders(Database& db, const std::vector<qint64>& codes, const QString& user) {
    return finishIn(db, codes, user, QStringLiteral("status2 = :PLACE and status3 is null"),
                    {{"PLACE", QStringLiteral("IFOOD")}}, QStringLiteral("IFood"), QStringLiteral("IFood"));
}

}  // namespace zv::orders

/*
 * Works the payment lines of a sale: plain functions compute sums, cuts, change and texts from
 * values, dataset helpers read and write the pagamentos rows, and PaymentForm ties both to DM1.
 * Enter checks a line and Space fills one in; both then call sum(), which reads the rows, passes
 * them through sumLines, writes back the changed values and sets the markers in m. The datasets of
 * DM1 and their current row are shared state, so a call that re-reads or locates can move the row
 * under its caller. activate() reads noteDue, which must be set before it.
 */
#include "payment/payment_lines.h"

#include <utility>
#include <vector>

#include "books/money_rules.h"
#include "books/sale_ledger.h"
#include "payment/cash_register.h"
#include "payment/finish_sale.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "station/operator.h"
#include "station/station_settings.h"

namespace zv {

namespace {

// sumLines compares method names with this text exactly, case included, whereas moneyLines asks
// isCashMethod.
const QString kCash = QStringLiteral("DINHEIRO");
// A shortfall of a cent is taken by the cash line.
const Currency kSmallShortfall = Currency::fromRaw(200);

}  // namespace


// Compares the code as text, without trimming or converting it: "02" ticks the box but "2", the
// prepaid code, does not. Reading the codes as numbers here would merge the two.
bool ticksNfceBox(const QString& ecf) {
    return ecf == QLatin1String("02") || ecf == QLatin1String("3") || ecf == QLatin1String("04");
}

std::vector<MoneyLine> moneyLines(const std::vector<PaymentLine>& lines) {
    std::vector<MoneyLine> out;
    out.reserve(lines.size());
    for (const PaymentLine& l : lines) out.push_back(MoneyLine{l.formaPgto, l.valor, isCashMethod(l.formaPgto)});
    return out;
}

// The whole trimmed text must be a number: " 01 " gives 1, while an empty text or "1A" gives
// nothing. Callers rely on that difference, since nothing leaves the note marker unchanged but 0
// clears it.
std::optional<int> nfceFlagOf(const QString& desconsiderar) {
    bool ok = false;
    const int n = desconsiderar.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString receivedText(Currency sum) {
    // Digits and the comma only: no grouping, no sign.
    QString text = QString::fromStdString(sum.formatBR(2, false));
    // The sign is dropped, not the amount: a sum of -5,00 would show as "5,00".
    text.remove(QLatin1Char('-'));
    return text;
}

QString changeText(Currency received, Currency total) {
    return QString::fromStdString((received - total).formatBR(2));
}

Currency boxAmount(const QString& text) {
    return Currency::parseAny(text.trimmed().toStdString()).value_or(Currency());
}

// Works on a copy of the amounts, so the caller's lines stay untouched and must be compared with
// r.values to see what changed. Lines of zero or less are skipped and keep their value.
SumResult sumLines(const std::vector<PaymentLine>& lines, Currency total, const MethodFlag& methodFlag) {
    SumResult r;
    for (const PaymentLine& l : lines) r.values.push_back(l.valor);
    // Amounts are whole cents: a cent past the total is over it.
    const Currency limit = total;
    // Each cut restarts the walk, because the sum so far was built with the old amount. With a
    // total of 100,00, a single card line of 130,00 is cut to 100,00 and the second pass finishes.
    // A card of 60,00 followed by a cheque of 70,00 never settles: the cheque becomes 100,00, the
    // sum is 160,00 again, and after ten passes finished stays false.
    for (int pass = 0; pass < 10; ++pass) {
        Currency sum;
        int cut = -1;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (r.values[i] <= Currency()) continue;
            sum += r.values[i];
            // The limit is tested on the running sum, so the order of the lines matters: the line
            // cut is the first non-cash one at which the sum stands above the total, even if cash
            // before it carried the sum there.
            if (sum > limit && lines[i].formaPgto != kCash) {
                cut = static_cast<int>(i);
                break;
            }
            // Each positive line whose method has a numeric flag overwrites the marker, so the
            // last such line decides. A method without a flag leaves it as it was.
            if (methodFlag)
                if (const std::optional<int> flag = methodFlag(lines[i].formaPgto)) r.marca = *flag == 1;
        }
        if (cut >= 0) {
            // A card, cheque or other line may not carry the sum over the total.
            r.values[cut] = total;
            r.current = cut;
            continue;
        }
        r.finished = true;
        r.sum = sum;
        r.current = -1;
        if (total <= sum) {
            r.covered = true;
        } else if (total - sum < kSmallShortfall) {
            // The limit of two cents is exclusive, so for whole cents only a gap of 0,01 gets
            // here. With a total of 10,00 and cash of 9,99, the cash line becomes 10,00. A cash
            // line at zero can take the cent too; one that would still not be positive is left
            // alone.
            const Currency missing = total - sum;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].formaPgto != kCash) continue;
                if (r.values[i] + missing > Currency()) {
                    r.values[i] += missing;
                    r.toppedUp = true;
                    r.current = static_cast<int>(i);
                }
                // Only the first cash line is considered, whether or not it took the cent.
                break;
            }
        }
        return r;
    }
    return r;
}

// The received amount is expected to include this line already, which is why the shortfall is
// added on top. With a total of 100,00, 50,00 received and 20,00 on this line, it becomes 70,00. A
// line already at 100,00 with 30,00 received is replaced by the shortfall, 70,00. If 100,00 is
// received in full, the line goes to zero.
Currency spaceValue(Currency lineValue, Currency total, Currency received) {
    const Currency shortfall = total - received;
    if (lineValue < total && shortfall > Currency()) return lineValue + shortfall;
    if ((received - total).rounded(2).isZero()) return Currency();
    if (shortfall > Currency()) return shortfall;
    return lineValue;
}

PrepaidCheck checkPrepaid(bool cardLoaded, Currency credit, Currency lineValue) {
    // A line without an amount takes nothing from any card.
    if (lineValue <= Currency()) return PrepaidCheck::Ok;
    if (!cardLoaded) return PrepaidCheck::NoCard;
    // A line equal to the credit passes: with a credit of 50,00, a line of 50,00 is taken and one
    // of 50,01 is refused.
    if (credit < lineValue) return PrepaidCheck::OverCredit;
    return PrepaidCheck::Ok;
}

QString prepaidMessage(PrepaidCheck check) {
    switch (check) {
        case PrepaidCheck::NoCard:
            return QStringLiteral(
                "Essa forma de pagamento só vale com o cartão pré-pago do cliente: feche o pagamento, "
                "busque o cartão em \"Buscar cartão pré-pago\" e receba de novo.");
        case PrepaidCheck::OverCredit:
            return QStringLiteral(
                "Valor maior que o crédito remanescente do cartão pré-pago: o valor da "
                "linha voltou a 0,00.");
        case PrepaidCheck::Ok:
            break;
    }
    return {};
}

// Builds the ticket as plain text, one list entry per printed line, with empty entries as blank
// lines. The received and change texts are printed as given, so they match what the form showed,
// while the total is formatted here.
QStringList changeVoucherLines(const ChangeVoucher& v) {
    const QString rule = QString(40, QLatin1Char('='));
    QStringList out = v.header;
    out << QString() << QStringLiteral("     C O N T R A - V A L E") << QString();
    out << QStringLiteral("ATENDENTE: ") + v.attendant << QString();
    out << rule
        << QStringLiteral("DATA/HORA:") + v.when.date().toString(QStringLiteral("dd/MM/yyyy")) +
               QStringLiteral(" - ") + v.when.time().toString(QStringLiteral("hh:mm:ss"))
        << rule << QString();
    out << QStringLiteral("        Valor da compra: ") + QString::fromStdString(v.total.formatBR(2));
    out << QStringLiteral(" Valor do vale recebido: ") + v.received;
    out << QStringLiteral("   Valor do CONTRA-VALE: ") + v.change;
    out << QString() << rule << QString();
    out << QStringLiteral("  *** VALOR DO CONTRA-VALE: ") + v.change + QStringLiteral(" ***") << QString();
    out << QStringLiteral("Número da Comanda adquirida: ") + v.saleCode;
    return out;
}

// ------------------------------------------------------------- datasets

std::vector<PaymentLine> readLines(Dataset& lines) {
    std::vector<PaymentLine> out;
    if (!lines.isOpen()) return out;
    const int id = lines.fieldIndex(QStringLiteral("ID")),
              forma = lines.fieldIndex(QStringLiteral("FormaPGTO")),
              valor = lines.fieldIndex(QStringLiteral("Valor")),
              tipo = lines.fieldIndex(QStringLiteral("Tipo")),
              parcelas = lines.fieldIndex(QStringLiteral("Parcelas")),
              ecf = lines.fieldIndex(QStringLiteral("ECF"));
    // A text column absent from the query reads as an empty string. ID and Valor have no such
    // fallback, so the query behind the dataset has to select them.
    auto text = [&](int row, int f) { return f < 0 ? QString() : lines.valueAt(row, f).toString(); };
    for (int r = 0; r < lines.recordCount(); ++r) {
        PaymentLine l;
        l.id = lines.valueAt(r, id).toLongLong();
        l.formaPgto = text(r, forma);
        l.valor = Dialect::readDecimal(lines.valueAt(r, valor)).orZero();
        l.tipo = text(r, tipo);
        l.parcelas = text(r, parcelas);
        l.ecf = text(r, ecf);
        out.push_back(l);
    }
    return out;
}

// The two lists are paired by position, so after must keep the order of before; surplus entries in
// the longer one are ignored. Rows are updated by ID, not through the dataset, so the current row
// plays no part in the writing.
void writeLineValues(Dataset& lines, const std::vector<PaymentLine>& before,
                     const std::vector<Currency>& after) {
    // A pending edit is posted first, since the re-read below replaces the rows it belongs to.
    if (lines.isEditing()) lines.post();
    bool changed = false;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) changed |= before[i].valor != after[i];
    if (!changed) return;
    Database& db = *lines.database();
    try {
        Transaction tx(db);
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i].valor == after[i]) continue;
            db.execute(QStringLiteral("update pagamentos set Valor = :PAR1 where ID = :PAR2"),
                       {{"PAR1", QVariant::fromValue(after[i])}, {"PAR2", before[i].id}});
        }
        tx.commit();
    } catch (...) {
        // The rows are re-read on failure too, so the grid shows what the database holds, and the
        // error still reaches the caller.
        lines.requery();
        throw;
    }
    lines.requery();
}

void restoreLines(Dataset& lines, const std::vector<PaymentLine>& saved) {
    if (!lines.isOpen()) return;
    // An edit in progress is thrown away rather than posted, because its amount is among those
    // being undone.
    if (lines.isEditing()) lines.cancel();
    const std::vector<PaymentLine> now = readLines(lines);
    std::vector<const PaymentLine*> changed;
    for (const PaymentLine& s : saved) {
        // Matched by ID because rows may have been added, removed or reordered since the copy was
        // taken. A saved line that no longer exists is skipped, not created again.
        const auto it =
            std::find_if(now.begin(), now.end(), [&](const PaymentLine& n) { return n.id == s.id; });
        if (it != now.end() && (it->valor != s.valor || it->parcelas != s.parcelas)) changed.push_back(&s);
    }
    if (changed.empty()) return;
    Database& db = *lines.database();
    try {
        Transaction tx(db);
        // A sale finished meanwhile (by a commit whose answer was lost, by
        // another station) keeps its lines: they are what it was paid with.
        const QVariant sale = db.scalar(QStringLiteral("select NumVenda from pagamentos where ID = :PAR1"),
                                        {{"PAR1", changed.front()->id}});
        // The lock is asked for before the standing is read, so that the answer still holds when
        // the rows are written. The sale is looked up from the first changed line, so saved must
        // hold the lines of one sale only.
        if (!sale.isNull() && lockSale(db, sale.toLongLong()) &&
            saleStanding(db, sale.toLongLong()) != SaleStanding::Open) {
            tx.rollback();
            lines.requery();
            return;
        }
        for (const PaymentLine* s : changed)
            db.execute(
                QStringLiteral("update pagamentos set Valor = :PAR1, Parcelas = :PAR2 where ID = :PAR3"),
                {{"PAR1", QVariant::fromValue(s->valor)},
                 {"PAR2", s->parcelas.isEmpty() ? QVariant() : QVariant(s->parcelas)},
                 {"PAR3", s->id}});
        tx.commit();
    } catch (...) {
        lines.requery();
        throw;
    }
    lines.requery();
}

// The order of the cases is the rule: an advance wins even when the box is ticked, and an issued
// note wins over the reasons for having none. An operator's untick is named before the paid
// methods, as it is the more direct cause.
QString noteOutlookText(const NoteOutlook& o) {
    if (o.advance)
        return QStringLiteral("Sem NFC-e própria: é um pagamento antecipado da comanda. A NFC-e da comanda, "
                              "quando ela for recebida, declara este pagamento.");
    if (o.issues && o.declaresAdvance)
        return QStringLiteral("A NFC-e será emitida, declarando o pagamento antecipado da comanda.");
    if (o.issues) return QStringLiteral("A NFC-e será emitida.");
    const QString tick = QStringLiteral(" Marque \"Emissão da NFC-E\" para emiti-la.");
    if (o.unticked) return QStringLiteral("Sem NFC-e: \"Emissão da NFC-E\" foi desmarcada.") + tick;
    if (!o.paid.isEmpty())
        return QStringLiteral("Sem NFC-e: o pagamento em %1 não emite a nota nesta estação.")
                   .arg(o.paid.join(QStringLiteral(" e "))) +
               tick;
    return QStringLiteral("Sem NFC-e até aqui: nenhuma forma de pagamento recebeu valor (digite o valor na "
                          "linha e toque em Enter).") +
           tick;
}

// ----------------------------------------------------------------- form

bool PaymentForm::emitsAlways() { return station::flag(QStringLiteral("Emite.txt")); }

Currency PaymentForm::saleTotal() {
    if (!DM1 || !DM1->Venda.isOpen()) return Currency();
    return DM1->Venda["TotalGeral"].asCurrency();
}

namespace {

// The sale whose items the receive read for the form, and the main
// connection's count of writes then (sale 0: none).
struct ItemsForForm {
    qint64 sale = 0;
    quint64 writes = 0;
};
// One record shared by every PaymentForm, which is why the receive can fill it without having a
// form at hand.
ItemsForForm itemsForForm;

}  // namespace

// Call it right after reading the items and before further writes on the main connection: a later
// write changes the count and makes show() read them again. The record is cleared first, so an
// early return leaves none behind.
void PaymentForm::itemsReadForForm() {
    itemsForForm = {};
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    itemsForForm = {DM1->Venda["Codigo"].asInt64(), DM1->Database->writes()};
}

void PaymentForm::show() {
    Dataset& lines = DM1->TabPagamentos;
    if (lines.isOpen() && !lines.isEmpty())
        lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("Dinheiro"), {true, true});
    const qint64 code = DM1->Venda["Codigo"].asInt64();
    // Taken and cleared in one step, so a record serves one showing only and cannot vouch for the
    // items at a later one.
    const ItemsForForm read = std::exchange(itemsForForm, {});
    Dataset& items = DM1->VendaDados;
    const QVariant* sale = items.params().find(QStringLiteral("PAR1"));
    // The items are kept only if the record names this sale, nothing was written since, and the
    // dataset still holds the same query for the same sale with no edit open. If one of these
    // fails, they are read again.
    const bool justRead = code != 0 && read.sale == code && read.writes == DM1->Database->writes() &&
                          items.isOpen() && !items.isEditing() && items.sql() == saleItemsSql() && sale &&
                          sale->toLongLong() == code;
    if (!justRead) items.open(saleItemsSql(), {{"PAR1", code}});
}

PaymentFormLists PaymentForm::activate() {
    PaymentFormLists out;
    m.LbMarca = QStringLiteral("0");
    m.CheckEmissao = false;
    tickedBySum_ = false;
    untickedByOperator_ = false;

    Dataset& venda = DM1->Venda;
    if (venda["FormaPGTO"].asString().isEmpty()) {
        venda.edit();
        venda["FormaPGTO"].setString(kCash);
        venda.post();
    }
    // Comes after the reset above, which would otherwise clear the tick of a station that always
    // issues or of a sale whose note is due.
    if (emitsAlways() || noteDue) {
        m.CheckEmissao = true;
        m.LbMarca = QStringLiteral("1");
    }

    DM1->CFOP.open(QStringLiteral("Select * from CadCFOP"));
    for (DM1->CFOP.first(); !DM1->CFOP.eof(); DM1->CFOP.next())
        out.cfopCodes << DM1->CFOP["Codigo"].asString();

    Dataset formas(DM1->Database, QStringLiteral("Select * from TabFormas order by formapgto"),
                   QStringLiteral("TabFormas"));
    formas.open();
    out.methods << kCash;
    bool credit = false;
    const QString saleMethod = venda["FormaPGTO"].asString();
    for (formas.first(); !formas.eof(); formas.next()) {
        out.methods << formas["FormaPGTO"].asString();
        // A sale whose own method is of type PRAZO has the received and change panels disabled
        // through receivedEnabled.
        if (formas["FormaPGTO"].asString() == saleMethod &&
            formas["Tipo"].asString() == QLatin1String("PRAZO"))
            credit = true;
    }

    Dataset& plans = DM1->IndiceParc;
    if (!plans.isOpen()) plans.open();
    for (plans.first(); !plans.eof(); plans.next()) out.plans << plans["Indice"].asString();

    // The bank and account of the cash-side bank entry: the operator's own,
    // or the shop's preferred ones.
    const UserRecord user = operatorRecord();
    Dataset& banks = DM1->CadBanco;
    if (!banks.isOpen()) banks.open();
    if (!user.zovar.isEmpty() && banks.locate(QStringLiteral("Codigo"), user.zovar))
        out.bankItems << banks["Codigo"].asString();
    Dataset& param = DM1->TabParametros;
    const bool hasParam = param.isOpen() && !param.isEmpty();
    out.bank =
        !user.zovar.isEmpty() ? user.zovar : (hasParam ? param["BancoPreferencia"].asString() : QString());
    // This locate puts CadBanco on the chosen bank, which the account search below reads its code
    // from. With no bank found, the accounts are not opened here.
    if (!out.bank.isEmpty() && banks.locate(QStringLiteral("Codigo"), out.bank)) {
        Dataset& accounts = DM1->CadConta;
        if (!accounts.isOpen()) accounts.open();
        accounts.locate(QStringLiteral("Banco"), banks["Codigo"].asInt64());
    }
    out.account =
        !user.conta.isEmpty() ? user.conta : (hasParam ? param["ContaPreferencia"].asString() : QString());

    // The received box starts from the receivable already recorded for the sale.
    m.Edit1.clear();
    m.Edit3.clear();
    Currency first;
    if (DM1->Receber.isOpen() && !DM1->Receber.isEmpty()) {
        DM1->Receber.first();
        first = DM1->Receber["Valor"].asCurrency();
    }
    // The raw limit is 999,99: a receivable below it, such as 150,00, is shown as "150,00", and
    // larger ones go through plainNumber.
    m.Edit1 = first < Currency::fromRaw(9999900) ? QString::fromStdString(first.formatBR(2, false))
                                                 : plainNumber(first);
    out.receivedEnabled = !credit;

    if (DM1->TabFormas.isOpen() && !DM1->TabFormas.isEmpty())
        DM1->TabFormas.locate(QStringLiteral("FormaPGTO"), kCash, {true, true});
    return out;
}

bool PaymentForm::sum() {
    // Cleared before anything can return, so an early exit or an unfinished walk never leaves an
    // earlier "1" standing.
    m.LbVerificar = QStringLiteral("0");
    Dataset& formas = DM1->TabFormas;
    formas.open(QStringLiteral("Select * from TabFormas order by formapgto"));
    Dataset& lines = DM1->TabPagamentos;
    if (!lines.isOpen()) return false;
    const std::vector<PaymentLine> before = readLines(lines);
    // The lookup moves the current row of DM1->TabFormas, so code that runs after a sum cannot
    // count on where that dataset stood.
    const MethodFlag flag = [&formas](const QString& method) -> std::optional<int> {
        if (!formas.locate(QStringLiteral("FormaPGTO"), method)) return std::nullopt;
        return nfceFlagOf(formas["Desconsiderar"].asString());
    };
    const SumResult r = sumLines(before, saleTotal(), flag);
    writeLineValues(lines, before, r.values);
    // Without a flag from the walk the markers stay as they are. A flag of 1 is ignored once the
    // operator has unticked the box, but a flag of 0 is still applied.
    if (r.marca && !(*r.marca && untickedByOperator_)) {
        m.LbMarca = *r.marca ? QStringLiteral("1") : QStringLiteral("0");
        // The box shows the note the finish will issue.
        if (*r.marca && !m.CheckEmissao) {
            m.CheckEmissao = true;
            tickedBySum_ = true;
        } else if (!*r.marca && tickedBySum_) {
            // Only a tick made by an earlier sum is taken back; one from the operator, a line's
            // key or the activation stays.
            m.CheckEmissao = false;
            tickedBySum_ = false;
        }
    }
    if (r.current >= 0 && r.current < lines.recordCount()) {
        lines.moveTo(r.current);
    } else if (!lines.isEmpty()) {
        // Moving past the last row makes eof true, which enter() uses to tell that the next Enter
        // closes the list.
        lines.last();
        lines.next();  // the end of the list
    }
    // Tested after the values are written, so the cut amounts are already in the rows when the
    // operator is asked to redo them.
    if (!r.finished) {
        dialogs::error(QStringLiteral("Por favor refaça as formas de pagamento."));
        return false;
    }
    m.Edit1 = receivedText(r.sum);
    change();
    if (r.covered) m.LbVerificar = QStringLiteral("1");
    return true;
}

void PaymentForm::change() { m.Edit3 = changeText(boxAmount(m.Edit1), saleTotal()); }

void PaymentForm::tickIfFiscal(const QString& ecf) {
    if (!ticksNfceBox(ecf)) return;
    tickedBySum_ = false;  // the line's own key ticks it for good
    untickedByOperator_ = false;
    if (m.CheckEmissao) return;
    // Ticking the box is a click on it.
    m.CheckEmissao = true;
    m.LbMarca = QStringLiteral("1");
}

void PaymentForm::space() {
    Dataset& lines = DM1->TabPagamentos;
    if (!lines.isOpen() || lines.isEmpty()) return;
    if (lines.isEditing()) lines.post();
    tickIfFiscal(lines["ECF"].asString());
    change();
    // The received amount comes from the box, as the last sum or the operator left it, not from a
    // new count of the lines.
    const Currency value = spaceValue(lines["Valor"].asCurrency(), saleTotal(), boxAmount(m.Edit1));
    Database& db = *DM1->Database;
    Dataset& venda = DM1->Venda;
    try {
        // The line's amount and the sale's method are saved together, so a failure cannot leave
        // one without the other. The datasets must also leave edit mode on failure, before the
        // lines are re-read.
        Transaction tx(db);
        lines.edit();
        lines["Valor"].setCurrency(value);
        lines.post();
        venda.edit();
        venda["FormaPGTO"].setString(lines["FormaPGTO"].asString());
        venda.post();
        tx.commit();
    } catch (...) {
        if (lines.isEditing()) lines.cancel();
        if (venda.isEditing()) venda.cancel();
        lines.requery();
        throw;
    }
    sum();
}

// Works on the current line and expects it posted. Without a loaded card the credit passed is
// zero, but checkPrepaid answers NoCard before looking at it.
void PaymentForm::guardPrepaid() {
    Dataset& lines = DM1->TabPagamentos;
    Dataset& card = DM1->TabCartoesPDV;
    const bool loaded = card.isOpen() && !card.isEmpty();
    const PrepaidCheck check =
        checkPrepaid(loaded, loaded ? card["Valor"].asCurrency() : Currency(), lines["Valor"].asCurrency());
    if (check == PrepaidCheck::Ok) return;
    dialogs::error(prepaidMessage(check));
    lines.edit();
    lines["Valor"].setCurrency(Currency());
    lines.post();
}

bool PaymentForm::guardAmount() {
    Dataset& lines = DM1->TabPagamentos;
    const MoneyCheck check = checkAmount(lines["Valor"].asCurrency(),
                                         QStringLiteral("O valor de ") + lines["FormaPGTO"].asString());
    if (check) return true;
    dialogs::error(check.refusal + QStringLiteral(" O valor da linha voltou a 0,00."));
    lines.edit();
    lines["Valor"].setCurrency(Currency());
    lines.post();
    return false;
}

void PaymentForm::enter() {
    Dataset& lines = DM1->TabPagamentos;
    if (!lines.isOpen() || lines.isEmpty()) return;
    const bool atEnd = lines.eof() && !lines.isEditing();
    tickIfFiscal(lines["ECF"].asString());
    // The guards run over the whole list before sum(), so refused amounts are already zero when
    // the lines are added up and possibly cut. A line refused by guardAmount skips the prepaid
    // check, having nothing left to charge.
    if (atEnd) {
        Currency walked;
        for (lines.first(); !lines.eof(); lines.next()) {
            if (!guardAmount()) continue;
            if (isPrepaidCode(lines["ECF"].asString())) guardPrepaid();
            const Currency v = lines["Valor"].asCurrency();
            if (v > Currency()) walked += v;
        }
        sum();
        m.Edit1 = receivedText(walked);
        return;
    }
    if (lines.isEditing()) lines.post();
    const bool amountTaken = guardAmount();
    if (amountTaken && isPrepaidCode(lines["ECF"].asString())) guardPrepaid();
    if (amountTaken && isPixCode(lines["ECF"].asString())) {
        m.LbPix = plainNumber(lines["Valor"].asCurrency());
        if (dialogs::confirm(
                QStringLiteral("Você indicou uma forma de pagamento que indica PIX. Deseja gerar o QRCode?")))
            pix();
    }
    // Enter moves to the next line, which stays current after the sum.
    lines.next();
    // The ID is noted because sum() can re-read the rows and moves to a cut or topped-up line or
    // to the end, so the row position alone would be lost.
    const qint64 id = lines["ID"].asInt64();
    sum();
    lines.locate(QStringLiteral("ID"), id);
    change();
}

void PaymentForm::pix() {
    m.LbVerificar = QStringLiteral("0");
    sum();
    // The marker is tested instead of the result of sum(), which is also true when the walk
    // finished short of the total.
    if (m.LbVerificar != QLatin1String("1")) {
        dialogs::warning(
            QStringLiteral("Você deve completar as formas de pagamentos para poder buscar o pix"));
        return;
    }
    // The charge is for what the sale's PIX lines hold now, however it was
    // put there (Enter, Space, a function key), never for an amount left
    // from another line or sale.
    Currency onPix;
    // Adds up the positive PIX lines after the sum, so cuts are included: lines of 30,00 and 20,00
    // make one charge of 50,00. This replaces the single line's amount that enter() put in LbPix.
    for (const PaymentLine& l : readLines(DM1->TabPagamentos))
        if (isPixCode(l.ecf) && l.valor > Currency()) onPix += l.valor;
    m.LbPix = plainNumber(onPix);
    if (const MoneyCheck c = checkPixCharge(onPix); !c) {
        dialogs::warning(c.refusal);
        return;
    }
    if (hooks.openPix) hooks.openPix(m.LbPix);
}

void PaymentForm::checkEmissaoClick(bool ticked) {
    tickedBySum_ = false;
    const bool kept = emitsAlways() || noteDue;
    // An untick is remembered only where it can take effect. Where the note is kept on, the flag
    // stays false and the box is ticked again.
    untickedByOperator_ = !ticked && !kept;
    if (kept) {
        m.CheckEmissao = true;
        m.LbMarca = QStringLiteral("1");
        return;
    }
    m.CheckEmissao = ticked;
    m.LbMarca = ticked ? QStringLiteral("1") : QStringLiteral("0");
}

// Forgets both who ticked and who unticked the box, so a following sum neither takes this tick
// back nor holds on to an earlier refusal.
void PaymentForm::solicitar() {
    tickedBySum_ = false;
    untickedByOperator_ = false;
    m.LbMarca = QStringLiteral("1");
    m.CheckEmissao = true;
}

QString PaymentForm::noteOutlook() const {
    NoteOutlook o;
    o.advance = withoutNote;
    o.declaresAdvance = noteDue;
    // Either marker is enough, since a sum can set LbMarca to "0" while the box stays ticked.
    o.issues = m.CheckEmissao || m.LbMarca == QLatin1String("1");
    o.unticked = untickedByOperator_;
    if (DM1 && DM1->TabPagamentos.isOpen())
        for (const PaymentLine& l : readLines(DM1->TabPagamentos))
            if (l.valor > Currency() && !o.paid.contains(l.formaPgto)) o.paid << l.formaPgto;
    return noteOutlookText(o);
}

// Does not look for rows the sale already has, so a second call for the same sale would try to add
// another set.
void createPaymentRows(Database& db, qint64 codigo) {
    Dataset formas(&db, QStringLiteral("Select * from TabFormas order by formapgto"),
                   QStringLiteral("TabFormas"));
    formas.open();
    // A text of the method as it is written: none where it has none.
    auto text = [&formas](const char* field) {
        // A null text is passed on as a null value, while an empty one is written as empty.
        const QString s = formas[field].asString();
        return s.isNull() ? QVariant() : QVariant(s);
    };
    const QVariant today(QDateTime(zv::currentDate(), QTime(0, 0)));
    std::vector<QVariantList> rows;
    // The values follow the order of the column list below, so both must change together. ECF
    // receives the method's Desconsiderar as it is now; a later change to the method does not
    // reach rows already made.
    for (formas.first(); !formas.eof(); formas.next())
        rows.push_back({QVariant(codigo), text("FormaPGTO"), today, QVariant::fromValue(Currency(0)), text("Tipo"),
                        text("Desconsiderar")});
    // All in one statement.
    db.insertRows(QStringLiteral("pagamentos"),
                  {QStringLiteral("NumVenda"), QStringLiteral("FormaPGTO"), QStringLiteral("Data"),
                   QStringLiteral("Valor"), QStringLiteral("Tipo"), QStringLiteral("ECF")},
                  rows);
}

}  // namespace zv

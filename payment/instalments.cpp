/*
 * Turns the current credit line of a sale into receivables in two phases. planInstalments reads
 * the data module's current records, puts its questions to the operator and writes nothing.
 * writeInstalments works from the resulting plan, so a caller can fill chequeRows in between, and
 * stores receivables and cheques inside one transaction. createInstalments chains the two and then
 * reloads the sale's items and open receivables. The sale and its payment line must be the current
 * records of DM1 before planning starts.
 */
#include "payment/instalments.h"

#include <QRegularExpression>

#include "books/money_rules.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "station/login_state.h"

namespace zv {

namespace {

const QString kShortDate = QStringLiteral("dd/MM/yyyy");

}  // namespace

// Just the first two characters are read: "30/60/90" gives 30 and "7" gives 7, while "1+1" is cut
// to "1+", which is no number, so it falls back to 30.
int planStepDays(const QString& indice) {
    bool ok = false;
    const int days = indice.left(2).toInt(&ok);
    return ok ? days : 30;
}

// The equal share is rounded first and the last one is found by subtraction, so the sum is exact
// whichever way the rounding went: 100.00 in 3 gives 33.33, 33.33, 33.34, and 200.00 in 3 gives
// 66.67, 66.67, 66.66.
std::vector<Currency> instalmentValues(Currency amount, int count) {
    // Keeps the division from a zero divisor and guarantees that out.back() has an element.
    if (count < 1) count = 1;
    const Currency each = (amount / Currency(count)).rounded(2);
    std::vector<Currency> out(static_cast<size_t>(count), each);
    out.back() = amount - each * static_cast<long long>(count - 1);
    return out;
}

// Steps are days, not calendar months: 31/01/2024 plus 30 gives 01/03/2024. A count below 1 gives
// an empty list, unlike instalmentValues, so the caller has to settle the count before calling
// both.
QList<QDate> dueDates(const QDate& first, int stepDays, int count) {
    QList<QDate> out;
    QDate d = first;
    for (int n = 0; n < count; ++n) {
        out << d;
        d = d.addDays(stepDays);
    }
    return out;
}

bool firstDueToday(const QString& indice) {
    // A plan paid at once ("A VISTA", "1X - Vista"), or one that opens with
    // a down payment ("1+1": one now and one a step later; "1+3").
    static const QRegularExpression downPayment(QStringLiteral("^\\s*\\d+\\s*\\+"));
    return indice.contains(QStringLiteral("VISTA"), Qt::CaseInsensitive) || downPayment.match(indice).hasMatch();
}

// The four-digit form goes first, so a year typed in full stands as typed. "15/03/24" fails there,
// is read by Qt as 1924 and moved to 2024. Text that fits neither form comes back as an invalid
// date, which the caller must test.
QDate typedDate(const QString& text) {
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, kShortDate);
    if (!d.isValid()) {
        d = QDate::fromString(t, QStringLiteral("dd/MM/yy"));
        // Two-digit years are of this century.
        if (d.isValid() && d.year() < 2000) d = d.addYears(100);
    }
    return d;
}

Currency InstalmentPlan::total() const {
    Currency sum;
    for (const Currency& v : values) sum += v;
    return sum;
}

// The early return for a non-financial CFOP happens before plan.sale is set; createInstalments
// relies on that 0 to tell that the operation did not apply. A sale without items gets its number
// and method but keeps financial false, so writeInstalments does nothing for it.
InstalmentPlan planInstalments() {
    InstalmentPlan plan;
    Dataset& venda = DM1->Venda;
    Dataset& line = DM1->TabPagamentos;
    Database& db = *DM1->Database;

    Dataset& cfop = DM1->CFOP;
    if (!cfop.isOpen()) cfop.open();
    if (!cfop.locate(QStringLiteral("Codigo"), venda["CFOP"].asString()) ||
        cfop["Financeiro"].asString() != QLatin1String("SIM"))
        return plan;

    plan.sale = venda["Codigo"].asInt64();
    plan.method = line["FormaPGTO"].asString();
    // The sale's items as the database holds them: a second credit line of
    // the same sale gets its own receivables too.
    const bool items = db.scalar(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                                 {{"PAR1", plan.sale}})
                           .toLongLong() > 0;
    if (items) {
        Dataset& plans = DM1->IndiceParc;
        // The plans as the back office keeps them now.
        if (plans.isOpen())
            plans.requery();
        else
            plans.open();
        // These values stand when the line's plan name is not found: a count of 0 leads to the
        // warning and the single instalment below, without interest.
        int count = 0;
        double juros = 0;
        int step = 30;
        const QString planName = line["Parcelas"].asString();
        if (plans.locate(QStringLiteral("Indice"), planName)) {
            count = plans["Parcelas"].asInt();
            juros = plans["Juros"].asDouble();
            step = planStepDays(plans["Indice"].asString());
        }
        const QString proposed =
            zv::currentDate().addDays(firstDueToday(planName) ? 0 : step).toString(kShortDate);
        const QString answer =
            dialogs::input(QStringLiteral("Data Inicial"),
                           QStringLiteral("Digite a data do primeiro recebimento:"), proposed);
        const QDate first = typedDate(answer);
        // Thrown before any write, so the operation can simply be started again.
        if (!first.isValid()) throw EZvConvertError("'" + answer.toStdString() + "' não é uma data válida");
        if (count < 1) {
            dialogs::error(QStringLiteral(
                "Atenção! \n\nO índice de parcelas escolhido é inexistente com isso o sistema irá "
                "colocar UMA ÚNICA parcela"));
            count = 1;
        }
        // Set once the date has been accepted and the count is at least 1; writeInstalments writes
        // nothing without it.
        plan.financial = true;
        // Interest goes on the whole amount before the split: 100.00 at 10 per cent in 3 becomes
        // 110.00, then 36.67, 36.67 and 36.66.
        plan.values = instalmentValues(amountWithInterest(line["Valor"].asCurrency(), juros), count);
        plan.dates = dueDates(first, step, count);
        plan.customer = venda["Cliente"].asString();
        if (DM1->CadCliFornec.isOpen() && !DM1->CadCliFornec.isEmpty())
            plan.customerId = DM1->CadCliFornec["ID"].value();
        plan.city = db.scalar(QStringLiteral("select Cidade from Cli_fornec where Nome = :PAR1"),
                              {{"PAR1", plan.customer}});
        plan.invoice = venda["TotalGeral"].asCurrency();
        plan.branch = loginState().branch;
        plan.user = loginState().user;
    }

    Dataset& formas = DM1->TabFormas;
    if (!formas.isOpen()) formas.open();
    // Asked even for a sale without items. The answer is just recorded in the plan: no cheque is
    // collected here.
    if (formas.locate(QStringLiteral("FormaPGTO"), plan.method) &&
        formas["Executar"].asString() == QLatin1String("CHEQUE"))
        plan.cheques =
            dialogs::ask(DialogKind::Confirmation, QStringLiteral("Você deseja cadastrar os cheques?"), {},
                         DialogButtons::YesNo) == DialogButton::Yes;
    return plan;
}

// The value must equal the instalment to the cent, neither more nor less. The index is 0-based but
// the message counts from 1, so n = 1 speaks of "parcela 2".
QString chequeInstalmentRefusal(const InstalmentPlan& plan, size_t n, Currency value) {
    if (n >= plan.values.size())
        return QStringLiteral("As %1 parcelas da venda já têm cheque: não há parcela para outro.")
            .arg(plan.values.size());
    if (value == plan.values[n]) return {};
    return QStringLiteral("O cheque da parcela %1 é de %2, o valor da parcela (foi digitado %3): digite %2.")
        .arg(n + 1)
        .arg(reais(plan.values[n]), reais(value));
}

int writeInstalments(Database& db, const InstalmentPlan& plan) {
    if (!plan.financial || plan.values.empty()) return 0;
    const QString code = QString::number(plan.sale);
    // TOP 0 brings the columns without rows: the dataset serves only for appending.
    Dataset receivable(&db, QStringLiteral("Select TOP 0* from ContasReceber"), QStringLiteral("Receber"));
    try {
        Transaction tx(db);
        receivable.open();
        for (size_t n = 0; n < plan.values.size(); ++n) {
            receivable.append();
            receivable["Descricao"].setString(QStringLiteral("REF. VENDA ") + code);
            receivable["Filial"].setString(plan.branch);
            receivable["DataConta"].setDate(zv::currentDate());
            receivable["PlanoContas"].setString(QStringLiteral("Venda: ") + code);
            receivable["Cliente"].setString(plan.customer);
            receivable["CodCli"].setValue(plan.customerId);
            receivable["Praca"].setValue(plan.city);
            receivable["ValorFatura"].setCurrency(plan.invoice);
            receivable["NumDocumento"].setString(code);
            receivable["Valor"].setCurrency(plan.values[n]);
            receivable["DataVencimento"].setDate(plan.dates.value(static_cast<qsizetype>(n)));
            receivable["Portador"].setString(plan.method);
            receivable["Status"].setString(QStringLiteral("Aberta"));
            receivable["Estilo"].setString(QStringLiteral("UN"));
            receivable["Parcelas"].setString(QString::number(n + 1));
            receivable.postNextCode(QStringLiteral("Codigo"));
            DM1->writeHistory(plan.user, QStringLiteral(" INSERIU A CONTA A RECEBER PARA O CLIENTE: ") +
                                             plan.customer + QStringLiteral(" sobre a venda: ") + code);
        }
        // Fewer cheques than instalments is accepted, but a surplus or differing one throws here,
        // before the commit, so the receivables posted above are not kept either.
        for (size_t n = 0; n < plan.chequeRows.size(); ++n) {
            // Each cheque pays its instalment, of its amount.
            if (n >= plan.values.size() || plan.chequeRows[n].valor != plan.values[n])
                throw EZvException(chequeInstalmentRefusal(plan, n, plan.chequeRows[n].valor).toStdString());
            Cheque c = plan.chequeRows[n];
            // The copy takes the plan's sale number, whatever the typed cheque carried.
            c.sale = plan.sale;
            recordCheque(db, c, plan.user);
        }
        tx.commit();
    } catch (...) {
        // The history keeps the rows it appended: start it afresh.
        try {
            // A database failure in this reopening is swallowed so that the rethrow below still
            // delivers the original exception to the caller.
            DM1->Historico.open();
        } catch (const DbError&) {
        }
        throw;
    }
    return static_cast<int>(plan.values.size());
}

InstalmentRun createInstalments() {
    InstalmentRun run;
    const InstalmentPlan plan = planInstalments();
    run.cheques = plan.cheques;
    // From here on financial means that the operation ran; created can still be 0, as for a sale
    // without items.
    if (plan.sale == 0) return run;  // not a financial operation: nothing was asked
    run.financial = true;
    run.created = writeInstalments(*DM1->Database, plan);

    const Dialect& d = DM1->Database->dialect();
    DM1->VendaDados.open(QStringLiteral("Select * from VendaDados where codigovenda =:PAR1 and local = :PAR2 "
                                        "order by CodigoItem"),
                         {{"PAR1", plan.sale}, {"PAR2", QStringLiteral("P2")}});
    // Finds the rows by what writeInstalments stored: the sale number in NumDocumento and the
    // status "Aberta". Receivables written earlier for the same sale therefore appear too.
    DM1->Receber.open(QStringLiteral("Select * from ContasReceber where %1 and %2 order by Codigo")
                          .arg(d.like(QStringLiteral("status"), QStringLiteral(":PAR1")),
                               d.like(QStringLiteral("NumDocumento"), QStringLiteral(":PAR2"))),
                      {{"PAR1", QStringLiteral("Aberta")}, {"PAR2", escapeLike(QString::number(plan.sale))}});
    return run;
}

}  // namespace zv

// The closing's statements and its two reports (step 3 of cash_closing.h).
#include "payment/cash_closing.h"

#include <QDir>
#include <QRegularExpression>

#include "payment/cash_register.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/program_end.h"

namespace zv {

namespace {

const QString kSigns = QStringLiteral("========================================");
const QString kFinalMessage = QStringLiteral("O sistema será finalizado agora. Clique em OK para continuar");

// An amount as the reports print it: "R$ 1.234,56", "-R$ 57,90".
QString rs(Currency value) {
    // closingReport recognises an amount by this shape: an optional minus, the symbol, one space,
    // then no more blanks. If it changes, the pattern there has to follow, or totals lose their
    // own column.
    return value < Currency() ? QStringLiteral("-R$ ") + moneyText(-value)
                              : QStringLiteral("R$ ") + moneyText(value);
}

}  // namespace

// --------------------------------------------------------------- reports

ClosingStatement buildStatement(const StatementInput& in) {
    ClosingStatement st;
    // Lines common to the two statements go through here, which keeps them in the same order in
    // both; the other lambda feeds the full statement alone.
    auto both = [&st](const QString& line) {
        st.complete << line;
        st.simplified << line;
    };
    auto complete = [&st](const QString& line) { st.complete << line; };
    const ClosingTotals& t = in.totals;

    // Lines a reader adds as printed: the sales and the float on lines of
    // their own, their sum; the count with the withdrawals, their sum; the
    // difference of the two sums (which the lines' differences add up to).
    // The drawer holds the float, so a difference without it would show
    // the float as missing or over: there is none.
    complete(kSigns);
    complete(QString());
    both(QStringLiteral("Total DE VENDAS: ") + rs(t.sales));
    both(QStringLiteral("Saldo inicial: ") + rs(t.openingFloat));
    both(QStringLiteral("Total DE VENDAS com saldo inicial: ") + rs(t.salesWithFloat()));
    both(QStringLiteral("Total DE DESCONTOS INFORMADOS: ") + rs(t.discounts));
    // typed already includes the withdrawals, so they are taken off to show the count: with 500,00
    // typed and 100,00 withdrawn the full statement reads 400,00, then 100,00, then 500,00 as
    // their sum.
    complete(QStringLiteral("Total digitado: ") + rs(t.typed - t.withdrawals));
    both(QStringLiteral("Total SANGRIAS: ") + rs(t.withdrawals));
    if (!in.withdrawals.empty()) {
        both(QStringLiteral(" *Sangrias"));
        for (const auto& [description, amount] : in.withdrawals)
            both(QStringLiteral("   * ") + description + QLatin1Char(' ') + moneyText(amount));
    }
    both(QStringLiteral("Total digitado + Sangrias: ") + rs(t.typed));
    complete(QStringLiteral("Total digitado discriminado: ") + t.breakdown);
    complete(QStringLiteral("Total diferença com saldo: ") + rs(t.differenceWithFloat()));
    complete(QStringLiteral("Lastro final para o prox. dia: ") + rs(in.nextFloat));
    complete(kSigns);
    both(QStringLiteral("Quantidade pedidos: ") + QString::number(in.orders));
    complete(QString());
    complete(kSigns);
    // An unset list leaves the section out; a set but empty one still prints the headings.
    if (in.products) {
        both(QStringLiteral("Produtos vendidos: "));
        both(QStringLiteral("Quant.   Descricao "));
        for (const auto& [quantity, description] : *in.products)
            both(plainNumber(Currency::fromDouble(quantity)) + QStringLiteral("    ") + description);
    }
    if (in.actions) {
        complete(kSigns);
        complete(QStringLiteral("Produtos excluidos: "));
        complete(kSigns);
        for (const QString& a : *in.actions) complete(a);
        complete(kSigns);
    }
    return st;
}

// Lays out one printout: header, a detail band per payment line, then the statement. It walks the
// dataset it is given and leaves the cursor at the end, so a caller must not count on the current
// row afterwards. The bands take their amounts from the dataset and the parameters, while the
// statement arrives ready made from buildStatement.
ReportForm closingReport(bool complete, Dataset& lines, const QString& attendant, Currency openingFloat,
                         Currency nextFloat, Currency withdrawals, const QStringList& statement,
                         const QDateTime& when) {
    PageSetup page;
    page.paperMm = QSizeF(74, 1200);
    // Roll paper: the page ends where the report does, not 1.2 m further.
    page.continuous = true;
    page.marginsMm = QMarginsF(2.5, 3.0, 1.0, 0);
    page.innerMarginMm = 1.2;
    ReportForm report(
        complete ? QStringLiteral("Fechamento de caixa") : QStringLiteral("Fechamento de caixa simplificado"),
        page);
    const double w = report.bandWidthMm();
    // The method's name gets what the money columns leave. On a band 70 mm wide the full report
    // has two columns of 19.6 and 30.8 for the name; the simplified one has a single column of 28
    // and leaves 42.
    const double col = complete ? w * 0.28 : w * 0.4;  // width of a money column
    const double methodWidth = w - (complete ? 2 : 1) * col;
    auto cell = [](const QString& text, double left, double width, ReportAlign align, bool bold = false) {
        ReportCell c;
        c.text = text;
        c.left = left;
        c.width = width;
        c.align = align;
        c.font.bold = bold;
        return c;
    };

    ReportBand& header = report.header();
    header.text(QStringLiteral("Fechamento de caixa"), {12, true})
        .labelled(QStringLiteral("Data:"), when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))
        .labelled(QStringLiteral("Atendente:"), attendant)
        .labelled(QStringLiteral("Saldo inicial:"), moneyText(openingFloat));
    if (complete) header.labelled(QStringLiteral("Lastro:"), moneyText(nextFloat));
    std::vector<ReportCell> titles = {
        cell(QStringLiteral("Forma PGTO.:"), 0, methodWidth, ReportAlign::Left, true),
        cell(QStringLiteral("Sistema"), methodWidth, col, ReportAlign::Right, true)};
    if (complete)
        titles.push_back(cell(QStringLiteral("Digitado"), methodWidth + col, col, ReportAlign::Right, true));
    header.line(titles).rule();

    // The cash line is known by its position, so the counter has to advance together with the
    // cursor. Without a cash line the optional is empty, equals no index, and the expected amount
    // is not printed.
    const std::optional<int> cash = cashLineOf(lines);
    int at = 0;
    for (lines.first(); !lines.eof(); lines.next(), ++at) {
        ReportBand& d = report.addDetail();
        const Currency recorded = lines["Sistema"].asCurrency();
        std::vector<ReportCell> row = {cell(lines["FormaPGTO"].asString(), 0, methodWidth, ReportAlign::Left),
                                       cell(rs(recorded), methodWidth, col, ReportAlign::Right)};
        // The simplified report stops at the recorded amount: the count, the expected cash and the
        // difference stay off it.
        if (!complete) {
            d.line(row);
            continue;
        }
        row.push_back(cell(rs(lines["Digitado"].asCurrency()), methodWidth + col, col, ReportAlign::Right));
        d.line(row);
        // The drawer's line: what it should hold on lines of their own, so
        // that counted less expected is the difference printed under it.
        if (cash == at) {
            const auto sub = [&](const QString& label, Currency value) {
                d.line({cell(label, 0, methodWidth, ReportAlign::Right),
                        cell(rs(value), methodWidth, col, ReportAlign::Right)});
            };
            // Withdrawals come in as a positive amount and the label carries the minus: 300,00
            // recorded, + 100,00 of float, - 50,00 withdrawn.
            sub(QStringLiteral("+ Saldo inicial"), openingFloat);
            sub(QStringLiteral("- Sangrias"), withdrawals);
            sub(QStringLiteral("= Esperado"), expectedOnLine(recorded, true, openingFloat, withdrawals));
        }
        // The difference is taken from the line as stored, not worked out again here.
        d.line({cell(QStringLiteral("Diferença"), methodWidth, col, ReportAlign::Right),
                cell(rs(lines["Diferenca"].asCurrency()), methodWidth + col, col, ReportAlign::Right)});
    }
    ReportBand& summary = report.summary();
    summary.rule().text(QStringLiteral("Demonstrativo:"), {8, true});
    // A total's label on the left and its amount on the right of one line:
    // a long label wraps in its own column, never the amount.
    static const QRegularExpression total(QStringLiteral("^(.*:)\\s*(-?R\\$ \\S+)$"));
    const ReportFont small{7.5, false};
    for (const QString& line : statement) {
        // "Total SANGRIAS: R$ 50,00" splits into "Total SANGRIAS:" and "R$ 50,00", while
        // "Quantidade pedidos: 12" has no currency symbol, does not match and is printed whole.
        const QRegularExpressionMatch m = total.match(line);
        // The amount takes its measured width plus half a millimetre, capped at 40 per cent of the
        // band so the label keeps at least 60. Without a match the width is 0 and the text gets
        // the whole band.
        const double amountWidth =
            m.hasMatch() ? std::min(w * 0.4, report.textWidthMm(small, m.captured(2)) + 0.5) : 0;
        ReportCell label = cell(m.hasMatch() ? m.captured(1) : line, 0, w - amountWidth, ReportAlign::Left);
        label.font = small;
        label.wrap = true;
        if (!m.hasMatch()) {
            summary.line({label});
            continue;
        }
        ReportCell amount = cell(m.captured(2), w - amountWidth, amountWidth, ReportAlign::Right);
        amount.font = small;
        summary.line({label, amount});
    }
    return report;
}

// Gathers what the statements need, builds both reports, saves them as PDF and lets an
// administrator print one. The final message and endProgram follow whatever was answered, so
// anything that must be stored has to be stored before this call.
void produceClosingReports(const ClosingPeriod& period, const QString& user, const ClosingResult& result) {
    Database& db = *DM1->Database;
    StatementInput in;
    in.totals = result.totals;
    in.nextFloat = result.nextFloat;
    in.withdrawals = result.withdrawalRows;
    // The orders the closing counted, as the run said them ("Vendas
    // detectadas"): the same sales whose money the lines hold.
    in.orders = result.totals.salesFound;
    // The products sold are listed whenever they are asked for: the ranking
    // the administrator's run built, or else one built now.
    if (dialogs::confirm(QStringLiteral("Deseja imprimir os produtos vendidos no dia?")) &&
        (result.rankingBuilt || rebuildRanking(db, user, period))) {
        // A ranking is at hand here: the run's own, or one rebuilt for the same user and period.
        // If rebuilding returns false, products stays unset and the section drops out of both
        // statements.
        Dataset ranking(&db, QStringLiteral("select Descricao, Quant from RankingProd order by Quant desc"));
        ranking.open();
        std::vector<std::pair<double, QString>> products;
        for (ranking.first(); !ranking.eof(); ranking.next())
            products.emplace_back(ranking["Quant"].asDouble(), ranking["Descricao"].asString());
        in.products = std::move(products);
    }
    if (dialogs::confirm(QStringLiteral("Deseja imprimir as ações do dia?"))) {
        QStringList actions;
        try {
            actionLog().open();
            // The action log has its own database, so the dataset is bound to that one and not to
            // db. The search text travels as a parameter, which keeps its percent signs away from
            // QString::arg.
            Dataset log(actionLog().database().get(), QStringLiteral("TabMovimento"));
            log.open(
                QStringLiteral("select movimento from TabMovimento where data >= :PAR1 and data <= :PAR2 "
                               "and %1 order by data")
                    .arg(
                        log.database()->dialect().like(QStringLiteral("movimento"), QStringLiteral(":PAR3"))),
                {{"PAR1", period.start},
                 {"PAR2", period.end},
                 {"PAR3", QStringLiteral("%Produto excluido: \"%")}});
            for (log.first(); !log.eof(); log.next()) actions << log["movimento"].asString();
        } catch (const DbError&) {
            // The list ends where the reading failed.
        }
        // Assigned even when the log could not be read, so the headings still appear, with the
        // rows read before the failure or none.
        in.actions = actions;
    }
    const ClosingStatement st = buildStatement(in);

    // One reading of the clock serves both headers and the file names, so a closing near midnight
    // cannot show one date and be filed under another.
    const QDateTime now = zv::currentDateTime();
    const ClosingTotals& t = result.totals;
    const ReportForm complete = closingReport(true, DM1->FechaCaixa, result.inForce.usuario, t.openingFloat,
                                              result.nextFloat, t.withdrawals, st.complete, now);
    const ReportForm simplified = closingReport(false, DM1->FechaCaixa, result.inForce.usuario, t.openingFloat,
                                                result.nextFloat, t.withdrawals, st.simplified, now);
    QDir(stationDir()).mkpath(QStringLiteral("Fechamentos"));
    const QDate today = now.date();
    // Each export has its own try: a PDF that cannot be written is reported and the other is still
    // attempted. The pairs hold pointers, so the forms are not copied.
    for (const auto& [form, simple] : {std::pair{&complete, false}, std::pair{&simplified, true}}) {
        try {
            form->exportPdf(closingReportPath(today, user, simple));
        } catch (const ReportError& e) {
            dialogs::warning(QStringLiteral("O relatório de fechamento não foi gravado: ") +
                             QString::fromStdString(e.Message()));
        }
    }

    // Other users get no printout from here. For an administrator, any answer but Yes picks the
    // simplified report.
    if (result.inForce.isAdministrator()) {
        const bool full =
            dialogs::ask(
                DialogKind::Confirmation,
                QStringLiteral("Deseja imprimir o relatório COMPLETO? Caso selecione o não o sistema irá "
                               "imprimir o SIMPLIFICADO"),
                {}, DialogButtons::YesNo) == DialogButton::Yes;
        const ReportForm& chosen = full ? complete : simplified;
        printReport(chosen);
        previewReport(chosen);
    }
    dialogs::information(kFinalMessage);
    endProgram();
}

}  // namespace zv

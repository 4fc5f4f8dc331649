/*
 * Writes the cancellation of a sale's NFC-e and takes the sale back out of the books: payments,
 * receivables, bank entries, prepaid credit, advances, stock and promotional credit.
 * gravarCancelamento runs registrarComEstorno in one transaction: lock the sale, measure the cash
 * drawers, record the cancellation, reverse the sale, measure the drawers again.
 * estornoRecusadoAgora puts the same steps through a trial run, so its answer comes from the code
 * that does the work. The steps share state through the tables, above all Venda.Status and
 * PagamentoAntecipado.Aplicado, so whatever depends on the old values is read before they change.
 * Refusals travel as exceptions that leave before the commit.
 */
#include "nfce/nfce_cancelamento.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

#include "books/sale_ledger.h"
#include "books/sale_state.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_numbering.h"
#include "payment/cash_register.h"
#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/fit_to_column.h"
#include "stock/stock.h"

namespace zv {

namespace {

// A prepaid card's movement that gives the credit of a reversed sale back.
const QString kEstornoPrePago = QStringLiteral("Estorno");
// Written on each returned movement and searched for by devolverCreditoPrePago to net out credit
// already given back. The text, both trailing spaces included, must stay equal to that of the
// stored rows, or an earlier return would not be found and the credit would go back twice.
const QString kJustificativaEstornoPrePago = QStringLiteral("Entrada - Estorno da venda:  ");

// `texto` is joined straight to the user name, so the callers start it with a space. The whole
// sentence is fitted to the Historico column before the insert.
void historico(Database& db, const QString& usuario, const QString& texto) {
    db.insert(QStringLiteral("HistoricoSistema"),
              {{"Data", zv::currentDateTime()},
               {"Historico", fitToColumn(db, QStringLiteral("HistoricoSistema"), QStringLiteral("Historico"),
                                         QStringLiteral("O USUÁRIO: ") + usuario + texto)}});
}

}  // namespace

// Stores the outcome of the cancellation event on the sale, on the note's number and in the system
// history, together or not at all. It touches neither money nor stock; estornarVenda does that.
// MotivoNFCE gets the event's code and reason joined, so code 135 gives "135 - " followed by the
// reason.
void registrarCancelamento(Database& db, qint64 venda, const SerieNFCe& serie, int numero,
                           const ResultadoEvento& evento, const QString& usuario) {
    Transaction t(db);
    db.execute(QStringLiteral("update Venda set Status = :PAR1, MotivoNFCE = :PAR2 where Codigo = :PAR3"),
               {{"PAR1", status::kNfceCancelada},
                {"PAR2", fitToColumn(db, QStringLiteral("Venda"), QStringLiteral("MotivoNFCE"),
                                     QString::number(evento.cStat) + QStringLiteral(" - ") + evento.motivo)},
                {"PAR3", venda}});
    // A sale without a positive note number has no number to mark as cancelled; the status and the
    // history line are still written.
    if (numero > 0)
        registrarNumeroNFCe(db, serie, numero,
                            {kNumeroCancelado, {}, {}, QStringLiteral("Cancelamento: ") + evento.protocolo, {}});
    historico(db, usuario,
              QStringLiteral(" CANCELOU A NFCE Nº %1 DA VENDA Nº %2 (PROTOCOLO DO EVENTO: %3)")
                  .arg(numero)
                  .arg(venda)
                  .arg(evento.protocolo));
    t.commit();
}

// Only the exact text "Sim", after trimming, grants the permission. An empty value or any other
// spelling, "SIM" included, counts as no.
bool podeEstornar(Database& db, const QString& usuario) {
    return db.scalar(QStringLiteral("select Estorno from Cad_usu where Usuario = :PAR1"), {{"PAR1", usuario}})
               .toString()
               .trimmed() == QLatin1String("Sim");
}

namespace {

// The prepaid credit the sale `venda` took goes back to each card it came
// from, with a movement of its own ("Estorno") beside the one that took it.
void devolverCreditoPrePago(Database& db, qint64 venda) {
    // Works on the net amount per card, so running it again for the same sale gives nothing more
    // back. With two takings of 30 and 20 on one card the net is 50, which is returned; once an
    // "Estorno" of 50 stands beside them the net is 0 and the card is skipped.
    const QString codigo = QString::number(venda);
    struct Saida {
        QVariant cartao, cliente;
        Currency valor;
    };
    std::vector<Saida> saidas;
    {
        QSqlQuery q = db.run(QStringLiteral("select IDCartao, NomeCliente, Valor, FormaPGTO from LancamentosCreditos "
                                            "where Justificativa in (:PAR1, :PAR2) order by ID"),
                             {{"PAR1", QStringLiteral("Saída - Venda:  ") + codigo},
                              {"PAR2", kJustificativaEstornoPrePago + codigo}});
        while (q.next()) {
            const Currency valor = Dialect::readDecimal(q.value(2))
                                       .orRefuse(QStringLiteral("O valor do crédito pré-pago da venda"), q.value(2));
            // Takings and returns come out of the same query, and FormaPGTO tells them apart: a
            // return is subtracted from its card's sum, anything else is added.
            const bool devolucao = q.value(3).toString() == kEstornoPrePago;
            auto it = std::find_if(saidas.begin(), saidas.end(),
                                   [&](const Saida& s) { return s.cartao == q.value(0); });
            // The first movement of a card opens its entry and gives the customer name that the
            // return will carry; later movements only change the amount.
            if (it == saidas.end()) it = saidas.insert(saidas.end(), Saida{q.value(0), q.value(1), Currency()});
            it->valor += devolucao ? Currency() - valor : valor;
        }
    }
    const QDateTime hoje(zv::currentDate(), QTime(0, 0));
    for (const Saida& s : saidas) {
        // Zero or negative means the card has already had its credit back.
        if (!(s.valor > Currency())) continue;
        // The update must hit exactly one card. If the card row is gone the credit would vanish
        // silently, so the exception stops the reversal before anything is committed.
        if (db.execute(QStringLiteral("update CartoesPDV set Valor = coalesce(Valor, 0) + :PAR1 where ID = :PAR2"),
                       {{"PAR1", QVariant::fromValue(s.valor)}, {"PAR2", s.cartao}}) != 1)
            throw EZvException(QStringLiteral("O cartão pré-pago que pagou a venda %1 não existe mais: o crédito de "
                                              "%2 não tem para onde voltar. Nada foi estornado; procure o suporte.")
                                   .arg(venda)
                                   .arg(QString::fromStdString(s.valor.formatBR(2)))
                                   .toStdString());
        db.insert(QStringLiteral("LancamentosCreditos"), {{"IDCartao", s.cartao},
                                                          {"NumVenda", venda},
                                                          {"NomeCliente", s.cliente},
                                                          {"Data", hoje},
                                                          {"FormaPGTO", kEstornoPrePago},
                                                          {"Justificativa", kJustificativaEstornoPrePago + codigo},
                                                          {"Valor", QVariant::fromValue(s.valor)}});
    }
}

// The money of the sale `venda` out of the books: its payment lines and,
// with `o.financeiro`, its receivables, each one already received giving a
// bank debit. Returns the number of receivables deleted.
int estornarDinheiro(Database& db, qint64 venda, const OpcoesEstorno& o) {
    // The receivables and the sale store the code in different types: NumDocumento and the
    // description are matched as text, the payment lines by number.
    const QString codigo = QString::number(venda);
    db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), {{"PAR1", venda}});
    // Without `financeiro` only the payment lines go: receivables, bank entries and prepaid credit
    // stay as they are, and the count is 0.
    if (!o.financeiro) return 0;
    // The receivables the finish wrote for the sale: "REF. VENDA <code>",
    // with the payment method after it.
    Dataset receber(
        &db,
        QStringLiteral("Select * from ContasReceber where NumDocumento = :PAR1 and (Descricao = :PAR2 "
                       "or Descricao like :PAR3) order by Codigo"),
        QStringLiteral("ContasReceber"));
    receber.setParam(QStringLiteral("PAR1"), codigo);
    receber.setParam(QStringLiteral("PAR2"), QStringLiteral("REF. VENDA ") + codigo);
    // The space before the wildcard ends the code: for sale 12 the pattern accepts "REF. VENDA 12
    // " plus a method, but not "REF. VENDA 123". The delete at the end repeats this filter and
    // must keep matching the same rows, or a receivable could be debited without being deleted.
    receber.setParam(QStringLiteral("PAR3"), QStringLiteral("REF. VENDA ") + codigo + QStringLiteral(" %"));
    receber.open();
    QSqlQuery conta = db.run(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1"),
                             {{"PAR1", o.conta}});
    // An account that is not found starts from zero. The balance is read once and then carried in
    // `saldo` from one debit to the next.
    Currency saldo = conta.next() ? Dialect::readDecimal(conta.value(0))
                                         .orRefuse(QStringLiteral("O saldo previsto da conta"), conta.value(0))
                                   : Currency();
    conta.finish();
    // Selects no rows: the dataset is opened just to have the columns for the appends below.
    Dataset banco(&db, QStringLiteral("Select TOP 0* from LancBancario"), QStringLiteral("LancBancario"));
    banco.open();
    const QDate hoje = zv::currentDate();
    for (receber.first(); !receber.eof(); receber.next()) {
        // A receivable still "Aberta" brought no money into the account, so it gets no debit; it
        // is merely deleted below.
        if (receber["Status"].asString() == QLatin1String("Aberta")) continue;
        // Received: its money leaves the account again.
        const Currency valor = receber["Valor"].asCurrency();
        banco.append();
        banco["NumVenda"].setValue(receber["NumDocumento"].asString().trimmed().toLongLong());
        banco["Operacao"].setString(QStringLiteral("Débito"));
        banco["Especie"].setString(receber["Portador"].asString());
        banco["Banco"].setString(o.banco);
        banco["Conta"].setString(o.conta);
        banco["Data"].setDate(hoje);
        banco["Competencia"].setDate(hoje);
        banco["Historico"].setString(QStringLiteral("ESTORNO VENDA NÚM.: ") + receber["NumDocumento"].asString() +
                                     QStringLiteral(" - ") + receber["Cliente"].asString());
        banco["Valor"].setCurrency(valor);
        banco["SaldoAnterior"].setCurrency(saldo);
        banco["SaldoAtual"].setCurrency(saldo - valor);
        banco.postNextCode(QStringLiteral("Codigo"));
        // Chains the entries: from 1000, received amounts of 100 and 50 give 1000 to 900, then 900
        // to 850.
        saldo = saldo - valor;
    }
    devolverCreditoPrePago(db, venda);
    return static_cast<int>(db.execute(
        QStringLiteral("delete from ContasReceber where NumDocumento = :PAR1 and (Descricao = :PAR2 or "
                       "Descricao like :PAR3)"),
        {{"PAR1", codigo},
         {"PAR2", QStringLiteral("REF. VENDA ") + codigo},
         {"PAR3", QStringLiteral("REF. VENDA ") + codigo + QStringLiteral(" %")}}));
}

// The advance sales that paid `venda` (its note declares them), in the
// order of their codes.
std::vector<qint64> adiantamentosDe(Database& db, qint64 venda) {
    // Only links still marked "Sim" count, so the list is empty once estornarVenda has turned them
    // to "Estornado"; callers must ask before that. The distinct matters because an advance linked
    // to the sale by several rows must be reversed once.
    QSqlQuery q = db.run(QStringLiteral("select distinct VendaPagamento from PagamentoAntecipado where "
                                        "VendaComanda = :PAR1 and Aplicado = :PAR2 order by VendaPagamento"),
                         {{"PAR1", venda}, {"PAR2", QStringLiteral("Sim")}});
    std::vector<qint64> out;
    while (q.next()) out.push_back(q.value(0).toLongLong());
    return out;
}

}  // namespace

// Returns the message of the refusal, or an empty string when no advance stands in the way. If
// advance 10 paid sales 20 and 21, cancelling 20 is refused while 21 is valid; with 21 in either
// cancelled status the query finds no row and 20 may go.
QString estornoRecusado(Database& db, qint64 venda) {
    for (const qint64 adiantamento : adiantamentosDe(db, venda)) {
        QSqlQuery q = db.run(
            QStringLiteral("select p.VendaComanda from PagamentoAntecipado p join Venda v on v.Codigo = "
                           "p.VendaComanda where p.VendaPagamento = :PAR1 and p.Aplicado = :PAR2 and "
                           "p.VendaComanda <> :PAR3 and v.Status not in (:PAR4, :PAR5) order by p.VendaComanda"),
            {{"PAR1", adiantamento},
             {"PAR2", QStringLiteral("Sim")},
             {"PAR3", venda},
             {"PAR4", status::kNfceCancelada},
             {"PAR5", status::kCancelada}});
        if (q.next())
            return QStringLiteral("O adiantamento da venda %1 pagou esta venda e também a venda %2, e o estorno "
                                  "devolve um adiantamento inteiro, nunca só uma parte: o cancelamento de uma nota "
                                  "que divide um adiantamento com outra venda não está disponível. Nada foi "
                                  "cancelado.")
                .arg(adiantamento)
                .arg(q.value(0).toLongLong());
    }
    return {};
}

// The sale's total plus the advances applied to it: a total of 70 with an advance of 30 gives 100.
// Links marked "Estornado" are left out, so after the reversal the result no longer includes the
// advances.
Currency valorDaNota(Database& db, qint64 venda) {
    Currency valor =
        Dialect::readDecimal(
            db.scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"), {{"PAR1", venda}}))
            .orZero();
    valor += Dialect::readDecimal(
                 db.scalar(QStringLiteral("select sum(Valor) from PagamentoAntecipado where VendaComanda = "
                                          ":PAR1 and Aplicado = :PAR2"),
                           {{"PAR1", venda}, {"PAR2", QStringLiteral("Sim")}}))
                 .orZero();
    return valor;
}

namespace {

// The open register whose drawer took the cash of a sale: its opening row
// (locked until the transaction ends, as a withdrawal locks it), the cash
// it holds before the reversal.
struct GavetaDaVenda {
    QString usuario;
    QDateTime abertura;
    Currency fundo;
    Currency antes;
};

// The drawers that may hold the cash of `vendas` now: the open register of
// each sale's user.
std::vector<GavetaDaVenda> gavetasDe(Database& db, const std::vector<qint64>& vendas) {
    std::vector<GavetaDaVenda> gavetas;
    for (const qint64 venda : vendas) {
        // A sale made before the opening leaves its cash out of the drawer
        // alike before and after the reversal.
        const QString usuario =
            db.scalar(QStringLiteral("select QuemAtende from Venda where Codigo = :PAR1"), {{"PAR1", venda}}).toString();
        // One entry per user: a sale and its advances often share a drawer, and it needs measuring
        // only once. A sale without a user has no drawer to look for.
        if (usuario.isEmpty() ||
            std::any_of(gavetas.begin(), gavetas.end(), [&](const GavetaDaVenda& g) { return g.usuario == usuario; }))
            continue;
        QSqlQuery r = db.run(db.dialect().limitRows(QStringLiteral("select ID, Data, Valor from AberturaCaixa where "
                                                                   "Usuario = :PAR1 and Status = :PAR2 order by ID desc"),
                                                    1),
                             {{"PAR1", usuario}, {"PAR2", QStringLiteral("Aberto")}});
        // With no open register for this user there is no drawer to check, and the reversal goes
        // on without one.
        if (!r.next()) continue;
        const QVariant id = r.value(0);
        GavetaDaVenda g{usuario, Dialect::normalize(r.value(1), FieldKind::DateTime).toDateTime(),
                        Dialect::readDecimal(r.value(2)).orZero(), Currency()};
        r.finish();
        // Changes no value; the write is there to lock the opening row. It comes before the
        // balance is read, so that a withdrawal taking the same lock cannot slip in between the
        // two measurements.
        db.execute(QStringLiteral("update AberturaCaixa set Status = Status where ID = :PAR1"), {{"PAR1", id}});
        g.antes = registerCashBalance(db, g.usuario, g.abertura, g.fundo);
        gavetas.push_back(g);
    }
    return gavetas;
}

// The cash a reversal gives back leaves the drawer that took it: refused
// when the drawer no longer holds it (withdrawals took it out).
void conferirGavetas(Database& db, qint64 venda, const std::vector<GavetaDaVenda>& gavetas) {
    for (const GavetaDaVenda& g : gavetas) {
        // Repeats the calculation of gavetasDe with the same opening and fund, so the difference
        // from `antes` is the cash this reversal gives back.
        const Currency depois = registerCashBalance(db, g.usuario, g.abertura, g.fundo);
        // Both conditions are needed. A drawer of 80 that must give back 100 ends at -20 and is
        // refused; one already at -10 that the reversal leaves at -10 passes, since this sale did
        // not cause the shortage.
        if (depois < Currency() && depois < g.antes)
            throw EZvException(
                QStringLiteral("O estorno da venda %1 devolve %2 em dinheiro, e o caixa de %3 tem %4 (a abertura e o "
                               "dinheiro recebido, menos as sangrias): não há no caixa o dinheiro a devolver ao "
                               "cliente.")
                    .arg(venda)
                    .arg(reais(g.antes - depois), g.usuario, reais(g.antes < Currency() ? Currency() : g.antes))
                    .toStdString());
    }
}

}  // namespace

// Returns the receivables deleted for the sale and its advances together. The updates here set the
// status of the advance sales only; that of `venda` is written by registrarCancelamento, which
// registrarComEstorno calls first.
int estornarVenda(Database& db, qint64 venda, const OpcoesEstorno& o) {
    const QString codigo = QString::number(venda);
    Transaction t(db);
    historico(db, o.usuario, QStringLiteral(" EFETUOU A AÇÃO DE ESTORNO NA VENDA: ") + codigo);
    if (!o.aprovador.isEmpty())
        historico(db, o.aprovador, QStringLiteral(" AUTORIZOU O ESTORNO DA VENDA: ") + codigo);
    int excluidas = estornarDinheiro(db, venda, o);
    // The note declared the advances paid on it: their money goes back with
    // its own, each advance sale cancelled with it (an advance shared with
    // a sale still valid is refused before the note is cancelled).
    if (const QString recusa = estornoRecusado(db, venda); !recusa.isEmpty())
        throw EZvException(recusa.toStdString());
    // Each advance is a sale of its own, so it goes through the same money and stock reversal,
    // with the same options, as the sale it paid.
    for (const qint64 adiantamento : adiantamentosDe(db, venda)) {
        excluidas += estornarDinheiro(db, adiantamento, o);
        db.execute(QStringLiteral("update Venda set Status = :PAR1 where Codigo = :PAR2"),
                   {{"PAR1", status::kCancelada}, {"PAR2", adiantamento}});
        returnStock(db, adiantamento, o.usuario);
        historico(db, o.usuario,
                  QStringLiteral(" ESTORNOU O ADIANTAMENTO DA VENDA: %1 JUNTO COM A VENDA: %2")
                      .arg(adiantamento)
                      .arg(venda));
    }
    // Must come after the refusal check and the loop above, since both find the advances through
    // the "Sim" mark that this removes.
    db.execute(QStringLiteral("update PagamentoAntecipado set Aplicado = :PAR1 where VendaComanda = :PAR2 and "
                              "Aplicado = :PAR3"),
               {{"PAR1", QStringLiteral("Estornado")}, {"PAR2", venda}, {"PAR3", QStringLiteral("Sim")}});
    returnStock(db, venda, o.usuario);
    // A sale marked "NCNB" gave its discount out of the customer's
    // promotional credit: the discount goes back to it.
    db.execute(
        QStringLiteral(
            "update Cli_fornec set CreditoPromocao = coalesce(CreditoPromocao, 0) + "
            "(select DescontoReal from Venda where Codigo = :PAR1) "
            "where ID = (select min(c.ID) from Cli_fornec c, Venda v where v.Codigo = :PAR2 and c.Nome = "
            "v.Cliente) "
            "and exists (select 1 from Venda where Codigo = :PAR3 and Status3 = :PAR4 and DescontoReal > 0)"),
        {{"PAR1", venda}, {"PAR2", venda}, {"PAR3", venda}, {"PAR4", QStringLiteral("NCNB")}});
    historico(db, o.usuario,
              QStringLiteral(" ESTORNOU OS PROCESSOS DA VENDA: ") + codigo +
                  QStringLiteral(" ATRAVÉS DO CANCELAMENTO DA NFE"));
    t.commit();
    return excluidas;
}

namespace {

// The specific types are tried first because they carry their own message; what() is the fallback
// and is read as UTF-8.
QString mensagemDe(const std::exception& e) {
    if (auto* d = dynamic_cast<const DbError*>(&e)) return d->message();
    if (auto* z = dynamic_cast<const EZvException*>(&e)) return QString::fromStdString(z->Message());
    return QString::fromUtf8(e.what());
}

// Both records, inside the caller's transaction; -1 when the sale is
// cancelled already.
int registrarComEstorno(Database& db, const CancelamentoDaNota& c) {
    // The lock comes first, so the status tested next cannot be changed by another cancellation of
    // the same sale before this one ends.
    const std::optional<QString> status = lockSale(db, c.venda);
    if (!status) throw EZvException(QStringLiteral("A venda %1 não existe mais.").arg(c.venda).toStdString());
    if (isCancelled(saleStateOf(*status, false))) return -1;
    // The drawers as they are while the sale still counts its cash.
    std::vector<qint64> vendas{c.venda};
    // The advances' drawers are measured too, because their cash goes back in the same reversal.
    // The list has to be built here, while the links are still marked "Sim".
    for (const qint64 adiantamento : adiantamentosDe(db, c.venda)) vendas.push_back(adiantamento);
    const std::vector<GavetaDaVenda> gavetas = gavetasDe(db, vendas);
    registrarCancelamento(db, c.venda, c.serie, c.numero, c.evento, c.estorno.usuario);
    const int excluidas = estornarVenda(db, c.venda, c.estorno);
    // Runs last, when the cancelled status and the deleted payment lines already show in the
    // balance. A refusal here undoes the cancellation record as well, as both are in the caller's
    // transaction.
    conferirGavetas(db, c.venda, gavetas);
    return excluidas;
}

}  // namespace

// Tells beforehand whether gravarCancelamento would be refused, with an empty string for no
// objection. The cheap check on shared advances goes first; the trial then finds what only shows
// while running, such as a missing card or a drawer short of cash. The -1 of a sale already
// cancelled is dropped by the lambda and is not reported as a refusal.
QString estornoRecusadoAgora(Database& db, const CancelamentoDaNota& c) {
    if (const QString recusa = estornoRecusado(db, c.venda); !recusa.isEmpty()) return recusa;
    try {
        return db.trialRun([&] { registrarComEstorno(db, c); });
    } catch (const DbError& e) {
        // A lost connection or a conflict with another transaction says nothing about this sale,
        // so it goes on to the caller instead of being shown as a reason to refuse.
        if (e.kind() == DbError::Kind::Connection || e.isConflict()) throw;
        return e.message();
    } catch (const EZvException& e) {
        return mensagemDe(e);
    }
}

// Returns the number of receivables deleted, or -1 when the sale was already cancelled and nothing
// was written. Refusals are not turned into text here as in estornoRecusadoAgora: they reach the
// caller as exceptions.
int gravarCancelamento(Database& db, const CancelamentoDaNota& c) {
    int excluidas = 0;
    runTransaction(db, [&] { excluidas = registrarComEstorno(db, c); });
    return excluidas;
}

}  // namespace zv

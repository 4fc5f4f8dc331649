/*
 * Validates, stores, lists and clears the cheques kept in table Cheques. recordCheque repeats none
 * of chequeProblem's checks, so the caller runs those first. The Compensado column links the rest:
 * a row is inserted with "Não", clearCheques turns it to "Sim", and loadCheques filters on it.
 * Both listings fill the caller's dataset with the same columns.
 */
#include "payment/cheques.h"

#include "platform/clock.h"
#include "platform/core/validators.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv {

namespace {

const QString kSelect = QStringLiteral(
    "select ID, NumCheque, Banco, Agencia, Conta, Emitente, Valor, Data, DataVencimento, NumDocumento, "
    "Compensado from Cheques");

}  // namespace

// Returns the first problem found, so the operator sees one message at a time. Both dates are
// known to be valid before they are compared; equal dates pass.
QString chequeProblem(const Cheque& c) {
    if (c.numCheque.trimmed().isEmpty()) return QStringLiteral("Informe o número do cheque.");
    if (c.banco.trimmed().isEmpty()) return QStringLiteral("Escolha o banco do cheque.");
    if (c.emitente.trimmed().isEmpty()) return QStringLiteral("Informe o emitente do cheque.");
    if (!(c.valor > Currency())) return QStringLiteral("Informe o valor do cheque (maior que zero).");
    if (!c.data.isValid()) return QStringLiteral("Informe a data do cheque como dd/mm/aaaa.");
    if (!c.vencimento.isValid()) return QStringLiteral("Informe o vencimento do cheque como dd/mm/aaaa.");
    if (c.vencimento < c.data)
        return QStringLiteral("O vencimento do cheque não pode ser anterior à data do cheque.");
    // The document is optional: blank text skips the validator.
    if (!c.cnpjCpf.trimmed().isEmpty() && !TZvValidador::CNPJouCPFValido(c.cnpjCpf.toStdString()))
        return QStringLiteral("O CPF/CNPJ do emitente não é válido: confira os números.");
    return {};
}

// Text is trimmed, both dates are stored at midnight, and a sale of 0 becomes null, meaning no
// linked sale.
qint64 recordCheque(Database& db, const Cheque& c, const QString& user) {
    return db
        .insert(QStringLiteral("Cheques"),
                {{"NumCheque", c.numCheque.trimmed()},
                 {"Banco", c.banco.trimmed()},
                 {"Conta", c.conta.trimmed()},
                 {"Agencia", c.agencia.trimmed()},
                 {"Emitente", c.emitente.trimmed()},
                 {"Data", QDateTime(c.data, QTime(0, 0))},
                 {"CNPJCPF", c.cnpjCpf.trimmed()},
                 {"Historico", c.historico.trimmed()},
                 {"Valor", QVariant::fromValue(c.valor)},
                 {"Operacao", c.operacao},
                 {"NumDocumento", c.numDocumento.trimmed()},
                 {"DataVencimento", QDateTime(c.vencimento, QTime(0, 0))},
                 {"NumVenda", c.sale ? QVariant(c.sale) : QVariant()},
                 {"Compensado", QStringLiteral("Não")},
                 {"Usuario", user}})
        .toLongLong();
}

void loadCheques(Dataset& list, ChequeFilter filter, const QDate& from, const QDate& to) {
    QString where = QStringLiteral(" where DataVencimento >= :PAR1 and DataVencimento < :PAR2");
    if (filter == ChequeFilter::Cleared) where += QStringLiteral(" and Compensado = 'Sim'");
    // In SQL, null <> 'Sim' is not true, so without the null test rows with no status would drop
    // out of this list.
    if (filter == ChequeFilter::NotCleared)
        where += QStringLiteral(" and (Compensado is null or Compensado <> 'Sim')");
    // The upper bound is exclusive: for 1 to 31 March, PAR2 is 1 April 00:00, which keeps any time
    // on the 31st.
    list.open(kSelect + where + QStringLiteral(" order by DataVencimento, ID"),
              {{"PAR1", QDateTime(from, QTime(0, 0))}, {"PAR2", QDateTime(to.addDays(1), QTime(0, 0))}});
}

void loadSaleCheques(Dataset& list, qint64 sale) {
    list.open(kSelect + QStringLiteral(" where NumVenda = :PAR1 order by ID"), {{"PAR1", sale}});
}

int clearCheques(Database& db, const QList<qint64>& ids) {
    int changed = 0;
    Transaction tx(db);
    // The where clause leaves a cleared cheque's DataCompensacao untouched and out of the count:
    // for ids 7, 7, 9 with 9 already cleared, the result is 1.
    for (qint64 id : ids)
        changed += db.execute(QStringLiteral("update Cheques set Compensado = 'Sim', DataCompensacao = :PAR1 "
                                             "where ID = :PAR2 and (Compensado is null or Compensado <> 'Sim')"),
                              {{"PAR1", zv::currentDateTime()}, {"PAR2", id}});
    tx.commit();
    return changed;
}

}  // namespace zv

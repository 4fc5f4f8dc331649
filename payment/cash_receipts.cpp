// The receipt, bank credit and history of a cash-side payment line.
#include "payment/finish_sale.h"

#include <QDate>
#include <QDateTime>

#include "platform/clock.h"
#include "platform/db/database.h"

namespace zv {

// Books one received payment as three rows on a single connection: a settled receivable in
// ContasReceber, a sentence in HistoricoSistema and a credit in LancBancario. The constructor
// opens the three datasets on statements that return no rows, so they serve only to append and one
// object can write many payments in turn. write() starts no transaction itself, so the rows stand
// or fall together only inside one of the caller's.
CashReceipts::CashReceipts(Database& db)
    : receipt_(&db, QStringLiteral("Select TOP 0* from ContasReceber"), QStringLiteral("Receber")),
      bank_(&db, QStringLiteral("Select TOP 0* from LancBancario"), QStringLiteral("LancBancario")),
      history_(&db, QStringLiteral("Select TOP 0* from HistoricoSistema"),
               QStringLiteral("HistoricoSistema")) {
    receipt_.open();
    bank_.open();
    history_.open();
}

// Takes the day once, so that the receivable and the bank credit carry the same date even when
// midnight passes in between.
void CashReceipts::write(const CashReceipt& r) {
    const QString code = QString::number(r.sale);
    const QDate today = zv::currentDate();
    receipt_.append();
    receipt_["Descricao"].setString(QStringLiteral("REF. VENDA ") + code + QStringLiteral(" Forma pgto.: ") +
                                    r.shownMethod);
    // The account falls due and is settled on the same day, which Status repeats in words.
    for (const char* f : {"DataConta", "DataVencimento", "Vencimento", "DataRecebimento"})
        receipt_[QString::fromLatin1(f)].setDate(today);
    receipt_["PlanoContas"].setString(QStringLiteral("RECEBIMENTO DE CONTAS"));
    receipt_["CodCli"].setValue(r.customerId);
    receipt_["Cliente"].setString(r.customer);
    receipt_["NumDocumento"].setString(code);
    receipt_["Valor"].setCurrency(r.value);
    receipt_["Status"].setString(QStringLiteral("Recebida em: ") +
                                 today.toString(QStringLiteral("dd/MM/yyyy")));
    receipt_["Estilo"].setString(QStringLiteral("UN"));
    receipt_["Parcelas"].setString(QStringLiteral("0"));
    receipt_["Portador"].setString(r.method);
    receipt_["Filial"].setValue(r.branch);
    receipt_.postNextCode(QStringLiteral("Codigo"));
    // On this connection, as the rest: a station working without the
    // screens' data module (a list finished in bulk) writes it too.
    history_.append();
    history_["Data"].setDateTime(zv::currentDateTime());
    const QString sentence = QStringLiteral("O USUÁRIO: ") + r.user +
                             QStringLiteral(" INSERIU A CONTA A RECEBER PARA O CLIENTE: ") + r.customer +
                             QStringLiteral(" sobre a venda: ") + code;
    // A size of 0 or less sets no limit; otherwise the end is cut, so the sale number is the first
    // thing lost.
    const int size = history_.fieldDef(history_.fieldIndex(QStringLiteral("Historico"))).size;
    history_["Historico"].setString(size > 0 ? sentence.left(size) : sentence);
    history_.post();
    bank_.append();
    bank_["NumVenda"].setValue(r.sale);
    bank_["Operacao"].setString(QStringLiteral("Crédito"));
    bank_["Especie"].setString(r.method);
    bank_["Banco"].setString(r.bank);
    bank_["Conta"].setString(r.account);
    bank_["Data"].setDate(today);
    bank_["Competencia"].setDate(today);
    bank_["Historico"].setString(QStringLiteral("VENDA NÚM.: ") + code + QStringLiteral(" - ") + r.customer);
    bank_["Valor"].setCurrency(r.value);
    bank_["SaldoAnterior"].setCurrency(r.accountBalance);
    // The caller passes the balance before this entry: 500,00 with a receipt of 80,00 gives
    // 580,00.
    bank_["SaldoAtual"].setCurrency(r.accountBalance + r.value);
    bank_.postNextCode(QStringLiteral("Codigo"));
}

}  // namespace zv

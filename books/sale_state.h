// Where a sale stands, read from its row in one place: its Status word and
// whether the finish wrote its record (Transmitido filled, in the finish's
// own transaction). Every road that asks whether a sale is open, paid,
// carrying its note or cancelled asks saleStateOf(), never the words.
//
// The words, by state (kStatusWords below; a word not listed reads as an
// open counter sale, as a sale with no status does):
//   Open       no status, "Efetuada", "Calculada": a counter sale being rung up;
//   OpenOrder  "Aberta", "Enviada": a table, tab, pickup or delivery;
//   Draft      "Rascunho": a pre-sale kept for a cashier to receive;
//   Coupon     "Cupom Gerado": a fiscal coupon made before it was paid; its
//              items are final, it is paid once as an open sale is;
//   NoteBuilt  "NFCE FATURADA": the finish built its note and did not send
//              it (the sale goes back to open, or forward once sent);
//   NoteIssued "NFCE ENVIADA", "NFCE OFFLINE", "NFCE REJEITADA", "NFCE
//              DENEGADA": its note was issued (or refused) by the finish,
//              whose record is still to be written: its lines are settled;
//   Finished   its record was written, or "Faturada";
//   Cancelled  "Cancelada", "NFCE CANCELADA", whatever its record;
//   Missing    no such row.
// A recorded sale is Finished whatever its word but a cancelled one.
#pragma once

#include <QString>
#include <QStringList>

namespace zv {

enum class SaleState { Open, OpenOrder, Draft, Coupon, NoteBuilt, NoteIssued, Finished, Cancelled, Missing };

// The status words the program writes (Venda.Status).
namespace status {
inline const QString kEfetuada = QStringLiteral("Efetuada");
inline const QString kCalculada = QStringLiteral("Calculada");
inline const QString kAberta = QStringLiteral("Aberta");
inline const QString kEnviada = QStringLiteral("Enviada");
inline const QString kRascunho = QStringLiteral("Rascunho");
inline const QString kCupomGerado = QStringLiteral("Cupom Gerado");
inline const QString kFaturada = QStringLiteral("Faturada");
inline const QString kCancelada = QStringLiteral("Cancelada");
inline const QString kNfceFaturada = QStringLiteral("NFCE FATURADA");
inline const QString kNfceEnviada = QStringLiteral("NFCE ENVIADA");
inline const QString kNfceOffline = QStringLiteral("NFCE OFFLINE");
inline const QString kNfceRejeitada = QStringLiteral("NFCE REJEITADA");
inline const QString kNfceDenegada = QStringLiteral("NFCE DENEGADA");
inline const QString kNfceCancelada = QStringLiteral("NFCE CANCELADA");
}  // namespace status

// The state of a sale whose row holds `status` (as stored: blanks around it
// are not part of the word) and whose record was written or not.
SaleState saleStateOf(const QString& status, bool recorded);
// The same from the row's Transmitido as stored (filled: recorded).
SaleState saleStateOfRow(const QString& status, const QString& transmitido);

// A counter sale or an open order: still to be paid, its items free.
bool isOpen(SaleState s);
// Its items and amounts are final: paid, carrying or building its note,
// a coupon made, or cancelled.
bool itemsFinal(SaleState s);
// Paid for good: never received again (Finished, Cancelled).
bool isSettled(SaleState s);
// Its note was built or issued by a finish whose record is still to come.
bool awaitsRecord(SaleState s);
// Its payment lines are money received (Finished, NoteIssued): the drawer,
// the closing and the books count them.
bool countsMoney(SaleState s);
bool isCancelled(SaleState s);

// The words of the sales whose money a register's closing counts: the
// finished and issued ones, with the coupon's ("Cupom Gerado" is written
// again by the finish that pays it).
const QStringList& moneyStatuses();
// The condition a row of Venda (named `alias` in the statement; empty: no
// alias) meets when its money counts (its Status among moneyStatuses()).
QString finishedSaleCondition(const QString& alias);
// The words of a cancelled sale.
const QStringList& cancelledStatuses();

// What the cashier reads for a state ("em aberto", "finalizada"...).
QString stateText(SaleState s);

}  // namespace zv

/*
 * Turns the stored status word of a sale, plus whether its record was written, into one SaleState,
 * and answers questions about that state. The word is looked up in a fixed table first, and the
 * record then overrides the result unless the sale is cancelled. The predicates and the cashier's
 * text take the resulting state, while the status lists and the SQL condition work on the stored
 * words alone, for statements that select rows directly.
 */
#include "books/sale_state.h"

#include <array>

namespace zv {

namespace {

struct StatusWord {
    const QString* word;
    SaleState state;  // when the record is not written
};

// Every word the program writes and where it leaves a sale; a recorded
// sale is Finished unless it is cancelled.
const std::array<StatusWord, 14> kStatusWords{{
    {&status::kEfetuada, SaleState::Open},
    {&status::kCalculada, SaleState::Open},
    {&status::kAberta, SaleState::OpenOrder},
    {&status::kEnviada, SaleState::OpenOrder},
    {&status::kRascunho, SaleState::Draft},
    {&status::kCupomGerado, SaleState::Coupon},
    {&status::kNfceFaturada, SaleState::NoteBuilt},
    {&status::kNfceEnviada, SaleState::NoteIssued},
    {&status::kNfceOffline, SaleState::NoteIssued},
    {&status::kNfceRejeitada, SaleState::NoteIssued},
    {&status::kNfceDenegada, SaleState::NoteIssued},
    {&status::kFaturada, SaleState::Finished},
    {&status::kCancelada, SaleState::Cancelled},
    {&status::kNfceCancelada, SaleState::Cancelled},
}};

// Blanks at both ends are dropped, but the comparison is exact and case-sensitive: " Aberta "
// gives OpenOrder, while "ABERTA" matches nothing and falls through to Open.
SaleState wordState(const QString& stored) {
    const QString status = stored.trimmed();
    for (const StatusWord& w : kStatusWords)
        if (*w.word == status) return w.state;
    return SaleState::Open;
}

}  // namespace

SaleState saleStateOf(const QString& status, bool recorded) {
    const SaleState s = wordState(status);
    // Cancellation is tested before the record, or a sale cancelled after its finish would read as
    // Finished again. "NFCE ENVIADA" gives NoteIssued without a record and Finished with one;
    // "Cancelada" stays Cancelled either way.
    if (s == SaleState::Cancelled) return s;
    return recorded ? SaleState::Finished : s;
}

SaleState saleStateOfRow(const QString& status, const QString& transmitido) {
    return saleStateOf(status, !transmitido.trimmed().isEmpty());
}

bool isOpen(SaleState s) { return s == SaleState::Open || s == SaleState::OpenOrder; }

bool itemsFinal(SaleState s) {
    switch (s) {
        case SaleState::Coupon:
        case SaleState::NoteBuilt:
        case SaleState::NoteIssued:
        case SaleState::Finished:
        case SaleState::Cancelled:
            return true;
        // Open, OpenOrder, Draft and Missing land here, and so would a state added to the enum
        // later without its own case.
        default:
            return false;
    }
}

bool isSettled(SaleState s) { return s == SaleState::Finished || s == SaleState::Cancelled; }

bool awaitsRecord(SaleState s) { return s == SaleState::NoteBuilt || s == SaleState::NoteIssued; }

// Coupon is left out because it is still unpaid; once its record is written, saleStateOf gives
// Finished and it counts.
bool countsMoney(SaleState s) { return s == SaleState::Finished || s == SaleState::NoteIssued; }

bool isCancelled(SaleState s) { return s == SaleState::Cancelled; }

const QStringList& moneyStatuses() {
    static const QStringList statuses{status::kFaturada,      status::kCupomGerado,    status::kNfceEnviada,
                                      status::kNfceOffline,   status::kNfceRejeitada, status::kNfceDenegada};
    return statuses;
}

QString finishedSaleCondition(const QString& alias) {
    const QString column = alias.isEmpty() ? QStringLiteral("Status") : alias + QStringLiteral(".Status");
    QStringList quoted;
    // The words are quoted without escaping, so none may contain an apostrophe. Alias "v" yields
    // v.Status in ('Faturada', 'Cupom Gerado', ...).
    for (const QString& s : moneyStatuses()) quoted << QLatin1Char('\'') + s + QLatin1Char('\'');
    return QStringLiteral("%1 in (%2)").arg(column, quoted.join(QStringLiteral(", ")));
}

const QStringList& cancelledStatuses() {
    static const QStringList statuses{status::kCancelada, status::kNfceCancelada};
    return statuses;
}

QString stateText(SaleState s) {
    switch (s) {
        case SaleState::Open:
            return QStringLiteral("em aberto");
        case SaleState::OpenOrder:
            return QStringLiteral("pedido em aberto");
        case SaleState::Draft:
            return QStringLiteral("pré-venda");
        case SaleState::Coupon:
            return QStringLiteral("com cupom gerado");
        case SaleState::NoteBuilt:
            return QStringLiteral("com a NFC-e gerada e não enviada");
        case SaleState::NoteIssued:
            return QStringLiteral("com a NFC-e emitida");
        case SaleState::Finished:
            return QStringLiteral("finalizada");
        case SaleState::Cancelled:
            return QStringLiteral("cancelada");
        case SaleState::Missing:
            return QStringLiteral("excluída");
    }
    // Reached only by a value outside the enum.
    return {};
}

}  // namespace zv

// The payment lines of the current sale (DM1->TabPagamentos, one pagamentos
// row per payment method) as the payment form works them: the sum of the
// lines with the cut of a non-cash line that carries the sum over the
// total, the amount received and the change, the Space and Enter keys of
// the line grid, the prepaid-card guard and the markers the finishing reads.
//
// The rules are plain functions over values (sumLines, spaceValue,
// checkPrepaid, the box texts) that tests call directly; PaymentForm applies
// them to the data module's datasets and keeps the form's working fields.
//
// Method codes (pagamentos.ECF, copied from TabFormas.Desconsiderar when the
// line was made):
//   "2"               prepaid card: a line may not exceed the loaded card's credit
//   "02", "3", "04"   a line of the method ticks the NFC-e box (Space, Enter)
//   "04"              PIX: Enter on the line offers the QR code
// TabFormas.Desconsiderar read as the integer 1 marks a method whose payment
// makes the sale's NFC-e due.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "books/money_rules.h"
#include "platform/core/currency.h"

namespace zv {

class Database;
class Dataset;

// ------------------------------------------------------------------ rules

// isPrepaidCode ("2") and isPixCode ("04") are the books' (books/money_rules.h).
bool ticksNfceBox(const QString& ecf);  // "02", "3", "04"
// TabFormas.Desconsiderar read as a whole number; nothing when it is not one.
std::optional<int> nfceFlagOf(const QString& desconsiderar);

// "VALOR RECEBIDO" (Edit1): two decimals, digits and the comma only ("1234,50").
QString receivedText(Currency sum);
// "TROCO" (Edit3): received minus the total, two decimals with thousands
// separators, negative while short ("1.234,56", "-12,00").
QString changeText(Currency received, Currency total);
// An amount read back from one of the boxes, with or without thousands
// separators; 0 when the box holds no number.
Currency boxAmount(const QString& text);

struct PaymentLine {
    qint64 id = 0;
    QString formaPgto;
    Currency valor;
    QString tipo;
    QString parcelas;
    QString ecf;
};

// The lines of the payment form as the money rules see them; cash is the
// method whose name begins with "Dinheiro", ignoring case (isCashMethod).
std::vector<MoneyLine> moneyLines(const std::vector<PaymentLine>& lines);

// The NFC-e flag of a method (TabFormas.Desconsiderar as a number); nothing
// when the method is unknown or its code is not a whole number.
using MethodFlag = std::function<std::optional<int>(const QString& formaPgto)>;

struct SumResult {
    std::vector<Currency> values;  // every line's value afterwards
    bool finished = false;         // the walk reached the end (false: ten passes were cut)
    Currency sum;                  // the positive values, when finished
    bool covered = false;          // LbVerificar "1"
    std::optional<bool> marca;     // LbMarca as the walk left it; nothing: unchanged
    bool toppedUp = false;         // the cash line took a shortfall of a cent
    int current = -1;              // the line left current; -1: the end of the list
};

// "Somar": walks the positive lines adding them up; a line other than
// "DINHEIRO" that carries the sum past the total (by a cent or more) is cut to the total and
// the walk starts again (at most ten passes). At the end: covered when the
// total is not above the sum; a shortfall of a cent raises the "DINHEIRO"
// line by that cent, so that the lines pay the total to the cent (no change
// made up). Cash may exceed the total: that is the change.
SumResult sumLines(const std::vector<PaymentLine>& lines, Currency total, const MethodFlag& methodFlag);

// Space on a line: the value that completes the sale with it, given what the
// received box shows. The first rule that fits: a line below the total takes
// the shortfall on top; an exactly paid sale clears the line; a short sale
// puts the shortfall in the line; with change the line stays.
Currency spaceValue(Currency lineValue, Currency total, Currency received);

enum class PrepaidCheck {
    Ok,
    NoCard,      // "Essa forma de pagamento não aceita inclusões fora do cartão pré pago"
    OverCredit,  // "Valor maior que o crédito remanescente"
};
PrepaidCheck checkPrepaid(bool cardLoaded, Currency credit, Currency lineValue);
QString prepaidMessage(PrepaidCheck check);

// What the payment form says of the sale's NFC-e before the finish, under
// "Emissão da NFC-E": the note the finish issues, or why it issues none (the
// cashier can still change it, or knows why not).
struct NoteOutlook {
    bool issues = false;           // the box is ticked or a paid method makes the note due
    bool advance = false;          // the sale is a tab's advance: no note of its own
    bool declaresAdvance = false;  // a tab whose note declares the advances paid on it
    bool unticked = false;         // the cashier unticked the box
    QStringList paid;              // the methods whose lines hold money
};
// "A NFC-e será emitida.", "Sem NFC-e: o pagamento em CREDIARIO não emite a
// nota nesta estação. Marque \"Emissão da NFC-E\" para emiti-la." ...
QString noteOutlookText(const NoteOutlook& o);

// The change voucher ticket ("Impr. CONTRA-VALE"), one entry per printed line.
struct ChangeVoucher {
    QStringList header;  // Linha1..Linha3 of the shop's ticket header (Impresso)
    QString attendant;
    QDateTime when;
    Currency total;    // Venda.TotalGeral
    QString received;  // Edit1 as shown
    QString change;    // Edit3 as shown
    QString saleCode;
};
QStringList changeVoucherLines(const ChangeVoucher& v);

// ------------------------------------------------------------ the form

// The payment form's working fields (label captions of the form), read by
// the finishing and the tickets. They keep their values from one receive to
// the next unless the activation resets them.
struct PaymentMarkers {
    QString Edit1;                              // amount received
    QString Edit3;                              // change, negative while short
    QString LbVerificar = QStringLiteral("0");  // "1": the lines reach the total
    QString LbMarca = QStringLiteral("0");      // "1": issue the NFC-e
    QString LbPix = QStringLiteral("0,00");     // amount of the last PIX line confirmed
    QString LbAbater = QStringLiteral("0,00");  // prepaid credit to consume (the finishing)
    QString LbAncora = QStringLiteral("0");     // the finishing's own markers
    QString Label15 = QStringLiteral("\"\"");
    bool CheckEmissao = false;  // "Emissão da NFC-E"
};

// What the activation puts in the form's lists and boxes.
struct PaymentFormLists {
    QStringList cfopCodes;        // hidden CFOP list
    QStringList methods;          // ComboBox1: "DINHEIRO" and every method
    QStringList plans;            // the Parcelas pick list
    QStringList bankItems;        // ComboBox2's item (the user's bank, when found)
    QString bank;                 // ComboBox2's text
    QString account;              // ComboBox3's text
    bool receivedEnabled = true;  // the "VALOR RECEBIDO" and "TROCO" panels
};

// What the operator answered or has to be told, for the form to act on.
struct PaymentFormHooks {
    // The PIX charge of `amountText` (LbPix): the PIX form, not modal.
    std::function<void(const QString& amountText)> openPix;
};

class PaymentForm {
public:
    PaymentMarkers m;
    PaymentFormHooks hooks;
    // Set before the form is shown for a sale: it is a tab's advance, which
    // gets no note of its own; its note is due whatever the methods (a tab
    // whose note declares the advances paid on it), and "Emissão da NFC-E"
    // then stays ticked, as on a station that always issues.
    bool withoutNote = false;
    bool noteDue = false;

    // Whether the station issues every sale's NFC-e (Emite.txt).
    static bool emitsAlways();

    // FormShow: the cash line current, the sale's items (all rows) loaded.
    // Items read by the receive just before (itemsReadForForm) are kept
    // when this connection wrote nothing since.
    void show();
    // The receive has just read every item of the current sale into
    // DM1->VendaDados, as show() would.
    static void itemsReadForForm();
    // FormActivate: markers and boxes reset, the sale's method defaulted to
    // "DINHEIRO", the lists, the bank and account, the received box from
    // the sale's first receivable (DM1->Receber as TrocoClick opened it).
    PaymentFormLists activate();

    // "Somar" (BitBtn2Click). True when the walk reached the end; after ten
    // cut passes the message "Por favor refaça as formas de pagamento." is
    // shown. The lines are written in one transaction.
    bool sum();
    // OKClick: the change box from the received box and the total.
    void change();
    // Space on the current line: completes the sale with it and sums. The
    // form then runs enter() (the Enter key pressed on the operator's behalf).
    void space();
    // Enter in the grid: at the end of the list (DM1->TabPagamentos eof) the
    // lines are checked and summed; on a line, the line is checked (prepaid,
    // PIX), the sum runs and the line stays current.
    void enter();
    // The PIX image: the charge starts only when the lines cover the total.
    void pix();
    // The NFC-e box was clicked: on an Emite.txt station it stays ticked.
    void checkEmissaoClick(bool ticked);
    // "Solicitar...": the NFC-e is issued; the caller then finishes the sale.
    void solicitar();
    // What the form says of the sale's note as the markers and lines stand.
    QString noteOutlook() const;

    // The current sale's total (Venda.TotalGeral).
    static Currency saleTotal();

private:
    void tickIfFiscal(const QString& ecf);
    // The prepaid guard of the current line: a refused line is written 0.
    void guardPrepaid();
    // The amount of the current line within the money rules (not negative,
    // not absurd): a refused line is said and written 0 (false).
    bool guardAmount();
    // The box "Emissão da NFC-E" was ticked by a sum whose paid method makes
    // the note due (not by the operator, a line's key or the station): the
    // next sum without such a method unticks it again.
    bool tickedBySum_ = false;
    // The operator unticked the box: no sum ticks it again for the paid
    // methods (a line's key, "Solicitar" or a click tick it again).
    bool untickedByOperator_ = false;
};

// The lines of DM1->TabPagamentos, first to last (the current row is kept).
std::vector<PaymentLine> readLines(Dataset& lines);
// Writes the values that changed, in one transaction, and re-reads the lines.
void writeLineValues(Dataset& lines, const std::vector<PaymentLine>& before,
                     const std::vector<Currency>& after);
// Puts the lines back as `saved` holds them (value and instalment plan,
// paired by ID), in one transaction, and re-reads them: the payment form left
// without finishing the sale leaves no amount typed on it behind.
void restoreLines(Dataset& lines, const std::vector<PaymentLine>& saved);

// One pagamentos row of value 0 per payment method of TabFormas (by name),
// for the sale `codigo`, written by one statement.
void createPaymentRows(Database& db, qint64 codigo);

}  // namespace zv

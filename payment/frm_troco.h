// The payment and change form "Troco": the operator types the amount paid in
// each payment method of the current sale (DM1->TabPagamentos), sees the
// amount received and the change, and finishes the sale. Created at start-up
// and shown modally by the main screen's receive (TFrmMenu::TrocoClick) for
// every sale; its labels keep their values from one receive to the next
// unless the activation resets them.
//
// The rules are in payment/payment_lines.h (PaymentForm keeps the working
// fields); the hidden labels LbVerificar, LbMarca, LbPix, LbAbater, LbAncora,
// Label15 and the boxes Edit1, Edit3 and CheckEmissao show them, and other
// screens read and write those controls.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "payment/finish_sale.h"
#include "payment/instalments.h"
#include "payment/payment_lines.h"
#include "pix/screens/pix_counter.h"
#include "platform/screen_instance.h"

class QAbstractItemDelegate;

namespace Ui {
class TFrmTroco;
}

namespace zv {
class DatasetTableModel;
}

class TFrmTroco : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTroco(QWidget* parent = nullptr);
    ~TFrmTroco() override;

    std::unique_ptr<Ui::TFrmTroco> ui;
    zv::PaymentForm form;

    // The finishing of the sale (ConfirmaNovoClick) and the PIX charge of
    // LbPix (the PIX form), given by the parts that own them.
    std::function<void()> finishing;
    std::function<void(const QString& amount)> pixCharge;
    // The port of the ticket printer (the main screen's Comando).
    std::function<QString()> ticketPort;
    // The cheque window of a credit line whose instalments the credit check
    // let through, when the operator asked for it: modal, the finish goes on
    // when it closes, with the cheques typed in plan.chequeRows (written by
    // the finish).
    std::function<void(zv::InstalmentPlan& plan)> chequeWindow;
    // Whether the current sale gets no NFC-e of its own (a tab's advance):
    // asked as the form opens; "Emissão da NFC-E" then stays unticked and
    // cannot be ticked.
    std::function<bool()> withoutNote;
    // Whether the current sale's NFC-e is due whatever its methods (a tab
    // whose note declares the advances paid on it): asked as the form
    // opens; "Emissão da NFC-E" then stays ticked. LbNota says, before the
    // finish, whether the sale gets its note, and why not.
    std::function<bool()> noteDue;

    // The form's reads, done as it is shown: the sale's items and the cash
    // line current (FormShow), the lists and the received box
    // (FormActivate). False when the database failed them (told).
    bool FormShow();
    bool FormActivate();
    // Those reads, done by the main screen's receive before the form is
    // opened (the showing that follows does not repeat them): false when
    // the database failed them, told once, and the form is then not opened
    // for a sale it could not read.
    bool prepare();
    void DBGrid1Enter();
    void DBGrid1KeyDown(int key);
    void BitBtn2Click();  // "Somar"
    void OKClick();       // change computation
    void Image3Click();   // PIX
    void CheckEmissaoClick();
    void Solicitar1Click();
    void ConfirmaNovoClick();
    void SpeedButton1Click();  // "Impr. CONTRA-VALE"
    // The instalments of the credit line the payment lines stand on, worked
    // out with the operator (the finish writes them; its cheques are typed
    // once the credit check let them through, chequeWindow).
    zv::InstalmentPlan FinanceiroClick();
    // What the finish reads of the form: bank, account, the method list.
    void fillFinishOptions(zv::FinishOptions& options) const;
    // The payment grid takes the focus (after a refused finish).
    void focusLines();
    // An amount still being typed in a payment cell is saved to its line
    // (the finish, "Somar" and the PIX read the lines): None when no cell
    // was being edited, Refused when the cell refused the text (said; the
    // operation that needed it stops).
    enum class TypedCell { None, Saved, Refused };
    TypedCell commitTypedAmount();
    // The current sale as the PIX form charges for it.
    zv::pix::PixSale pixSale();

    // Esc or the window's close box: the payment lines go back to what
    // they were when the form opened, and the form closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The working fields from the controls (other screens write them) and back.
    void pullMarkers();
    void pushMarkers();
    // Runs a form operation between pull and push, showing errors; false
    // when the database failed it.
    bool run(const std::function<void()>& op);
    // The grid's cursor on the payment line that is current.
    void followLines();
    bool gridKey(QObject* watched, int key);
    bool noNote_ = false;   // withoutNote() as the form opened
    bool noteDue_ = false;  // noteDue() as the form opened
    void amountToValue(QObject* watched, const QString& typed);

    zv::DatasetTableModel* lines_ = nullptr;
    zv::DatasetTableModel* subgroups_ = nullptr;
    QAbstractItemDelegate* plans_ = nullptr;  // the Parcelas column's pick list
    std::vector<zv::PaymentLine> opened_;     // the lines as the form found them
    bool following_ = false;
    bool filtering_ = false;
    bool prepared_ = false;  // read by prepare() for the showing to come
};

extern zv::ScreenInstance<TFrmTroco> FrmTroco;

/*
 * Takes a reason with a percentage or an amount, has decideDiscount judge the entry against the
 * current sale, and grants the resulting amount. Labels carry the state between methods: LbAdm the
 * mode, Label6 the largest amount, and Label3, while shown, keeps the dialog from closing.
 * FormShow rewrites Label5 and Label6 at each show, so administrative limits have to be set after
 * it. OK, Cancel and Esc all leave through closeEvent, where FormClose has the last word.
 */
#include "payment/frm_desconto.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "books/sale_ledger.h"
#include "books/tab_money_rules.h"
#include "payment/cash_register.h"
#include "payment/discount.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "station/operator.h"
#include "ui_frm_desconto.h"

zv::ScreenInstance<TFrmDesconto> FrmDesconto;

namespace {

// Reads the sale already loaded in DM1->Venda and gives zero when there is none. As it sends no
// query of its own, it can stand in when saleGoods() fails.
Currency saleTotal() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return Currency();
    return DM1->Venda["TotalGeral"].asCurrency();
}

// The goods of the current sale: the sum of its items as the database holds
// them (what a discount may take at most).
Currency saleGoods() {
    // A sale without items sums to SQL null, which orZero() turns into 0. The query can throw
    // DbError, so each caller catches it.
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return Currency();
    return zv::Dialect::readDecimal(
               DM1->Database->scalar(
                   QStringLiteral("select sum(ValorTotal) from VendaDados where CodigoVenda = :PAR1"),
                   {{"PAR1", DM1->Venda["Codigo"].asInt64()}}))
        .orZero();
}

}  // namespace

TFrmDesconto::TFrmDesconto(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmDesconto>()) {
    ui->setupUi(this);
    // With only the title hint set, the title bar offers no close button; the dialog is left by
    // its own buttons or by Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->TouchKeyboard1->setKeyboardLayout(zv::TouchKeyboard::Layout::Numeric);
    ui->Label3->hide();
    ui->PanelOculto->hide();
    connect(ui->OKBtn, &QPushButton::clicked, this, &TFrmDesconto::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TFrmDesconto::CancelBtnClick);
    // editingFinished also comes when Return is pressed with the field still focused; the check
    // lets through only a real exit from the field.
    connect(ui->DBEdit13, &QLineEdit::editingFinished, this, [this] {
        if (!ui->DBEdit13->hasFocus()) DBEdit13Exit();
    });
    connect(ui->DBEdit1, &QLineEdit::editingFinished, this, [this] {
        if (!ui->DBEdit1->hasFocus()) DBEdit1Exit();
    });
    ui->DBEdit13->installEventFilter(this);
    ui->DBEdit1->installEventFilter(this);
}

TFrmDesconto::~TFrmDesconto() {
    // The fields' focus loss while the children go away must not reach this
    // half-destroyed form.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->disconnect(this);
    // Cleared only while it still points here, so a dialog put in its place is not lost.
    if (FrmDesconto == this) FrmDesconto = nullptr;
}

void TFrmDesconto::setAdministrative(bool on) {
    ui->LbAdm->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFrmDesconto::setLimits(const QString& percent, const QString& amount) {
    ui->Label5->setText(percent);
    ui->Label6->setText(amount);
}

void TFrmDesconto::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Gives 100 per cent and the goods as the largest amount; when the goods cannot be read, the
// sale's total takes their place.
void TFrmDesconto::setAdministrativeLimits() {
    Currency goods;
    try {
        goods = saleGoods();
    } catch (const zv::DbError&) {
        goods = saleTotal();
    }
    setLimits(QStringLiteral("100"), zv::plainNumber(goods));
}

void TFrmDesconto::FormShow() {
    const Currency permitted = zv::operatorRecord().descontoPermitido;
    // The allowance is a share of the goods (an advance or a discount
    // already granted does not shrink it).
    Currency goods;
    try {
        goods = saleGoods();
    } catch (const zv::DbError&) {
        goods = saleTotal();
    }
    ui->Label5->setText(zv::plainNumber(permitted));
    ui->Label6->setText(zv::allowedAmountText(permitted, goods));
    // The fields show the sale's discount as it stands.
    if (DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty()) {
        ui->DBEdit13->setText(zv::plainNumber(DM1->Venda["DescontoCento"].asCurrency()));
        ui->DBEdit1->setText(zv::plainNumber(DM1->Venda["DescontoReal"].asCurrency()));
    }
    ui->Label3->hide();
    ui->DBEdit13->setFocus();
    // With the text selected, the first key typed replaces the old percentage.
    ui->DBEdit13->selectAll();
}

void TFrmDesconto::DBEdit13Exit() { ui->Label4->setText(ui->DBEdit13->text()); }

void TFrmDesconto::DBEdit1Exit() {
    // Text that is no number counts as 0 here without a message; OKBtnClick is where it is
    // reported. An empty result leaves Label4 as it was.
    const Currency amount =
        Currency::parseAny(ui->DBEdit1->text().trimmed().toStdString()).value_or(Currency());
    try {
        const QString text = zv::amountAsPercentText(amount, saleGoods());
        if (!text.isEmpty()) ui->Label4->setText(text);
    } catch (const std::exception&) {
        // Too large to be a percentage, or the goods not read: OK says so.
    }
}

void TFrmDesconto::DBEdit13KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) OKBtnClick();
}

void TFrmDesconto::DBEdit1KeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    // The focus change may already run DBEdit1Exit through the event filter; the direct call makes
    // sure Label4 is worked out before the decision in any case.
    ui->OKBtn->setFocus();
    DBEdit1Exit();
    OKBtnClick();
}

// Typing 12.5 therefore enters 12,5. insert() works at the cursor and replaces selected text, as
// an ordinary key would.
bool TFrmDesconto::DBEdit13KeyPress(QObject* field, const QString& text) {
    if (text != QLatin1String(".")) return false;
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->insert(QStringLiteral(","));
    return true;
}

// The checks run from the typed text to the database: reason, numbers, whole cents, then the
// sale's figures and decideDiscount. Nothing is granted before the Grant case, so each earlier
// return leaves the sale untouched and the dialog open for another try.
void TFrmDesconto::OKBtnClick() {
    zv::DiscountEntry entry{ui->ComboMotivo->currentText(), ui->DBEdit13->text(), ui->DBEdit1->text()};
    if (entry.reason.isEmpty()) {
        zv::dialogs::error(QStringLiteral("Você deve informar um motivo para o desconto"));
        return;
    }
    // A percentage or an amount that is no number is said, and typed again.
    for (QLineEdit* field : {ui->DBEdit13, ui->DBEdit1}) {
        const QString text = field->text().trimmed();
        // A blank box passes, since the discount may be given in the other one alone.
        if (text.isEmpty() || Currency::parseAny(text.toStdString())) continue;
        zv::dialogs::error(QStringLiteral("'%1' não é um número válido.").arg(text));
        field->setFocus();
        field->selectAll();
        return;
    }
    // The amount is whole cents: a fraction of a cent is refused at its box.
    if (const QString why = zv::discountAmountRefusal(ui->DBEdit1->text()); !why.isEmpty()) {
        zv::dialogs::error(why);
        ui->DBEdit1->setFocus();
        ui->DBEdit1->selectAll();
        return;
    }
    zv::DiscountLimits limits;
    limits.total = saleTotal();
    limits.permitted = zv::operatorRecord().descontoPermitido;
    limits.admin = ui->LbAdm->text() == QLatin1String("1");
    // The limit is read back from the label, so what counts is the text last written by FormShow
    // or by setLimits.
    limits.maxAmount = ui->Label6->text();
    // Unlike FormShow, a failed read is not replaced by the sale's total here: the discount is
    // about to be granted, so the attempt ends with the message. The advances and the Pix amounts
    // held on the sale are added together as held.
    try {
        limits.goods = saleGoods();
        if (DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty()) {
            const qint64 sale = DM1->Venda["Codigo"].asInt64();
            limits.held = zv::tabAdvances(*DM1->Database, sale) + zv::pixHeld(*DM1->Database, sale);
        }
    } catch (const zv::DbError& e) {
        zv::dialogs::error(QStringLiteral("O desconto não foi gravado: ") + e.message());
        return;
    }
    const zv::DiscountDecision d = zv::decideDiscount(entry, limits);
    if (!d.label4.isEmpty()) ui->Label4->setText(d.label4);
    // NoReason, OverLimit, OutOfRange and Refused return and keep the dialog open; Fail and Grant
    // go on to close(). Both of these hide Label3 first, because FormClose refuses to close while
    // that warning from an earlier OverLimit is showing.
    switch (d.kind) {
        case zv::DiscountDecision::Kind::NoReason:
            return;
        case zv::DiscountDecision::Kind::OverLimit:
            ui->Label3->show();
            return;
        case zv::DiscountDecision::Kind::OutOfRange:
            zv::dialogs::error(QString::fromUtf8(zv::kOutOfRangeDiscount));
            return;
        case zv::DiscountDecision::Kind::Refused:
            // Nothing reaches the sale; the amount is typed again.
            ui->Label3->hide();
            zv::dialogs::error(d.refusal);
            return;
        case zv::DiscountDecision::Kind::Fail:
            ui->Label3->hide();
            break;
        case zv::DiscountDecision::Kind::Grant:
            ui->Label3->hide();
            // The discount is passed on as an amount even when a percentage was typed, so the
            // percentage box goes back to 0 and a blank amount becomes 0,00.
            if (ui->DBEdit1->text().trimmed().isEmpty()) ui->DBEdit1->setText(QStringLiteral("0,00"));
            ui->DBEdit13->setText(QStringLiteral("0"));
            // The main screen's label changes before the grant is tried, which is why the catch
            // below has to put back the figure held by the sale.
            if (showDiscount) showDiscount(zv::plainNumber(d.descontoReal));
            try {
                zv::grantDiscount(d.descontoReal, entry.reason, recalculate);
            } catch (const std::exception& e) {
                // Nothing was written: the screen shows the sale as it is.
                if (showDiscount && DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty())
                    showDiscount(zv::plainNumber(DM1->Venda["DescontoReal"].asCurrency()));
                // A DbError brings its own message; other exceptions have only what(), read as
                // UTF-8.
                const auto* db = dynamic_cast<const zv::DbError*>(&e);
                zv::dialogs::error(QStringLiteral("O desconto não foi gravado: ") +
                                   (db ? db->message() : QString::fromUtf8(e.what())));
            }
            break;
    }
    close();
}

void TFrmDesconto::CancelBtnClick() {
    // Nothing typed here reaches the sale.
    ui->DBEdit13->setText(QStringLiteral("0"));
    ui->DBEdit1->setText(QStringLiteral("0"));
    // The warning must go before close(), or FormClose would refuse and Cancel would not leave.
    ui->Label3->hide();
    close();
}

bool TFrmDesconto::FormClose() {
    // isHidden() asks about the label's own state, whether or not the dialog around it is on
    // screen. A successful close puts LbAdm back to "0", so the next use is ordinary unless the
    // opener sets the mode again.
    if (!ui->Label3->isHidden()) return false;
    ui->LbAdm->setText(QStringLiteral("0"));
    return true;
}

// Esc arrives here as Rejected and is sent through CancelBtnClick, close() and closeEvent, where
// QDialog rejects a second time. On that second pass leaving_ is true and the base class hides the
// dialog; without the flag, Cancel would start again instead.
void TFrmDesconto::done(int result) {
    // Esc is "Cancelar".
    if (result == QDialog::Rejected && !leaving_) {
        CancelBtnClick();
        return;
    }
    QDialog::done(result);
}

void TFrmDesconto::closeEvent(QCloseEvent* event) {
    if (!FormClose()) {
        event->ignore();
        return;
    }
    // QDialog's own close rejects, which hides the dialog.
    leaving_ = true;
    QDialog::closeEvent(event);
    leaving_ = false;
}

// Watches both boxes. Return is swallowed after its handler ran, so that neither the line edit nor
// a default button acts on the same key again. Focus loss is passed on, because the line edit
// needs it too; an exit handler that runs twice just sets Label4 again.
bool TFrmDesconto::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (DBEdit13KeyPress(watched, key->text())) return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == ui->DBEdit13)
                DBEdit13KeyDown(key->key());
            else
                DBEdit1KeyDown(key->key());
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->DBEdit13) DBEdit13Exit();
        if (watched == ui->DBEdit1) DBEdit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

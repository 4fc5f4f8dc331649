// The main screen's keys and wheel, the item entry of the code and touch
// pages, and the changes to the items of the sale's list.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "platform/core/ean13_label.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "sale/barcode.h"
#include "sale/frm_ean.h"
#include "sale/frm_menu.h"
#include "sale/frm_menu_operation.h"
#include "station/dm1.h"
#include "ui_frm_ean.h"
#include "ui_frm_menu.h"

namespace {

using zv::menu_detail::showError;

}  // namespace

// -------------------------------------------------------- keys and wheel

bool TFrmMenu::eventFilter(QObject* watched, QEvent* event) {
    // The operator's next key or touch on this screen after a lost
    // connection: its data is read again first.
    if (stale_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this && rereadSaleState())
        return true;
    switch (event->type()) {
        case QEvent::Wheel:
            return ScrollMouse(static_cast<QWheelEvent*>(event));
        case QEvent::ShortcutOverride:
            // The screen's own shortcuts ("[Ctrl+E] Entrega", Ctrl+M ...) win
            // over a field's use of the same keys (a line edit's Ctrl+E is the
            // end of its line): the field is not offered the key.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
                isScreenShortcut(static_cast<QKeyEvent*>(event))) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!watched->isWidgetType()) break;
            auto* key = static_cast<QKeyEvent*>(event);
            if (static_cast<QWidget*>(watched)->window() != this) {
                // A key of another window (a message box, a dialog): a key
                // pressed here before no longer ends here.
                pressedKeys_.clear();
                break;
            }
            const std::pair<const QObject*, int> pressed{watched, key->key()};
            if (event->type() == QEvent::KeyRelease) {
                // Only the release of a key pressed on the same control
                // counts: the Enter that closed a message box ends on the
                // field that has the focus again, and is no key for it.
                if (!key->isAutoRepeat() && !keyResend_) {
                    if (std::find(pressedKeys_.begin(), pressedKeys_.end(), pressed) == pressedKeys_.end())
                        return false;
                    std::erase_if(pressedKeys_, [&](const auto& p) { return p.second == key->key(); });
                }
                if (!keyResend_ && !key->isAutoRepeat() && FormKeyUp(key)) return true;
                return fieldKeyUp(watched, key);
            }
            if (!keyResend_ &&
                std::find(pressedKeys_.begin(), pressedKeys_.end(), pressed) == pressedKeys_.end())
                pressedKeys_.push_back(pressed);
            // A key pressed with Ctrl or Alt is part of a shortcut even when
            // Ctrl is let go before it.
            if (!keyResend_ && !key->isAutoRepeat()) {
                std::erase(shortcutKeys_, key->key());
                if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                    shortcutKeys_.push_back(key->key());
            }
            if (!keyResend_ && (FormKeyDown(key) || FormKeyPress(watched, key))) return true;
            return fieldKeyDown(watched, key);
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFrmMenu::isScreenShortcut(const QKeyEvent* event) const {
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    const QKeySequence pressed(event->keyCombination());
    for (const QShortcut* s : findChildren<QShortcut*>())
        if (s->isEnabled() && s->key() == pressed) return true;
    for (const QAction* a : actions())
        if (a->isEnabled() && a->shortcuts().contains(pressed)) return true;
    return false;
}

namespace {

bool isOptionControl(const QWidget* w) {
    if (!w) return false;
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) return true;
    return qobject_cast<const QComboBox*>(w) != nullptr;
}

}  // namespace

bool TFrmMenu::ScrollMouse(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return false;
    QWidget* target = QApplication::focusWidget();
    // An option (a box, a round button, a drop-down) changes only when it is
    // touched: the wheel over the options page is no choice of the cashier.
    if (isOptionControl(target)) return true;
    if (target) {
        QKeyEvent press(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    return true;
}

bool TFrmMenu::FormKeyUp(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            saleNote();
            break;
        case Qt::Key_F5:
            inserirClick();
            break;
        case Qt::Key_F7:
            SalvarClick();
            break;
        case Qt::Key_F8:
            itemNote();
            break;
        case Qt::Key_F9:
            CalcularClick();
            break;
        case Qt::Key_F2:
            OKClick();
            break;
        case Qt::Key_F6:
            IncluirClick();
            break;
        case Qt::Key_F3:  // kitchen exceptions of the item
            ViagemClick();
            break;
        case Qt::Key_F10:  // a customer's name typed into the sale ("[F10] Indicar nome do cliente")
            SpeedIndicarClick();
            break;
        case Qt::Key_F11:  // the sale's customer
            ReiniciaClick();
            break;
        case Qt::Key_F12:
            cashDrawer();
            break;
        default:
            return false;
    }
    return true;
}

bool TFrmMenu::FormKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_F4) return false;
    askDefaultQuantity();
    return true;
}

bool TFrmMenu::FormKeyPress(QObject* receiver, QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() != 1 || text[0] < QLatin1Char('a') || text[0] > QLatin1Char('z')) return false;
    // Letters are typed as capitals.
    QKeyEvent upper(event->type(), event->key(), event->modifiers(), text.toUpper(), event->isAutoRepeat(),
                    event->count());
    keyResend_ = true;
    QCoreApplication::sendEvent(receiver, &upper);
    keyResend_ = false;
    return true;
}

// ------------------------------------------------------------- item entry

namespace {

bool isEnterOrReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keys that may be released in a code field without opening the product
// picker: digits, arrows, space, backspace, Enter, Esc and F1 to F12.
bool keepsCodeField(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_Left && key <= Qt::Key_Down) ||
           (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Space || key == Qt::Key_Backspace ||
           isEnterOrReturn(key) || key == Qt::Key_Escape ||
           // A modifier alone is no letter of a product's name.
           key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

const QString kYellow = QStringLiteral("#fef08a");

}  // namespace

zv::EntryOptions TFrmMenu::entryOptions() const {
    zv::EntryOptions o;
    o.group = ui->CheckBox3->isChecked();
    o.divide = ui->CHDividir->isChecked();
    o.usePrice2 = ui->ChPreco->isChecked();
    o.addOnsByGroup = ui->CHAdicionais->isChecked();
    return o;
}

TFrmMenu::EntryFields* TFrmMenu::panelOf(QWidget* field) {
    for (EntryFields* p : {&codePanel_, &touchPanel_})
        for (QWidget* w :
             std::initializer_list<QWidget*>{p->code, p->description, p->quantity, p->price, p->total})
            if (w && w == field) return p;
    return nullptr;
}

void TFrmMenu::focusField(QWidget* field) {
    if (routingFocus_) {
        // A left handler moves the focus on: it goes there instead.
        pendingFocus_ = field;
        return;
    }
    QWidget* previous = focusedField_;
    if (previous == field) {
        if (field) field->setFocus();
        return;
    }
    routingFocus_ = true;
    pendingFocus_ = field;
    if (previous) fieldLeft(previous);
    QWidget* target = pendingFocus_;
    focusedField_ = target;
    routingFocus_ = false;
    if (!target) return;
    target->setFocus();
    if (target != previous) fieldEntered(target);
}

void TFrmMenu::applicationFocusChanged(QWidget*, QWidget* now) {
    // Only moves inside this screen: a dialog taking the focus for a while
    // leaves the field where it was.
    if (routingFocus_ || !now || now->window() != this || now == focusedField_) return;
    if (panelOf(now))
        focusField(now);
    else if (focusedField_)
        focusField(nullptr);
}

void TFrmMenu::fieldEntered(QWidget* field) {
    EntryFields* p = panelOf(field);
    if (!p) return;
    if (field == p->code)
        codeEntered(*p);
    else if (field == p->quantity)
        quantityEntered(*p);
    else if (p->kind == zv::EntryPanel::Code && (field == p->price || field == p->total))
        Edit2Enter();
    else if (p->kind == zv::EntryPanel::Code && field == p->description)
        DBEdit7Enter();
}

void TFrmMenu::Edit2Enter() {
    // "Remover foco Valor total": no price field without a product.
    if (ui->ChRemoverFoco->isChecked() && ui->DBEdit6->text().isEmpty()) focusField(ui->DBEdit6);
}

void TFrmMenu::dbedit10Enter() { Edit2Enter(); }

void TFrmMenu::DBEdit7Enter() {
    // With the code reader the description is never typed.
    if (ui->CHLeitor->isChecked()) focusField(ui->DBEdit6);
}

void TFrmMenu::fieldLeft(QWidget* field) {
    EntryFields* p = panelOf(field);
    if (!p) return;
    if (field == p->code)
        codeLeft(*p);
    else if (field == p->quantity)
        quantityLeft(*p);
    else if (field == p->description || field == p->price)
        descriptionLeft(*p);
    else if (field == p->total)
        dbedit10Exit();
}

bool TFrmMenu::fieldKeyDown(QObject* watched, QKeyEvent* event) {
    if (watched == ui->DBCtrlGrid1 || watched == ui->DBGrid4) return DBCtrlGrid1KeyDown(event->key());
    auto* w = qobject_cast<QWidget*>(watched);
    EntryFields* p = w ? panelOf(w) : nullptr;
    if (!p) return false;
    if (w == p->code) {
        replaceKeptCode(*p, event);
        codeKeyDown(*p, event->key());
    } else if (w == p->quantity) {
        if (quantityKeyPress(*p, event->text())) return true;
        quantityKeyDown(*p, event->key());
    } else if (w == p->total) {
        dbedit10KeyDown(event->key());
    }
    return false;
}

bool TFrmMenu::fieldKeyUp(QObject* watched, QKeyEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    EntryFields* p = w ? panelOf(w) : nullptr;
    // A key held with Ctrl or Alt is a shortcut ("[Ctrl+M] Mesa",
    // "[Ctrl+R] Retirada"), not the start of a product's name.
    bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (std::erase(shortcutKeys_, event->key()) > 0) shortcut = true;
    if (p && w == p->code && !shortcut) codeKeyUp(*p, event->key());
    return false;
}

void TFrmMenu::colourCode(EntryFields& p, bool yellow) {
    // A style sheet set again repolishes and repaints the field all the same.
    if (p.yellow == yellow) return;
    p.yellow = yellow;
    const QString colour = yellow ? kYellow : QStringLiteral("white");
    p.code->setStyleSheet(QStringLiteral("background: %1;").arg(colour));
    p.frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 2px solid %3; }")
                               .arg(p.frame->objectName(), colour,
                                    yellow ? QStringLiteral("#ca8a04") : QStringLiteral("#94a3b8")));
}

void TFrmMenu::codeEntered(EntryFields& p) {
    const bool totalled = totalsWritten_ && DM1 && sale_->hasCurrentSale() &&
                          totalsWritten_->sale == sale_->currentCode().toLongLong() &&
                          totalsWritten_->writes == DM1->Database->writes();
    totalsWritten_.reset();
    if (!totalled) CalcularClick();
    for (QLineEdit* f : {p.description, p.price, p.quantity, p.total, p.code})
        zv::emptyField(f);
    colourCode(p, true);
}

void TFrmMenu::codeKeyDown(EntryFields& p, int key) {
    if (!DM1) return;
    if (!zv::cashRegisterOpen()) {
        zv::requireOpenRegister();
        return;
    }
    // The text before the key takes effect.
    // Only Enter uses the product: the other keys leave the lookup to it
    // (each would be a query while the code is still being typed).
    if (!isEnterOrReturn(key)) return;
    const QString code = p.code->text();
    lostLookup_.clear();
    bool found = false, looked = false, lost = false;
    saleOperation([&] {
        try {
            found = zv::lookupByBarcode(code);
        } catch (const zv::DbError& e) {
            lost = e.kind() == zv::DbError::Kind::Connection;
            throw;
        }
        looked = true;
    });
    // A lookup that failed (the server away) was said as it failed: the
    // product is not called missing. One cut by the link is tried again
    // once the link is back (the code stays in its field).
    if (!looked) {
        focusField(p.code);
        if (lost && !code.isEmpty()) {
            lostLookup_ = code;
            lostLookupPanel_ = &p;
            p.code->setText(code);
            p.code->selectAll();
            awaitLink();
        }
        return;
    }
    if (code.isEmpty()) focusField(p.code);
    if (found) {
        try {
            const Currency price = zv::shownPrice(zv::productOf(DM1->CadProd), ui->ChPreco->isChecked(),
                                                  zv::currentDateTime());
            p.price->setText(QString::fromStdString(price.formatBR(2)));
        } catch (const zv::EZvPromotionError& e) {
            showError(QString::fromStdString(e.Message()));
            return;
        }
        p.notFound->hide();
        justLookedUp_ = code;
        focusField(p.quantity);
        justLookedUp_.reset();
    } else if (code.size() == 13) {
        scaleLabel(p, code);
        focusField(p.code);
    } else {
        zv::emptyField(p.code);
        focusField(p.code);
        p.notFound->show();
        // A code typed and not found is said aloud; Enter on an empty field
        // only keeps the label.
        if (!code.isEmpty()) zv::itemEntryHooks().codeNotFound();
    }
}

void TFrmMenu::awaitLink() {
    if (!linkProbe_->isActive()) linkProbe_->start();
}

void TFrmMenu::probeLink() {
    if (!DM1 || (lostLookup_.isEmpty() && !lostAddOns_)) {
        linkProbe_->stop();
        return;
    }
    // Never inside another operation or its dialog.
    if (modalDialogOpen() || DM1->Database->transactionDepth() > 0) return;
    try {
        DM1->Database->scalar(QStringLiteral("select 1"));
    } catch (const zv::DbError&) {
        return;  // still out of reach: asked again at the next tick
    }
    linkProbe_->stop();
    if (!lostLookup_.isEmpty()) retryLostLookup();
    if (lostAddOns_) retryLostAddOns();
}

void TFrmMenu::replaceKeptCode(EntryFields& p, const QKeyEvent* event) {
    if (lostLookup_.isEmpty() || lostLookupPanel_ != &p) return;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return;
    if (p.code->text() == lostLookup_) p.code->clear();
    lostLookup_.clear();
}

void TFrmMenu::retryLostLookup() {
    if (lostLookup_.isEmpty() || !lostLookupPanel_) return;
    if (modalDialogOpen()) {
        QTimer::singleShot(300, this, [this] { retryLostLookup(); });
        return;
    }
    EntryFields& p = *lostLookupPanel_;
    // The operator typed on meanwhile: theirs is what counts.
    if (p.code->text() != lostLookup_) {
        lostLookup_.clear();
        return;
    }
    codeKeyDown(p, Qt::Key_Return);
}

void TFrmMenu::scaleLabel(EntryFields& p, const QString& label) {
    const QString mask = EAN ? EAN->ui->edtCodificacao->text() : zv::stationScaleMask();
    zv::LabelSplit split;
    try {
        split = zv::splitLabel(label, mask);
    } catch (const zv::EZvScaleLabelError& e) {
        showError(QString::fromStdString(e.Message()));
        return;
    }
    p.code->setText(split.code);
    zv::LabelOutcome outcome = zv::LabelOutcome::Refused;
    bool lost = false;
    saleOperation([&] {
        try {
            outcome = zv::addScaleLabel(split, ui->ChPreco->isChecked());
        } catch (const zv::DbError& e) {
            lost = e.kind() == zv::DbError::Kind::Connection;
            throw;
        }
    });
    // The product's lookup cut by the link (said as the link's failure):
    // the label stays in its field and is taken again once the link is back.
    if (lost) {
        lostLookup_ = label;
        lostLookupPanel_ = &p;
        p.code->setText(label);
        p.code->selectAll();
        awaitLink();
        return;
    }
    if (outcome != zv::LabelOutcome::Added) return;
    CalcularClick();
    if (EAN) {
        zv::emptyField(EAN->ui->edtCodigoEtiqueta);
        EAN->Button1Click();
    }
    zv::emptyField(p.code);
}

void TFrmMenu::codeKeyUp(EntryFields& p, int key) {
    if (!zv::cashRegisterOpen()) {
        zv::requireOpenRegister();
        return;
    }
    if (ui->ChLetras->isChecked() || keepsCodeField(key)) return;
    // Anything else looks for the product by name.
    setDefaultQuantity(QStringLiteral("1"));
    const QString text = p.code->text();
    zv::emptyField(p.code);
    zv::itemEntryHooks().showProductPicker(text);
}

void TFrmMenu::codeTouched(EntryFields& p) {
    focusField(p.code);
    // A left handler kept the focus elsewhere (a refusal it said).
    if (focusedField_ != p.code) return;
    const zv::DialogAnswer a =
        zv::dialogs::inputAnswer(QStringLiteral("Código do produto"),
                                 QStringLiteral("Digite o código de barras ou o código do produto"), p.code->text(),
                                 zv::InputKeys::Text);
    const QString code = a.text.trimmed();
    if (!a.accepted() || code.isEmpty()) return;
    codeTyped(p, code);
}

void TFrmMenu::codeTyped(EntryFields& p, const QString& code) {
    if (!zv::cashRegisterOpen()) {
        zv::requireOpenRegister();
        return;
    }
    const bool letters = std::any_of(code.begin(), code.end(), [](QChar c) { return !c.isDigit(); });
    if (letters && !ui->ChLetras->isChecked()) {
        // As a letter typed in the field: the product looked for by name.
        setDefaultQuantity(QStringLiteral("1"));
        zv::emptyField(p.code);
        zv::itemEntryHooks().showProductPicker(code);
        return;
    }
    p.code->setText(code);
    codeKeyDown(p, Qt::Key_Return);
    // The product found waits in the quantity field with the default
    // quantity: it goes in as a scanned one does (the barcode reader's
    // mode presses that Enter itself).
    if (focusedField_ == p.quantity && !p.code->text().isEmpty() && !ui->CHLeitor->isChecked())
        quantityKeyDown(p, Qt::Key_Return);
}

void TFrmMenu::codeLeft(EntryFields& p) {
    if (!DM1) return;
    if (!loggedInOrNewSale()) return;
    const QString code = p.code->text();
    // Leaving an empty code field looks nothing up: with the register
    // closed the cashier was told so already (at the login, at the last
    // key), and is on the way to open it.
    if (code.isEmpty() && !zv::cashRegisterOpen()) {
        for (QLineEdit* f : {p.description, p.total, p.quantity})
            zv::emptyField(f);
        return;
    }
    if (!zv::requireOpenRegister()) return;
    bool found = justLookedUp_ == code;
    if (!found) saleOperation([&] { found = zv::lookupByBarcode(code); });
    const zv::ProductRow product = zv::productOf(DM1->CadProd);
    if (found && !code.isEmpty()) {
        const bool checkStock = DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty() &&
                                DM1->TabParametros["SaldoNegativo"].asString() == QStringLiteral("Não");
        if (checkStock) {
            const Currency standard = zv::readQuantity(ui->QtdPadrao->text()).value_or(Currency(1));
            QString refusal;
            if (product.qtdEstoque <= Currency())
                refusal = QStringLiteral("PRODUTO SEM ESTOQUE");
            else if (product.qtdEstoque < standard)
                refusal = QStringLiteral("ESTOQUE MENOR QUE A QUANTIDADE A VENDER ");
            if (!refusal.isEmpty()) {
                showError(refusal);
                setDefaultQuantity(QStringLiteral("1"));
                zv::emptyField(p.code);
                focusField(p.code);
                return;
            }
        }
        focusField(p.quantity);
        colourCode(p, false);
    } else if (!code.isEmpty()) {
        colourCode(p, true);
        focusField(p.code);
    }
    if (sale_->hasCurrentSale() && !DM1->Venda["Transmitido"].asString().isEmpty()) {
        zv::dialogs::message(QStringLiteral("Você não pode mais alterar essa venda."));
    } else if (!code.isEmpty()) {
        p.description->setText(found ? product.descricao.toUpper() : QString());
        p.quantity->setText(ui->QtdPadrao->text());
        // Typing replaces the quantity offered: "2" is two, not twelve.
        p.quantity->selectAll();
        setDefaultQuantity(QStringLiteral("1"));
        colourCode(p, false);
        if (found && p.kind == zv::EntryPanel::Code) lotsOf(product.indice);
    } else {
        for (QLineEdit* f : {p.description, p.total, p.quantity})
            zv::emptyField(f);
    }
}

void TFrmMenu::quantityEntered(EntryFields& p) {
    const bool reader = ui->CHLeitor->isChecked();
    if (p.code->text().isEmpty() && !reader) focusField(p.code);
    p.quantity->selectAll();
    // A scanned product goes in at once with the default quantity.
    if (reader) pressEnterLater();
}

void TFrmMenu::pressEnterLater() {
    QTimer::singleShot(0, this, [this] {
        QWidget* field = focusedField_;
        EntryFields* p = field ? panelOf(field) : nullptr;
        if (!p) return;
        if (field == p->code)
            codeKeyDown(*p, Qt::Key_Return);
        else if (field == p->quantity)
            quantityKeyDown(*p, Qt::Key_Return);
        else if (field == p->total)
            dbedit10KeyDown(Qt::Key_Return);
    });
}

void TFrmMenu::quantityKeyDown(EntryFields& p, int key) {
    if (!isEnterOrReturn(key)) return;
    const QString quantity = p.quantity->text().trimmed();
    if (!p.code->text().isEmpty() && !quantity.isEmpty()) {
        const std::optional<Currency> q = zv::readQuantity(quantity);
        if (!q) {
            showError(zv::notANumberMessage(quantity));
            return;
        }
        if (*q < Currency()) return;
        if (p.total) focusField(p.total);
        addItem(p);
        focusField(p.code);
    } else if (p.code->text().isEmpty()) {
        focusField(p.code);
    }
}

bool TFrmMenu::quantityKeyPress(EntryFields& p, const QString& text) {
    if (!ui->ChInt->isChecked() || text != QStringLiteral(",")) return false;
    // Whole quantities only: the entry starts over at the code field.
    focusField(p.code);
    zv::emptyField(p.code);
    showError(QStringLiteral("Você deve indicar apenas numeros inteiros"));
    return true;
}

void TFrmMenu::quantityLeft(EntryFields& p) {
    const QString quantity = p.quantity->text().trimmed();
    if (quantity.isEmpty()) return;
    const std::optional<Currency> q = zv::readQuantity(quantity);
    if (!q) {
        showError(zv::notANumberMessage(quantity));
        return;
    }
    if (*q >= Currency::fromRaw(100)) return;
    showError(QStringLiteral("Você não pode indicar a quantidade zerada"));
    zv::emptyField(p.quantity);
    focusField(p.quantity);
}

void TFrmMenu::descriptionLeft(EntryFields& p) {
    if (!DM1) return;
    if (!p.code->text().isEmpty()) {
        zv::Dataset& items = DM1->VendaDados;
        if (items.isEditing())
            items["ValorTotal"].setCurrency(items["Quant"].asCurrency() * items["ValorUnit"].asCurrency());
        if (p.total) {
            const std::optional<Currency> q = zv::readQuantity(p.quantity->text());
            const Currency price = zv::productOf(DM1->CadProd).precoVendaVarR;
            p.total->setText(q ? QString::fromStdString((*q * price).formatBR(2)) : QString());
        }
        return;
    }
    if (!ui->CHLeitor->isChecked()) {
        focusField(p.code);
    } else if (!p.quantity->text().isEmpty()) {
        setDefaultQuantity(p.quantity->text());
        focusField(p.code);
    }
}

void TFrmMenu::addItem(EntryFields& p) {
    zv::EntryResult r;
    const zv::EntryOptions options = entryOptions();
    const QString quantity = p.quantity->text();
    const QString code = p.code->text();
    // The totals go into the rows' own transaction when they are summed on
    // the connection that writes the rows.
    std::function<void()> totals;
    if (sale_->sumsWithItems()) totals = [this] { sale_->calculate(); };
    // The sale's call number, when its first item goes in, before the
    // item's transaction: other stations' items never wait for it.
    bool numbered = false;
    saleOperation([&] {
        sale_->takeCallNumberAhead();
        numbered = true;
    });
    // Not taken (said): the item waits in its fields for the next Enter.
    if (!numbered) return;
    saleOperation([&] {
        // The product of the code typed, looked up again unless the shared
        // product list still holds it as Enter found it: it may have moved
        // since (a price lookup, the picker).
        if (!zv::stillLookedUp(code)) zv::lookupByBarcode(code);
        r = zv::addCurrentProduct(p.kind, quantity, options, zv::currentDateTime(), totals);
    });
    using O = zv::EntryOutcome;
    switch (r.outcome) {
        case O::RegisterClosed:
            focusField(p.code);
            return;
        case O::EmptyQuantity:
            focusField(p.quantity);
            return;
        case O::NoProduct:
            p.notFound->show();
            focusField(p.code);
            return;
        case O::NoStock:
        case O::ShortStock:
            setDefaultQuantity(QStringLiteral("1"));
            focusField(p.code);
            return;
        case O::BadQuantity:
        case O::TooSmall:
        case O::NoSale:
            return;
        case O::Added:
        case O::NotBuilt:
            break;
    }
    setDefaultQuantity(QStringLiteral("1"));
    if (r.totalled && sale_->hasCurrentSale())
        totalsWritten_ = TotalsWritten{sale_->currentCode().toLongLong(), DM1->Database->writes()};
    backToCode(p);
    totalsWritten_.reset();
    if (r.openAddOns) zv::itemEntryHooks().showAddOns(options.addOnsByGroup);
}

void TFrmMenu::backToCode(EntryFields& p) {
    if (focusedField_ == p.code)
        codeEntered(p);
    else
        focusField(p.code);
}

void TFrmMenu::adicionarClick() { addItem(codePanel_); }
void TFrmMenu::adicionar2Click() { addItem(touchPanel_); }
void TFrmMenu::DBEdit6Enter() { codeEntered(codePanel_); }
void TFrmMenu::DBEdit6KeyDown(int key) { codeKeyDown(codePanel_, key); }
void TFrmMenu::DBEdit6KeyUp(int key) { codeKeyUp(codePanel_, key); }
void TFrmMenu::DBEdit6Exit() { codeLeft(codePanel_); }
void TFrmMenu::DBEdit8Enter() { quantityEntered(codePanel_); }
void TFrmMenu::DBEdit8KeyDown(int key) { quantityKeyDown(codePanel_, key); }
bool TFrmMenu::DBEdit8KeyPress(const QString& text) { return quantityKeyPress(codePanel_, text); }
void TFrmMenu::DBEdit8Exit() { quantityLeft(codePanel_); }
void TFrmMenu::DBEdit7Exit() { descriptionLeft(codePanel_); }
void TFrmMenu::Edit5Enter() { codeEntered(touchPanel_); }
void TFrmMenu::Edit5KeyDown(int key) { codeKeyDown(touchPanel_, key); }
void TFrmMenu::Edit5KeyUp(int key) { codeKeyUp(touchPanel_, key); }
void TFrmMenu::Edit5Exit() { codeLeft(touchPanel_); }
void TFrmMenu::Edit7Enter() { quantityEntered(touchPanel_); }
void TFrmMenu::Edit7KeyDown(int key) { quantityKeyDown(touchPanel_, key); }
bool TFrmMenu::Edit7KeyPress(const QString& text) { return quantityKeyPress(touchPanel_, text); }
void TFrmMenu::Edit7Exit() { quantityLeft(touchPanel_); }
void TFrmMenu::Edit6Exit() { descriptionLeft(touchPanel_); }
void TFrmMenu::Edit8Exit() { descriptionLeft(touchPanel_); }

void TFrmMenu::dbedit10KeyDown(int key) {
    EntryFields& p = codePanel_;
    if (p.code->text().isEmpty()) {
        focusField(p.code);
    } else if (isEnterOrReturn(key)) {
        adicionarClick();
        focusField(p.code);
    }
}

void TFrmMenu::dbedit10Exit() {
    EntryFields& p = codePanel_;
    if (p.code->text().isEmpty() || !DM1) {
        focusField(p.code);
        return;
    }
    if (!DM1->VendaDados.isEditing()) return;
    saleOperation([this] {
        DM1->VendaDados.post();
        sale_->reload();
    });
    CalcularClick();
    focusField(p.code);
}

void TFrmMenu::askDefaultQuantity() {
    // A product already in the entry takes the quantity in its own field;
    // otherwise it waits, shown, for the next product of the code field.
    QWidget* field = focusedField_;
    EntryFields* p = field ? panelOf(field) : nullptr;
    QLineEdit* entry = p && field != p->code && !p->code->text().isEmpty() ? p->quantity : nullptr;
    const QString answer = zv::itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1"));
    const std::optional<Currency> q = zv::readQuantity(answer);
    if (!q) {
        setDefaultQuantity(QStringLiteral("1"));
        return;
    }
    // "0" is a cancelled prompt: the default quantity stays.
    if (*q <= Currency()) return;
    if (entry) {
        entry->setText(zv::plainQuantity(*q));
        focusField(entry);
        entry->selectAll();
        return;
    }
    setDefaultQuantity(zv::plainQuantity(*q));
}

void TFrmMenu::setDefaultQuantity(const QString& quantity) {
    ui->QtdPadrao->setText(quantity);
    const bool waiting = quantity.trimmed() != QLatin1String("1");
    ui->QtdPadrao->setVisible(waiting);
    ui->LbQtdPadrao->setVisible(waiting);
}

// -------------------------------------------------------------- item list

template <class F>
void TFrmMenu::itemChange(F&& change) {
    if (!DM1) return;
    saleOperation([&] {
        zv::ItemChanges changes(*sale_, state_);
        change(changes);
    });
}

void TFrmMenu::OKClick() {
    itemChange([this](zv::ItemChanges& c) { c.deleteItem(ui->CHForm->isChecked()); });
}

void TFrmMenu::Cima2Click() {
    itemChange([](zv::ItemChanges& c) { c.addOneUnit(); });
}

void TFrmMenu::Cima4Click() {
    itemChange([](zv::ItemChanges& c) { c.removeOneUnit(); });
}

void TFrmMenu::MudarValornavenda1Click() {
    itemChange([](zv::ItemChanges& c) { c.raiseUnitPrice(); });
}

void TFrmMenu::MudarQuantidade1Click() {
    // The new quantity, then the unit price of the same item; the totals on
    // the screen follow the quantity before the price is asked.
    bool changed = false;
    itemChange([&changed](zv::ItemChanges& c) { changed = c.changeQuantity(); });
    if (changed) MudarValornavenda1Click();
}

void TFrmMenu::Mudarvalortotalquantautomatica1Click() {
    itemChange([](zv::ItemChanges& c) { c.setItemTotal(); });
}

void TFrmMenu::CriarPermissoparaexcluso1Click() {
    itemChange([](zv::ItemChanges& c) { c.toggleDeletePermission(); });
}

void TFrmMenu::M1Click() {
    if (!zv::requireOpenRegister()) return;
    const QString amount = zv::itemEntryHooks().askQuantity(QStringLiteral("Quantidade"), QStringLiteral("1"));
    const std::optional<Currency> q = zv::quantityForAmount(amount, ui->Edit2->text());
    if (!q) return;
    ui->DBEdit8->setText(zv::plainQuantity(*q));
    // The item goes in from the quantity field.
    quantityKeyDown(codePanel_, Qt::Key_Return);
}

bool TFrmMenu::DBCtrlGrid1KeyDown(int key) {
    switch (key) {
        case Qt::Key_Delete:
            OKClick();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (ui->PageControl2->currentWidget() != ui->TabSheet3) return false;
            focusField(ui->DBEdit6);
            return true;
        default:
            return false;
    }
}

zv::PanelTotal TFrmMenu::DBCtrlGrid1PaintPanel(int row) {
    zv::PanelTotal none;
    none.caption = QStringLiteral("Valor Total");
    if (!DM1 || !DM1->VendaDados.isOpen() || row < 0 || row >= DM1->VendaDados.recordCount()) return none;
    zv::Dataset& items = DM1->VendaDados;
    try {
        return zv::panelTotal(menuDb_ ? *menuDb_ : *DM1->Database,
                              items.valueAt(row, items.fieldIndex(QStringLiteral("CodigoItem"))),
                              items.valueAt(row, items.fieldIndex(QStringLiteral("ClassFiscal"))).toString(),
                              ui->CHForm->isChecked());
    } catch (const zv::DbError&) {
        return none;  // the panel shows its own total only
    }
}

#include "payment/frm_troco.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

#include "payment/cash_register.h"
#include "payment/frm_cheques.h"
#include "pix/screens/pix_counter.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/dataset_model.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/raw_port.h"
#include "platform/touch_keyboard.h"
#include "platform/touch_rows.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/station_settings.h"
#include "ui_frm_troco.h"

zv::ScreenInstance<TFrmTroco> FrmTroco;

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The columns of the payment lines: the cashier sees the method, the value,
// its type, date and instalment plan; the line's key, the sale's code and
// the method's fiscal code stay in the model for the form's own use.
enum PaymentLineColumn {
    kIdColumn,
    kSaleColumn,
    kMethodColumn,
    kValueColumn,
    kTypeColumn,
    kDateColumn,
    kPlanColumn,
    kCodeColumn
};

// The Parcelas column offers the instalment plans as a pick list.
class PlansDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QStringList plans;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        zv::touchRows(box);
        box->addItems(plans);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

}  // namespace

TFrmTroco::TFrmTroco(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmTroco>()) {
    ui->setupUi(this);
    ui->PanelOculto->hide();
    ui->PanelCFOP->hide();
    addAction(ui->Solicitar1);

    using Column = zv::DatasetTableModel::Column;
    using Kind = zv::DatasetTableModel::Kind;
    lines_ = new zv::DatasetTableModel(
        {Column{QStringLiteral("ID"), QStringLiteral("ID")},
         Column{QStringLiteral("NumVenda"), QStringLiteral("Venda")},
         Column{QStringLiteral("FormaPGTO"), QStringLiteral("Forma de\npagamento")},
         Column{QStringLiteral("Valor"), QStringLiteral("Valor"), Kind::Money, true},
         Column{QStringLiteral("Tipo"), QStringLiteral("Tipo")},
         Column{QStringLiteral("Data"), QStringLiteral("Data")},
         Column{QStringLiteral("Parcelas"), QStringLiteral("Parcelas"), Kind::Text, true},
         Column{QStringLiteral("ECF"), QStringLiteral("ECF")}},
        this);
    subgroups_ =
        new zv::DatasetTableModel({Column{QStringLiteral("Descricao"), QStringLiteral("Descrição")},
                                   Column{QStringLiteral("VendaR"), QStringLiteral("Valor"), Kind::Money}},
                                  this);
    if (DM1) {
        lines_->setDataset(&DM1->TabPagamentos);
        subgroups_->setDataset(&DM1->TempProd);
    }
    ui->DBGrid1->setModel(lines_);
    plans_ = new PlansDelegate(this);
    ui->DBGrid1->setItemDelegateForColumn(kPlanColumn, plans_);
    for (int internal : {kIdColumn, kSaleColumn, kCodeColumn}) ui->DBGrid1->setColumnHidden(internal, true);
    ui->DBGrid1->installEventFilter(this);
    // The lines stay where the finger finds them: the grid never scrolls by
    // itself when its current line changes (Enter moving to the next line,
    // the lines read again after a sum). Only the arrow keys (and the wheel,
    // which turns into them) bring the line they reach into view.
    ui->DBGrid1->setAutoScroll(false);

    // A touch on a line chooses it and the keys type its amount at once (no
    // cell opens some time after a touch on the line already chosen, which
    // would lose the keys typed meanwhile: the grid's edit triggers). The
    // plan's pick list opens by one touch on its cell.
    connect(ui->DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == kPlanColumn && (lines_->flags(index) & Qt::ItemIsEditable)) ui->DBGrid1->edit(index);
    });
    ui->DBGrid2->setModel(subgroups_);
    for (QTableView* grid : {ui->DBGrid1, ui->DBGrid2}) {
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(44);
    }
    // Every column of the lines in view, the method's name taking the rest.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(kMethodColumn, QHeaderView::Stretch);
    ui->DBGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (following_ || !DM1 || !current.isValid()) return;
                zv::Dataset& lines = DM1->TabPagamentos;
                if (lines.isOpen() && current.row() < lines.recordCount()) lines.moveTo(current.row());
            });
    connect(lines_, &QAbstractItemModel::modelReset, this, [this] { followLines(); });

    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFrmTroco::BitBtn2Click);
    connect(ui->Image3, &QPushButton::clicked, this, &TFrmTroco::Image3Click);
    connect(ui->ConfirmaNovo, &QPushButton::clicked, this, &TFrmTroco::ConfirmaNovoClick);
    connect(ui->CheckEmissao, &QCheckBox::clicked, this, &TFrmTroco::CheckEmissaoClick);
    connect(ui->Solicitar1, &QAction::triggered, this, &TFrmTroco::Solicitar1Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmTroco::SpeedButton1Click);
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmTroco::reject);
    // The amounts are typed on the screen's own keys, into the line's value.
    ui->Teclado->setKeyboardLayout(zv::TouchKeyboard::Layout::NumericStrip);
    lines_->setAmountName(QStringLiteral("O valor"), QStringLiteral("FormaPGTO"));

    form.hooks.openPix = [this](const QString& amount) {
        if (pixCharge) pixCharge(amount);
    };
    pixCharge = [this](const QString&) { zv::pix::openPixCharge(this, pixSale()); };
    chequeWindow = [this](zv::InstalmentPlan& plan) {
        TFrmCheques cheques(this);
        cheques.forInstalments(plan);
        cheques.exec();
        plan.chequeRows = cheques.typedCheques();
    };
    pushMarkers();
}

TFrmTroco::~TFrmTroco() {
    if (qApp) qApp->removeEventFilter(this);
    // The models and the grids are children and go after this form's own
    // part: what they signal from now on reaches nothing of it.
    lines_->disconnect(this);
    if (QItemSelectionModel* selection = ui->DBGrid1->selectionModel()) selection->disconnect(this);
    lines_->setDataset(nullptr);
    subgroups_->setDataset(nullptr);
    if (FrmTroco == this) FrmTroco = nullptr;
}

// ------------------------------------------------------------ markers

void TFrmTroco::pullMarkers() {
    zv::PaymentMarkers& m = form.m;
    m.Edit1 = ui->Edit1->text();
    m.Edit3 = ui->Edit3->text();
    m.LbVerificar = ui->LbVerificar->text();
    m.LbMarca = ui->LbMarca->text();
    m.LbPix = ui->LbPix->text();
    m.LbAbater = ui->LbAbater->text();
    m.LbAncora = ui->LbAncora->text();
    m.Label15 = ui->Label15->text();
    m.CheckEmissao = ui->CheckEmissao->isChecked();
}

void TFrmTroco::pushMarkers() {
    const zv::PaymentMarkers& m = form.m;
    ui->Edit1->setText(m.Edit1);
    ui->Edit3->setText(m.Edit3);
    ui->LbVerificar->setText(m.LbVerificar);
    ui->LbMarca->setText(m.LbMarca);
    ui->LbPix->setText(m.LbPix);
    ui->LbAbater->setText(m.LbAbater);
    ui->LbAncora->setText(m.LbAncora);
    ui->Label15->setText(m.Label15);
    ui->CheckEmissao->setChecked(m.CheckEmissao && !noNote_);
    ui->CheckEmissao->setEnabled(!noNote_ && !noteDue_);
    ui->LbNota->setText(DM1 ? form.noteOutlook() : QString());
    if (DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty())
        ui->DBText1->setText(zv::moneyText(DM1->Venda["TotalGeral"].asCurrency()));
    const bool card = DM1 && DM1->TabCartoesPDV.isOpen() && !DM1->TabCartoesPDV.isEmpty();
    ui->DBText2->setText(zv::moneyText(card ? DM1->TabCartoesPDV["Valor"].asCurrency() : Currency()));
}

bool TFrmTroco::run(const std::function<void()>& op) {
    pullMarkers();
    bool done = true;
    try {
        op();
    } catch (const zv::DbError& e) {
        done = false;
        zv::dialogs::error(e.message());
    } catch (const zv::EZvException& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        zv::dialogs::error(QString::fromUtf8(e.what()));
    }
    pushMarkers();
    followLines();
    return done;
}

void TFrmTroco::followLines() {
    if (!DM1 || !DM1->TabPagamentos.isOpen()) return;
    const int row = DM1->TabPagamentos.currentIndex();
    if (row < 0 || row >= lines_->rowCount()) return;
    following_ = true;
    ui->DBGrid1->setCurrentIndex(lines_->index(row, kValueColumn));
    following_ = false;
}

// ---------------------------------------------------------- life cycle

void TFrmTroco::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    qApp->installEventFilter(this);
    if (!prepared_) prepare();
    prepared_ = false;  // the next showing reads again
    // The line the form starts on (the cash line) in view, once, as the
    // form opens: afterwards the lines stay where the finger finds them.
    QTimer::singleShot(0, this, [this] { ui->DBGrid1->scrollTo(ui->DBGrid1->currentIndex()); });
}

bool TFrmTroco::prepare() {
    opened_ = DM1 ? zv::readLines(DM1->TabPagamentos) : std::vector<zv::PaymentLine>();
    noNote_ = false;
    noteDue_ = false;
    try {
        noNote_ = withoutNote && withoutNote();
        noteDue_ = !noNote_ && noteDue && noteDue();
    } catch (const std::exception&) {
        // Unknown: the box as for any sale; the finish asks again.
    }
    form.withoutNote = noNote_;
    form.noteDue = noteDue_;
    // One failure is told once: the lists are not read for a sale whose
    // items could not be.
    prepared_ = FormShow() && FormActivate();
    return prepared_;
}

void TFrmTroco::reject() {
    if (DM1) run([this] { zv::restoreLines(DM1->TabPagamentos, opened_); });
    QDialog::reject();
}

void TFrmTroco::hideEvent(QHideEvent* event) {
    if (qApp) qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool TFrmTroco::FormShow() {
    return run([this] { form.show(); });
}

bool TFrmTroco::FormActivate() {
    zv::PaymentFormLists lists;
    const bool read = run([&] { lists = form.activate(); });
    ui->DBComboCFOP->clear();
    ui->DBComboCFOP->addItems(lists.cfopCodes);
    ui->PanelCFOP->hide();
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(lists.methods);
    static_cast<PlansDelegate*>(plans_)->plans = lists.plans;
    // The plan column as wide as its longest plan: a chosen "A VISTA" is read
    // whole, in the list and in the cell.
    QHeaderView* header = ui->DBGrid1->horizontalHeader();
    int planWidth = header->sectionSizeHint(kPlanColumn);
    ui->DBGrid1->ensurePolished();  // measured in the font the form's style sheet gives the grid
    const QFontMetrics fm(ui->DBGrid1->font());
    for (const QString& plan : lists.plans) planWidth = std::max(planWidth, fm.horizontalAdvance(plan) + 48);
    header->setSectionResizeMode(kPlanColumn, QHeaderView::Fixed);
    header->resizeSection(kPlanColumn, planWidth);
    // The value column as wide as the largest amount a line takes, whatever
    // the amounts of this sale: its title "Valor" is never cut.
    header->setSectionResizeMode(kValueColumn, QHeaderView::Fixed);
    header->resizeSection(kValueColumn, std::max(header->sectionSizeHint(kValueColumn),
                                                 fm.horizontalAdvance(QStringLiteral("999.999,99")) + 24));
    ui->ComboBox2->clear();
    ui->ComboBox2->addItems(lists.bankItems);
    if (ui->ComboBox2->findText(lists.bank) < 0) ui->ComboBox2->addItem(lists.bank);
    ui->ComboBox2->setCurrentText(lists.bank);
    ui->ComboBox3->clear();
    ui->ComboBox3->addItem(lists.account);
    // The sums by subgroup only when the receive made them ("Somar
    // subgrupos"): an empty box would take the payment lines' room.
    const bool sums = DM1 && DM1->TempProd.isOpen() && !DM1->TempProd.isEmpty();
    ui->Label9->setVisible(sums);
    ui->DBGrid2->setVisible(sums);
    ui->PanelRecebido->setEnabled(lists.receivedEnabled);
    ui->PanelTroco->setEnabled(lists.receivedEnabled);
    ui->DBGrid1->setFocus();
    return read;
}

// ---------------------------------------------------------------- grid

void TFrmTroco::DBGrid1Enter() {
    run([] {
        zv::Dataset& lines = DM1->TabPagamentos;
        if (lines.isOpen() && !lines.isEmpty())
            lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("Dinheiro"), {true, true});
    });
}

void TFrmTroco::DBGrid1KeyDown(int key) {
    if (key == Qt::Key_Space) {
        // Space completes the sale with the line, then Enter follows.
        run([this] {
            form.space();
            form.enter();
        });
    } else if (isEnter(key)) {
        run([this] { form.enter(); });
    }
}

void TFrmTroco::amountToValue(QObject* watched, const QString& typed) {
    // What is typed on a line's name or type goes to that line's value: the
    // grid then edits the value with that first key, and a sign or a letter
    // is refused there with its message (it never moves to another method).
    if (watched != ui->DBGrid1 || typed.size() != 1 || !typed.at(0).isPrint() || typed.at(0).isSpace()) return;
    const QModelIndex current = ui->DBGrid1->currentIndex();
    if (!current.isValid() || (lines_->flags(current) & Qt::ItemIsEditable)) return;
    ui->DBGrid1->setCurrentIndex(lines_->index(current.row(), kValueColumn));
}

bool TFrmTroco::gridKey(QObject* watched, int key) {
    QWidget* grid = ui->DBGrid1;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (w == grid) {
        if (key == Qt::Key_Space || isEnter(key)) {
            DBGrid1KeyDown(key);
            return true;
        }
        // Down on the last line passes the end of the list.
        zv::Dataset& lines = DM1->TabPagamentos;
        if (key == Qt::Key_Down && lines.isOpen() && !lines.isEmpty() &&
            lines.currentIndex() == lines.recordCount() - 1) {
            lines.next();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
            key == Qt::Key_Home || key == Qt::Key_End) {
            // Once the grid has moved to the line the key reaches.
            QTimer::singleShot(0, this, [this] { ui->DBGrid1->scrollTo(ui->DBGrid1->currentIndex()); });
        }
        return false;
    }
    if (isEnter(key) && grid->isAncestorOf(w)) {
        // Enter in a cell being edited saves it, then works as on the grid;
        // a text the cell refused (said) keeps its line current, to be typed
        // again.
        if (commitTypedAmount() == TypedCell::Saved) DBGrid1KeyDown(key);
        return true;
    }
    return false;
}

bool TFrmTroco::eventFilter(QObject* watched, QEvent* event) {
    // The focus moved into the grid from another control of the form.
    if (watched == ui->DBGrid1 && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::MouseFocusReason)
            DBGrid1Enter();
    }
    if (filtering_ || event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4) {
        ConfirmaNovoClick();
        return true;
    }
    // F9 is "Solicitar..."'s shortcut; a key the shortcut did not take (no
    // window active for it) still finishes, as F4 does.
    if (key->key() == Qt::Key_F9) {
        Solicitar1Click();
        return true;
    }
    amountToValue(watched, key->text());
    if (gridKey(watched, key->key())) return true;
    // Letters are typed in upper case.
    const QString text = key->text();
    if (text.size() == 1 && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z')) {
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper());
        filtering_ = true;
        QCoreApplication::sendEvent(watched, &upper);
        filtering_ = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------- buttons

void TFrmTroco::BitBtn2Click() {
    if (commitTypedAmount() == TypedCell::Refused) return;
    run([this] { form.sum(); });
}

void TFrmTroco::OKClick() {
    run([this] { form.change(); });
}

void TFrmTroco::Image3Click() {
    if (commitTypedAmount() == TypedCell::Refused) return;
    run([this] { form.pix(); });
}

void TFrmTroco::CheckEmissaoClick() {
    const bool ticked = ui->CheckEmissao->isChecked();
    run([&] { form.checkEmissaoClick(ticked); });
}

void TFrmTroco::Solicitar1Click() {
    run([this] { form.solicitar(); });
    ConfirmaNovoClick();
}

TFrmTroco::TypedCell TFrmTroco::commitTypedAmount() {
    // An amount still in a cell's editor (typed without Enter) is the
    // line's amount: it is saved before anything reads the lines. The
    // editor is the grid's viewport child that holds the focus, or the one
    // open when the focus is elsewhere (a shortcut key).
    QTableView* grid = ui->DBGrid1;
    QWidget* viewport = grid->viewport();
    QWidget* editor = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && w != grid; w = w->parentWidget())
        if (w->parentWidget() == viewport) {
            editor = w;
            break;
        }
    if (!editor)
        for (QWidget* w : viewport->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) {
                editor = w;
                break;
            }
    if (!editor) return TypedCell::None;
    const int refused = lines_->refusals();
    QMetaObject::invokeMethod(grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    grid->setFocus();
    return lines_->refusals() == refused ? TypedCell::Saved : TypedCell::Refused;
}

void TFrmTroco::ConfirmaNovoClick() {
    // A refused amount is typed again before anything is finished.
    if (commitTypedAmount() == TypedCell::Refused) return;
    if (finishing) run(finishing);
}

zv::InstalmentPlan TFrmTroco::FinanceiroClick() { return zv::planInstalments(); }

void TFrmTroco::fillFinishOptions(zv::FinishOptions& options) const {
    options.bank = ui->ComboBox2->currentText();
    options.account = ui->ComboBox3->currentText();
    options.methods.clear();
    for (int i = 0; i < ui->ComboBox1->count(); ++i) options.methods << ui->ComboBox1->itemText(i);
}

void TFrmTroco::focusLines() { ui->DBGrid1->setFocus(); }

zv::pix::PixSale TFrmTroco::pixSale() {
    zv::pix::PixSale sale;
    if (!DM1) return sale;
    zv::Dataset& venda = DM1->Venda;
    if (venda.isOpen() && !venda.isEmpty()) {
        sale.code = venda["Codigo"].asInt64();
        sale.seller = venda["Vendedor"].asString();
        sale.customer = venda["Cliente"].asString();
    }
    sale.db = DM1->Database;
    sale.user = zv::loginState().user;
    zv::Dataset& empresa = DM1->Empresa;
    if (empresa.isOpen() && !empresa.isEmpty()) {
        sale.shopName = empresa["Nome"].asString();
        sale.shopAddress = empresa["Endereco"].asString();
    }
    if (auto printer = zv::station::value(QStringLiteral("Impressora.txt"))) sale.printer = *printer;
    // The PIX amount as the form holds it (LbPix).
    sale.amountText = [this] { return form.m.LbPix; };
    QPointer<TFrmTroco> self(this);
    sale.finish = [self] {
        if (self) self->ConfirmaNovoClick();
    };
    const qint64 code = sale.code;
    sale.stillCurrent = [self, code] {
        return self && self->isVisible() && DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty() &&
               DM1->Venda["Codigo"].asInt64() == code;
    };
    return sale;
}

void TFrmTroco::SpeedButton1Click() {
    pullMarkers();
    zv::ChangeVoucher v;
    v.when = zv::currentDateTime();
    try {
        zv::Dataset& header = DM1->Impresso;
        if (!header.isOpen()) header.open();
        for (const char* f : {"Linha1", "Linha2", "Linha3"})
            v.header << (header.isEmpty() ? QString() : header[QString::fromLatin1(f)].asString());
        zv::Dataset& venda = DM1->Venda;
        v.attendant = venda["QuemAtende"].asString();
        v.total = venda["TotalGeral"].asCurrency();
        v.saleCode = venda["Codigo"].asString();
        v.received = ui->Edit1->text();
        v.change = ui->Edit3->text();
        zv::writeRawLines(ticketPort ? ticketPort() : QString(), zv::changeVoucherLines(v));
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    } catch (const zv::EZvException& e) {
        zv::dialogs::error(QString::fromStdString(e.Message()));
    }
}

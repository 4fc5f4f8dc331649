/*
 * Takes payment for part of an open sale, or for a whole one composed of several payment methods.
 * receiveByProduct opens a partial sale, lets TFrmParcial move items between the table and that
 * sale, and then sends it through the ordinary receipt; composePayment lets TFrmComposicao launch
 * amounts by method and ends in the receipt of the whole sale or of a separate advance sale. Both
 * entry points work on the current sale in DM1, so makeReceiptSaleCurrent must switch it before
 * hooks.receive() runs. A partial or advance sale that comes back unfinished is undone, unless a
 * PIX charge is pending on it.
 */
#include "orders/receipt_screens.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSqlQuery>

#include "books/money_rules.h"
#include "orders/composition.h"
#include "orders/partial_receipt.h"
#include "orders/table_close.h"
#include "orders/tables.h"
#include "orders/ticket_text.h"
#include "pix/screens/pix_charges.h"
#include "platform/core/exceptions.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "platform/touch_keyboard.h"
#include "platform/touch_rows.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/operator.h"
#include "ui_frm_composicao.h"
#include "ui_frm_parcial.h"

namespace dialogs = zv::dialogs;
using zv::orders::OrderRefused;

namespace zv::orders {

// The caller gets a rate in each case: text that serviceRate does not accept becomes 10 after a
// notice, and no return value means that the operator gave up.
Currency askServiceRate() {
    const QString typed =
        dialogs::input(QStringLiteral("Taxa"), QStringLiteral("Digite a taxa de serviços"), QStringLiteral("10"),
                       InputKeys::Number);
    if (const std::optional<Currency> rate = serviceRate(typed)) return *rate;
    dialogs::information(QStringLiteral("Taxa inválida, será lançado 10%"));
    return Currency(10);
}

}  // namespace zv::orders

namespace {

// Dereferences DM1 unchecked. receiveByProduct and composePayment both test DM1 before they reach
// this.
zv::Database& receiptDb() { return *DM1->Database; }

// Returns 0 when no sale is loaded.
qint64 currentReceiptSale() {
    if (!DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return 0;
    return DM1->Venda["Codigo"].asInt64();
}

// Looks at the rows loaded in DM1, not at the database.
bool receiptHasItems() { return DM1->VendaDados.isOpen() && !DM1->VendaDados.isEmpty(); }

// The sale `code` as the current sale of the screen, read afresh, with its
// items and totals.
void makeReceiptSaleCurrent(const zv::orders::OrderScreenHooks& hooks, qint64 code) {
    // An edit in progress is dropped here. An entry point that wants it kept must post it first,
    // as receiveByProduct and composePayment do.
    if (DM1->Venda.isEditing()) DM1->Venda.cancel();
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
    hooks.reload();
    hooks.calculate();
}

// Asked of the database rather than of DM1->Venda, so the answer is for the given code whichever
// sale is current on the screen.
QString saleStatus(qint64 code) {
    return receiptDb().scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", code}}).toString();
}

// A sale whose PIX charge may be paid is kept, whatever else happens to it.
bool pixPending(qint64 code) { return zv::pix::PixChargeStore(receiptDb()).pendingOfSale(code).has_value(); }

// A number typed by the operator, or the conversion error said.
std::optional<Currency> typedNumber(const QString& text) {
    // Blanks at the ends are dropped for the parsing, while the error quotes the text as typed.
    // Only the conversion is checked here; the range is left to the operation that takes the
    // number.
    const std::optional<Currency> v = Currency::parseAny(text.trimmed().toStdString());
    if (!v) dialogs::error(QStringLiteral("'%1' não é um valor válido").arg(text));
    return v;
}

// The automatic refresh is off while an operation runs and comes back after.
auto autoRefreshOff(const zv::orders::OrderScreenHooks& hooks) {
    // The caller must keep the returned guard in a named variable, since a discarded one would
    // turn the option back on at once. The guard holds its own copy of the hooks and restores only
    // what it switched off: if the option was already off, it stays off.
    const bool was = hooks.option(QStringLiteral("ChAtualizaAuto"));
    if (was) hooks.setOption(QStringLiteral("ChAtualizaAuto"), false);
    return qScopeGuard([hooks, was] {
        if (was) hooks.setOption(QStringLiteral("ChAtualizaAuto"), true);
    });
}

// Shared by both grids of TFrmParcial. The description has to stay first, because
// followReceiptClicks stretches column 0.
std::vector<zv::DatasetTableModel::Column> itemColumns() {
    using C = zv::DatasetTableModel::Column;
    return {C{QStringLiteral("Descricao"), QStringLiteral("Descrição")},
            C{QStringLiteral("Quant"), QStringLiteral("Qtd."), zv::DatasetTableModel::Kind::Quantity},
            C{QStringLiteral("Operador"), QStringLiteral("Atendente")}};
}

// The button handlers read the dataset's current record, not the grid's selection, so a click has
// to move the dataset along. A row beyond the record count is ignored. The dataset is held by
// reference and must outlive the clicks.
void followReceiptClicks(QTableView* view, zv::Dataset& dataset) {
    QObject::connect(view, &QTableView::clicked, view, [&dataset](const QModelIndex& i) {
        if (dataset.isOpen() && i.row() < dataset.recordCount()) dataset.moveTo(i.row());
    });
    // The call without a section sets all columns, so the stretch of column 0 must follow it.
    // Section 0 has to exist by then, which is why the constructor sets the model before calling
    // this.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

// ------------------------------------------------------------ by product

TFrmParcial::TFrmParcial(zv::orders::OrderScreenHooks hooks, qint64 table, qint64 partial, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFrmParcial>()),
      hooks_(std::move(hooks)),
      table_(table),
      partial_(partial) {
    ui->setupUi(this);
    // No close box: the receipt ends by receiving or by cancelling.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Two datasets share one name: this member VendaDados holds the items of the partial sale,
    // DM1->VendaDados those of the table. DBGrid1 shows the table and DBGrid2 the partial sale.
    VendaDados.setDatabase(DM1->Database.get());
    auto* tableItems = new zv::DatasetTableModel(itemColumns(), this);
    tableItems->setDataset(&DM1->VendaDados);
    ui->DBGrid1->setModel(tableItems);
    auto* moved = new zv::DatasetTableModel(itemColumns(), this);
    moved->setDataset(&VendaDados);
    ui->DBGrid2->setModel(moved);
    followReceiptClicks(ui->DBGrid1, DM1->VendaDados);
    followReceiptClicks(ui->DBGrid2, VendaDados);
    // Qt sends clicked for the first click of a double click, so the dataset already stands on the
    // row when these handlers run.
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFrmParcial::Button1Click);
    connect(ui->DBGrid2, &QTableView::doubleClicked, this, &TFrmParcial::Button3Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmParcial::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFrmParcial::Button3Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmParcial::Button2Click);
    connect(ui->Cancelamento, &QPushButton::clicked, this, &TFrmParcial::CancelamentoClick);
    connect(ui->Button4, &QPushButton::clicked, this, &TFrmParcial::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TFrmParcial::Button5Click);
}

// The grids' models are children and go after the datasets they listen to.
TFrmParcial::~TFrmParcial() {
    for (auto* model : findChildren<zv::DatasetTableModel*>()) model->setDataset(nullptr);
}

// receiveByProduct calls this by hand before exec(). It opens the dataset that refresh() later
// only requeries, so it must come first.
void TFrmParcial::FormShow() {
    ui->subtotal->setText(QStringLiteral("0,00"));
    hooks_.run([&] {
        VendaDados.open(QStringLiteral("select * from VendaDados where CodigoVenda = :PAR1 order by CodigoItem"),
                        {{"PAR1", partial_}});
    });
}

// Rereads both sides and the sum from the database, so the screen shows what is stored even after
// a refused move. It leaves the table's sale, not the partial one, as the current sale.
void TFrmParcial::refresh() {
    hooks_.run([&] {
        makeReceiptSaleCurrent(hooks_, table_);
        VendaDados.requery();
        const zv::orders::PartialTotals t = zv::orders::partialTotals(receiptDb(), partial_);
        ui->subtotal->setText(QString::fromStdString(t.sum.formatBR(2)));
    });
}

// Moves a quantity of the table's current item into the partial sale. The item's code is read
// before the quantity is asked, so the move uses the item that was current when the question
// opened.
void TFrmParcial::Button1Click() {
    if (!DM1->VendaDados.isOpen() || DM1->VendaDados.isEmpty()) return;
    const qint64 item = DM1->VendaDados["CodigoItem"].asInt64();
    // One unit offered (the whole item when it is less than one): what a
    // receipt by product usually takes.
    const Currency held = DM1->VendaDados["Quant"].asCurrency();
    // Holding 0.35 offers 0.35 and holding 3 offers 1. A quantity of zero or less also offers 1,
    // because the first test fails.
    const Currency offered = held > Currency() && held < Currency(1) ? held : Currency(1);
    const zv::DialogAnswer a =
        dialogs::inputAnswer(QStringLiteral("Quantidade"), QStringLiteral("Digite a quantidade a receber"),
                             zv::orders::ticketQuantity(offered), zv::InputKeys::Number);
    if (!a.accepted()) return;
    const std::optional<Currency> quantity = typedNumber(a.text);
    if (!quantity) return;
    hooks_.run([&] {
        try {
            const zv::orders::MoveOutcome out = zv::orders::moveToPartial(receiptDb(), table_, partial_, item, *quantity,
                                                                          zv::loginState().seller);
            if (out.whole) {
                // The whole item: whose it is, among the shop's professionals,
                // asked once for the receipt.
                if (!professional_) {
                    QStringList names;
                    QSqlQuery q = receiptDb().run(QStringLiteral("select Nome from Cad_func order by Nome"));
                    while (q.next()) names << q.value(0).toString();
                    // An unset professional_ means not asked yet; an empty one means asked without
                    // an answer, or no names to offer. Setting it to empty before the dialog keeps
                    // a declined question from coming back with the next whole item.
                    professional_ = QString();
                    if (!names.isEmpty()) {
                        const zv::DialogAnswer who = dialogs::choose(QStringLiteral("Profissional"),
                                                                     QStringLiteral("Profissional:"), names,
                                                                     zv::loginState().seller);
                        if (who.accepted()) professional_ = who.text;
                    }
                }
                // professional_ has a value by now, as the block above fills it when unset. The
                // operator is set on the item code that the move returned, not on the one read
                // from the table's grid.
                if (!professional_->isEmpty()) zv::orders::setItemOperator(receiptDb(), out.item, *professional_);
            }
        } catch (const OrderRefused& e) {
            dialogs::error(e.message());
        }
    });
    // Runs after a refusal too, since the exception is caught inside the block above.
    refresh();
}

// Gives the current item of the partial sale back to the table. The service charge row is
// recognised by its description: a yes removes the charge through Button5Click, which does its own
// refresh, while a no goes on and gives the row back like an ordinary item.
void TFrmParcial::Button3Click() {
    if (!VendaDados.isOpen() || VendaDados.isEmpty()) return;
    const qint64 item = VendaDados["CodigoItem"].asInt64();
    if (VendaDados["Descricao"].asString() == zv::orders::kServiceChargeText &&
        dialogs::confirm(QStringLiteral("Deseja excluir a taxa de serviços caso tenha lançado?"))) {
        Button5Click();
        return;
    }
    hooks_.run([&] {
        try {
            zv::orders::giveBack(receiptDb(), table_, partial_, item, zv::loginState().seller);
        } catch (const OrderRefused& e) {
            dialogs::error(e.message());
        }
    });
    refresh();
}

// Adds the service charge to the partial sale. An empty partial sale is turned away before the
// rate is asked, and the prompt reminds the operator to move the products first.
void TFrmParcial::Button4Click() {
    if (!VendaDados.isOpen() || VendaDados.isEmpty()) {
        dialogs::warning(QStringLiteral("Selecione produtos para incluir a taxa"));
        return;
    }
    if (!dialogs::confirm(QStringLiteral("Deseja incluir taxa de serviço? Lembre-se de incluir após ter incluido "
                                         "todos os produtos para o recebimento...")))
        return;
    const Currency rate = zv::orders::askServiceRate();
    hooks_.run([&] {
        try {
            zv::orders::addPartialServiceCharge(receiptDb(), table_, partial_, rate, zv::loginState().user);
        } catch (const OrderRefused& e) {
            dialogs::warning(e.message());
        }
    });
    refresh();
}

// Reached from its own button and from Button3Click. The call is made outside hooks_.run, so the
// database error is caught here and the refresh follows in both cases.
void TFrmParcial::Button5Click() {
    try {
        zv::orders::removePartialServiceCharge(receiptDb(), partial_);
    } catch (const zv::DbError&) {
        // Nothing was removed; the totals below say what stands.
    }
    refresh();
}

// Refreshes first, so the subtotal and the rows tested are the stored ones and not those of an
// earlier move. The subtotal is compared as text with the same "0,00" that FormShow writes, so a
// change of format must reach both places.
void TFrmParcial::Button2Click() {
    refresh();
    if (ui->subtotal->text() == QLatin1String("0,00") || !VendaDados.isOpen() || VendaDados.isEmpty()) {
        dialogs::error(QStringLiteral("Nenhum produto ou valor adicionado para pagamento antecipado"));
        return;
    }
    // Marks the end as decided; from here on reject() closes the dialog instead of starting a
    // cancellation.
    closing_ = true;
    accept();
}

// Serves the button, the release of Escape and reject(). When cancelPartial refuses, cancelled
// stays false and the dialog stays open, so the operator can still receive the items already
// moved.
void TFrmParcial::CancelamentoClick() {
    bool cancelled = false;
    hooks_.run([&] {
        try {
            zv::orders::cancelPartial(receiptDb(), table_, partial_);
            cancelled = true;
        } catch (const OrderRefused& e) {
            dialogs::error(e.message() + QStringLiteral(" Receba os itens transferidos com [F10] Receber."));
        }
    });
    if (!cancelled) return;
    closing_ = true;
    QDialog::reject();
}

// QDialog turns a request to close the window into reject(). Until closing_ is set that becomes a
// cancellation, so the dialog does not just vanish with items on the partial sale.
void TFrmParcial::reject() {
    if (closing_)
        QDialog::reject();
    else
        CancelamentoClick();
}

void TFrmParcial::keyPressEvent(QKeyEvent* event) {
    // QDialog would call reject() on this press, and the release would then cancel a second time.
    if (event->key() == Qt::Key_Escape) return;  // on its release
    if (event->key() == Qt::Key_F10) {
        Button2Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmParcial::keyReleaseEvent(QKeyEvent* event) {
    // A key held down also produces repeated releases; only the real one cancels.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        CancelamentoClick();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// Runs the whole receipt by product: checks, opening of the partial sale, dialog, receipt, and
// then either a note of the receipt or the return of the items. The guard taken at the start keeps
// the automatic refresh off until the function returns, the receipt included.
void receiveByProduct(const zv::orders::OrderScreenHooks& hooks) {
    if (!DM1) return;
    const auto refresh = autoRefreshOff(hooks);
    if (!zv::requireOpenRegister()) return;
    if (hooks.currentPage() != QLatin1String("TabSheet7")) {
        dialogs::warning(QStringLiteral("Para recebimentos parciais você deve estar no ambiente de MESA"));
        return;
    }
    if (!receiptHasItems()) {
        dialogs::warning(QStringLiteral("Você deve possuir pelo menos 1 item para receber"));
        return;
    }
    if (!zv::requireOpenRegister()) return;
    const qint64 table = currentReceiptSale();
    // Stays 0 when the opening is refused or the block does not get that far, and 0 ends the
    // receipt below.
    qint64 partial = 0;
    hooks.run([&] {
        // Posted first because openPartialSale works on the database, and a later
        // makeReceiptSaleCurrent would cancel an edit still open.
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        zv::orders::PartialRequest r;
        r.table = table;
        r.user = zv::loginState().user;
        r.branch = zv::loginState().branch;
        try {
            partial = zv::orders::openPartialSale(receiptDb(), r);
        } catch (const OrderRefused& e) {
            dialogs::error(e.message());
        }
    });
    if (!partial) return;
    QString total;
    {
        TFrmParcial dialog(hooks, table, partial);
        dialog.FormShow();
        // The dialog rejects only after cancelPartial has succeeded, so nothing is left to undo
        // and rereading the table's sale is enough.
        if (dialog.exec() != QDialog::Accepted) {
            hooks.run([&] { makeReceiptSaleCurrent(hooks, table); });
            return;
        }
        // Copied out because the dialog is destroyed at the end of this block, while the text is
        // needed for the note after the receipt.
        total = dialog.ui->subtotal->text();
    }
    // The partial sale received on its own, as any sale; it takes with its
    // goods the advances that what is left on the table no longer covers.
    bool ready = false;
    hooks.run([&] {
        try {
            // Done before the partial sale is made current, so the sale read for the receipt
            // already includes the effect of this step.
            zv::orders::takeAdvanceForPartial(receiptDb(), table, partial);
            ready = true;
        } catch (const OrderRefused& e) {
            dialogs::error(e.message());
        }
    });
    if (!ready) return;
    hooks.run([&] { makeReceiptSaleCurrent(hooks, partial); });
    hooks.chooseCustomer();
    hooks.receive();
    hooks.run([&] {
        // hooks.receive() hands back no result that is used here, so the stored status decides
        // whether the partial sale was paid.
        if (zv::orders::isFinishedSale(saleStatus(partial))) {
            zv::orders::notePartialReceipt(receiptDb(), table, partial, total);
            return;
        }
        // Not paid: its items go back to the table rather than wait unseen.
        if (pixPending(partial)) {
            // The partial sale is left as it is and the table is not made current, so the charge
            // can still be settled or cancelled.
            dialogs::warning(QStringLiteral("O recebimento parcial tem uma cobrança PIX em aberto ou paga: "
                                            "finalize-o, ou cancele a cobrança pelo PIX."));
            return;
        }
        try {
            zv::orders::cancelPartial(receiptDb(), table, partial);
            dialogs::information(
                QStringLiteral("O recebimento parcial não foi concluído: os itens voltaram para a mesa."));
            // Reached only when the cancellation went through. After a refusal the partial sale
            // still holds the items, and the switch to the table is skipped.
            makeReceiptSaleCurrent(hooks, table);
        } catch (const OrderRefused& e) {
            dialogs::error(e.message() + QStringLiteral(" Receba os itens transferidos."));
        }
    });
}

// ------------------------------------------------------------ composition

TFrmComposicao::TFrmComposicao(zv::orders::OrderScreenHooks hooks, qint64 tab, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmComposicao>()), hooks_(std::move(hooks)), tab_(tab) {
    ui->setupUi(this);
    TabPagamentos.setDatabase(DM1->Database.get());
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    auto* model = new zv::DatasetTableModel({C{QStringLiteral("Valor"), QStringLiteral("Valor"), K::Money},
                                             C{QStringLiteral("FormaPGTO"), QStringLiteral("Forma de pagamento")},
                                             C{QStringLiteral("Parcelas"), QStringLiteral("Parcelas")}},
                                            this);
    model->setDataset(&TabPagamentos);
    ui->DBGrid1->setModel(model);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Appended to the style sheet the grid already has, so the rules set on the form are kept.
    ui->DBGrid1->setStyleSheet(ui->DBGrid1->styleSheet() +
                               QStringLiteral(" QTableView::item { background: #fff8c0; color: black; }"));
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmComposicao::Button1Click);
    connect(ui->Salvar, &QPushButton::clicked, this, &TFrmComposicao::SalvarClick);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmComposicao::SpeedButton1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, [this] { ui->ComboBox1->setFocus(); });
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmComposicao::cancelProcess);
    ui->ComboBox1->installEventFilter(this);
    zv::touchRows(ui->ComboBox1);
    // The amount is typed on the screen's own keys.
    ui->Teclado->setKeyboardLayout(zv::TouchKeyboard::Layout::NumericStrip);
    ui->Teclado->setTarget(ui->Edit1);
}

// Enter in the amount field moves the focus to the payment method, and Enter there launches the
// amount, so an entry needs no mouse. Returning true stops the key, which could otherwise travel
// on to the dialog and press its default button.
bool TFrmComposicao::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The model is a child, deleted by the QObject base after the member TabPagamentos is gone, so it
// is detached first.
TFrmComposicao::~TFrmComposicao() {
    for (auto* model : findChildren<zv::DatasetTableModel*>()) model->setDataset(nullptr);
}

// Called by composePayment before exec(). The bill comes from the stored total of the sale, with
// an absent total counting as zero, and does not change while the dialog is open.
void TFrmComposicao::FormShow() {
    hooks_.run([&] {
        conta_ = zv::Dialect::readDecimal(
                     receiptDb().scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"),
                                 {{"PAR1", tab_}}))
                     .orZero();
        ui->ComboBox1->clear();
        QSqlQuery q = receiptDb().run(QStringLiteral("Select FormaPGTO from TabFormas order by formapgto"));
        while (q.next()) ui->ComboBox1->addItem(q.value(0).toString());
        // No method is preselected, so currentText() is empty until the operator chooses;
        // Button1Click relies on that to notice a missing choice.
        ui->ComboBox1->setCurrentIndex(-1);
        TabPagamentos.open(QStringLiteral("select * from pagamentos where numvenda = :PAR1 order by ID"),
                           {{"PAR1", tab_}});
        // The pair must be replaced before the single '\r'. In the other order "a\r\nb" would
        // become "a\n\nb", with an extra blank line.
        ui->DBMemo1->setPlainText(
            receiptDb().scalar(QStringLiteral("select DadosAdicionais from Venda where Codigo = :PAR1"), {{"PAR1", tab_}})
                .toString()
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    });
    ui->Conta->setText(QString::fromStdString(conta_.formatBR(2)));
    // The sum counts what is launched in this dialog; rows already in the payments grid are not
    // added to it.
    soma_ = Currency();
    showSums();
    ui->Edit1->setFocus();
}

// What is launched and what is still to pay, in money form: before the
// first launch the whole bill is still to pay.
void TFrmComposicao::showSums() {
    // With a bill of 100,00 and 30,00 launched, the fields show 30,00 and 70,00. The difference is
    // not held at zero.
    ui->Soma->setText(QString::fromStdString(soma_.formatBR(2)));
    ui->Restante->setText(QString::fromStdString((conta_ - soma_).formatBR(2)));
}

// Launches one amount with its payment method. A bad amount clears the entry and starts it again,
// while a missing method keeps the amount typed and only moves the focus.
void TFrmComposicao::Button1Click() {
    auto again = [this] {
        zv::emptyField(ui->Edit1);
        ui->ComboBox1->setCurrentIndex(-1);
        ui->Edit1->setFocus();
    };
    // Read and checked as every amount of a sale: a number, not negative,
    // within the counter's limit.
    Currency typed;
    if (const zv::MoneyCheck c = zv::checkTypedAmount(ui->Edit1->text(), QStringLiteral("O valor"), &typed); !c) {
        dialogs::error(c.refusal);
        again();
        return;
    }
    const std::optional<Currency> value = typed;
    const QString method = ui->ComboBox1->currentText();
    if (method.isEmpty()) {
        dialogs::warning(QStringLiteral("Selecione a forma de pagamento"));
        ui->ComboBox1->setFocus();
        return;
    }
    // Zero is not negative and passes the check above, so it is refused here.
    if (*value <= Currency(0)) {
        dialogs::error(QStringLiteral("Digite um valor maior que zero."));
        again();
        return;
    }
    bool launched = false;
    hooks_.run([&] {
        try {
            // Receives the sum as it stood before this amount. With a bill of 100 and 30 already
            // launched, launching 50 passes 30 and 100; only after success does soma_ become 80,
            // so a refused payment never counts.
            zv::orders::launchPayment(receiptDb(), tab_, method, *value, soma_, conta_);
            launched = true;
        } catch (const OrderRefused& e) {
            dialogs::error(e.message());
        }
    });
    if (launched) {
        soma_ += *value;
        showSums();
        hooks_.run([&] {
            // Payments and notes are both read again, so the screen shows what is stored after the
            // launch.
            TabPagamentos.requery();
            ui->DBMemo1->setPlainText(receiptDb().scalar(QStringLiteral("select DadosAdicionais from Venda where "
                                                                 "Codigo = :PAR1"),
                                                  {{"PAR1", tab_}})
                                          .toString()
                                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                          .replace(QLatin1Char('\r'), QLatin1Char('\n')));
        });
    }
    again();
}

// A no leaves the dialog open with its launches untouched. After a yes the composition is cleared
// in the database before the dialog closes as cancelled.
void TFrmComposicao::cancelProcess() {
    if (!dialogs::confirm(QStringLiteral("Deseja cancelar o processo?"))) return;
    hooks_.run([&] { zv::orders::clearComposition(receiptDb(), tab_); });
    outcome_ = Outcome::Cancelled;
    closing_ = true;
    QDialog::reject();
}

// Ends with the bill covered. For a bill of 100,00, launches of 99,99 leave 0,01 and are refused,
// while 100,00 or more passes. With nothing launched it stops at the first test, even for a bill
// of zero.
void TFrmComposicao::SalvarClick() {
    if (soma_.isZero()) {
        dialogs::error(QStringLiteral("Nenhum valor adicionado em formas de pagamento."));
        return;
    }
    if (conta_ - soma_ > Currency(0)) {
        dialogs::error(
            QStringLiteral("Você não pode finalizar uma comanda integral com formas de pagamento parcial"));
        return;
    }
    outcome_ = Outcome::Integral;
    closing_ = true;
    accept();
}

// Ends as an advance, which needs some amount but not the whole bill. The advance sale itself is
// created by composePayment, once the dialog has closed. An answer other than Ok, however given,
// leaves the dialog open.
void TFrmComposicao::SpeedButton1Click() {
    if (soma_.isZero()) {
        dialogs::error(QStringLiteral("Nenhum valor adicionado em formas de pagamento."));
        return;
    }
    if (dialogs::ask(zv::DialogKind::Warning,
                     QStringLiteral("Essa ação não terá retorno. Tem certeza que deseja continuar?")) !=
        zv::DialogButton::Ok)
        return;
    outcome_ = Outcome::Advance;
    closing_ = true;
    accept();
}

// As in TFrmParcial, a close that was not decided yet becomes the question of cancelProcess, and a
// no there keeps the dialog open.
void TFrmComposicao::reject() {
    if (closing_)
        QDialog::reject();
    else
        cancelProcess();
}

void TFrmComposicao::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancelProcess();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Prepares the payments, runs the composition dialog and acts on its outcome: nothing more after a
// cancellation, the receipt of the sale itself when the bill is covered, or the receipt of a new
// advance sale.
void composePayment(const zv::orders::OrderScreenHooks& hooks) {
    if (!DM1 || !zv::requireOpenRegister()) return;
    if (!receiptHasItems()) {
        dialogs::error(QStringLiteral("NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA"));
        return;
    }
    const qint64 tab = currentReceiptSale();
    bool ready = false;
    hooks.run([&] {
        // FormShow reads the total and the payment rows from the database, so the open edit must
        // be posted and the rows ensured before the dialog starts.
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        zv::orders::ensurePaymentRows(receiptDb(), tab);
        ready = true;
    });
    if (!ready) return;
    TFrmComposicao::Outcome outcome;
    Currency amount, bill;
    {
        // The guard lives only in this block, so the automatic refresh is back before the receipt
        // begins, unlike in receiveByProduct. The results are copied out because the dialog ends
        // here too.
        const auto refresh = autoRefreshOff(hooks);
        TFrmComposicao dialog(hooks, tab);
        dialog.FormShow();
        dialog.exec();
        outcome = dialog.outcome();
        amount = dialog.launched();
        bill = dialog.bill();
    }
    switch (outcome) {
        case TFrmComposicao::Outcome::Cancelled:
            return;
        case TFrmComposicao::Outcome::Integral:
            // The amounts composed are those the payment form opens with.
            hooks.run([&] { makeReceiptSaleCurrent(hooks, tab); });
            // Switched on just for this receipt and off right after it, so that a later receipt
            // does not inherit the setting.
            hooks.anchorPayments(true);
            hooks.receive();
            hooks.anchorPayments(false);
            return;
        case TFrmComposicao::Outcome::Advance:
            break;
    }
    qint64 advance = 0;
    hooks.run([&] {
        zv::orders::AdvanceRequest r;
        r.tab = tab;
        r.amount = amount;
        r.bill = bill;
        r.user = zv::loginState().user;
        r.branch = zv::loginState().branch;
        try {
            advance = zv::orders::createAdvancePayment(receiptDb(), r);
        } catch (const OrderRefused& e) {
            dialogs::error(e.message());
        }
        // The advance becomes the current sale only if it was created, since hooks.receive() below
        // works on the current one. When it stays 0, the original sale remains current and the
        // function ends.
        if (advance) makeReceiptSaleCurrent(hooks, advance);
    });
    if (!advance) return;
    hooks.anchorPayments(true);
    hooks.receive();
    hooks.anchorPayments(false);
    hooks.run([&] {
        // A finished advance needs nothing more. One with a pending PIX charge is kept and stays
        // current; otherwise it is dropped and the original sale is read back as the current one.
        if (zv::orders::isFinishedSale(saleStatus(advance))) return;
        if (pixPending(advance)) {
            dialogs::warning(QStringLiteral("O pagamento adiantado tem uma cobrança PIX em aberto ou paga: "
                                            "finalize-o, ou cancele a cobrança pelo PIX."));
            return;
        }
        zv::orders::dropUnfinishedAdvance(receiptDb(), advance);
        dialogs::information(
            QStringLiteral("O pagamento adiantado não foi recebido: a comanda continua com o valor integral."));
        makeReceiptSaleCurrent(hooks, tab);
    });
}

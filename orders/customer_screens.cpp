/*
 * Lets the operator find a customer and put them on the open sale, with further windows for
 * registering a customer, past purchases and overdue accounts. The windows share DM1's datasets: a
 * search fills CadCliFornec, its current row is the chosen customer, and applyToSale writes that
 * customer to the current row of Venda. Choosing runs through SpeedButton10Click, which checks
 * overdue accounts, then settles the delivery fee or the credit limit, and closes the dialog once
 * applyToSale has succeeded. TFrmCadCli edits one customer as a CustomerInput and hands the saved
 * id back through `saved`, which reloads the list. Most database work runs inside shown(), whose
 * false tells a caller to stop.
 */
#include "orders/customer_screens.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <type_traits>

#include "orders/delivery_screens.h"
#include "orders/tables.h"
#include "platform/cep_station.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/core/typed_amount.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "platform/net/cep_lookup.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/sale_reread.h"
#include "station/station_settings.h"
#include "ui_filtrar_vendas.h"
#include "ui_frm_busca_cliente_vendas.h"
#include "ui_frm_cad_cli.h"
#include "ui_frm_pendentes.h"

namespace dialogs = zv::dialogs;
using zv::orders::CustomerSet;

// Hold the windows that windowFor hands out. Their destructors set the pointer back to null, so a
// window deleted on closing is made anew at its next use.
zv::ScreenInstance<TFrmCadCli> FrmCadCli;
zv::ScreenInstance<TFiltrarVendas> FiltrarVendas;
zv::ScreenInstance<TFrmPendentes> FrmPendentes;

namespace {

// The window made at start-up, or a new one when there is none (start-up
// did not run, or the window was released), kept in front of `owner`, whose
// modality would otherwise block it.
template <class Instance>
auto* windowFor(Instance& instance, QWidget* owner) {
    using T = std::remove_pointer_t<decltype(&*instance)>;
    if (!instance) instance = new T();
    T* window = instance;
    // The flags are passed along because setParent(owner) alone would drop the window type and
    // draw the window inside its owner. setParent also hides the widget, so it is skipped when the
    // owner is already right.
    if (window->parentWidget() != owner) window->setParent(owner, window->windowFlags());
    return window;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Letters "a" to "z" typed become capitals: the key is sent again with the
// capital letter. True when the event was replaced.
bool typedAsCapital(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Digits, accented letters and pasted text of several characters pass unchanged. The
    // replacement carries a capital, so when it comes back through the same filter it fails this
    // test and is not sent again.
    if (text.size() != 1 || text[0] < QLatin1Char('a') || text[0] > QLatin1Char('z')) return false;
    QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(), key->isAutoRepeat(),
                    key->count());
    // sendEvent delivers before it returns and does not take the event over, so the event can live
    // on the stack.
    QCoreApplication::sendEvent(receiver, &upper);
    return true;
}

QString moneyText(Currency value) { return QString::fromStdString(value.formatBR(2)); }

// Runs a database operation of a screen; an error is shown. False then.
template <class F>
bool shown(F&& work) {
    // Exceptions of other types go on to the caller. What `work` did before it threw is not undone
    // here; work that must be kept whole opens its own Transaction, as in applyToSale.
    try {
        work();
        return true;
    } catch (const zv::orders::OrderRefused& e) {
        dialogs::error(e.message());
    } catch (const zv::DbError& e) {
        dialogs::error(e.message());
    } catch (const zv::EZvException& e) {
        dialogs::error(QString::fromStdString(e.Message()));
    }
    return false;
}

// Dereferences DM1 without a test, so callers check DM1 before they come here.
zv::Database& mainDb() { return *DM1->Database; }

}  // namespace

namespace zv::orders {

TZvCEP cepService() { return servicoCEPDaEstacao(); }

}  // namespace zv::orders

// =================================================================== dialog

TFrmBuscaClienteVendas::TFrmBuscaClienteVendas(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBuscaClienteVendas>()) {
    ui->setupUi(this);
    using C = zv::DatasetTableModel::Column;
    // The first text of a column names the field of the customer list, the second is its heading.
    model_ = new zv::DatasetTableModel(
        {C{QStringLiteral("Codigo"), QStringLiteral("Código")},
         C{QStringLiteral("Nome"), QStringLiteral("Nome")},
         C{QStringLiteral("Fone1"), QStringLiteral("Fone")},
         C{QStringLiteral("Celular"), QStringLiteral("Celular")},
         C{QStringLiteral("Endereco"), QStringLiteral("Endereço")},
         C{QStringLiteral("Bairro"), QStringLiteral("Bairro")},
         C{QStringLiteral("Cidade"), QStringLiteral("Cidade")},
         C{QStringLiteral("RazaoSocial"), QStringLiteral("Razão social")},
         C{QStringLiteral("DataNasc"), QStringLiteral("Nascimento")},
         C{QStringLiteral("RG"), QStringLiteral("RG")},
         C{QStringLiteral("CPF-CNPJ"), QStringLiteral("CPF/CNPJ")},
         C{QStringLiteral("Pessoa"), QStringLiteral("Pessoa")},
         C{QStringLiteral("CEP"), QStringLiteral("CEP")},
         C{QStringLiteral("Fone2"), QStringLiteral("Fone 2")},
         C{QStringLiteral("Status"), QStringLiteral("Situação")},
         C{QStringLiteral("RG-InscEst"), QStringLiteral("Inscr. estadual")},
         C{QStringLiteral("UF"), QStringLiteral("UF")}, C{QStringLiteral("Tipo"), QStringLiteral("Tipo")}},
        this);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(40);
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The widths follow the first rows only: a search that lists thousands
    // of customers answers as fast as one that lists ten.
    ui->DBGrid1->horizontalHeader()->setResizeContentsPrecision(40);
    // The labels show fields of the same dataset as the grid, among them PontoReferencia, which
    // the grid has no column for.
    labels_ = new zv::DatasetLabels(this);
    labels_->bind(ui->DBText1, QStringLiteral("Nome"));
    labels_->bind(ui->DBText2, QStringLiteral("Endereco"));
    labels_->bind(ui->DBText3, QStringLiteral("Cidade"));
    labels_->bind(ui->DBText4, QStringLiteral("Fone1"));
    labels_->bind(ui->DBText5, QStringLiteral("Celular"));
    labels_->bind(ui->DBText6, QStringLiteral("PontoReferencia"));
    // Without DM1 the form is still built, with an empty grid; the handlers test DM1 again before
    // they touch data.
    if (DM1) {
        model_->setDataset(&DM1->CadCliFornec);
        labels_->setDataset(&DM1->CadCliFornec);
    }
    ui->Teclado->setTarget(ui->Edit1);

    // textEdited is not emitted for setText() or clear(), so typing starts a search and emptying
    // the box from code does not.
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TFrmBuscaClienteVendas::Edit1KeyUp);
    // A click moves the shared list's current row, which is what the other handlers read as the
    // chosen customer. The row is compared with the record count because the list may have been
    // reloaded since the grid was drawn.
    connect(ui->DBGrid1, &QTableView::clicked, this, [](const QModelIndex& i) {
        if (DM1 && i.row() < DM1->CadCliFornec.recordCount()) DM1->CadCliFornec.moveTo(i.row());
    });
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFrmBuscaClienteVendas::SpeedButton10Click);
    connect(ui->SpeedButton10, &QPushButton::clicked, this, &TFrmBuscaClienteVendas::SpeedButton10Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmBuscaClienteVendas::SpeedButton2Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmBuscaClienteVendas::SpeedButton1Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TFrmBuscaClienteVendas::SpeedButton3Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmBuscaClienteVendas::Button1Click);
    // activated is emitted for the operator's choice, even of the same entry again, and not when
    // showSeller sets the index.
    connect(ui->DBLookupComboBox1, &QComboBox::activated, this, &TFrmBuscaClienteVendas::sellerChosen);
    connect(ui->DBEdit1, &QLineEdit::editingFinished, this, &TFrmBuscaClienteVendas::commissionTyped);
    // Enter has to be caught in these fields before the dialog gets it, since a dialog may press
    // its default button on Enter.
    for (QWidget* w : {static_cast<QWidget*>(ui->Edit1), static_cast<QWidget*>(ui->DBGrid1),
                       static_cast<QWidget*>(ui->EDTBuscaVendedor)})
        w->installEventFilter(this);
}

// The grid's model and the labels let go of the shared customer list first.
TFrmBuscaClienteVendas::~TFrmBuscaClienteVendas() {
    // The fields' focus loss while the children go away must not reach this
    // half-destroyed form.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->disconnect(this);
    model_->setDataset(nullptr);
    labels_->setDataset(nullptr);
}

void TFrmBuscaClienteVendas::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is loaded first; FormActivate then empties the search box and gives it the focus,
    // ready for typing.
    FormShow();
    FormActivate();
}

void TFrmBuscaClienteVendas::FormShow() {
    // Asked again at each showing, as the seller, the user or the delivery mark may differ from
    // one sale to the next. With no callback set, the defaults of CustomerContext apply.
    ctx_ = context ? context() : zv::orders::CustomerContext{};
    if (!DM1) return;
    shown([] {
        zv::orders::loadWalkIn(DM1->CadCliFornec);
        DM1->Bairro.open(QStringLiteral("select * from Bairro order by bairro, id"));
    });
    showListCut();
    showSeller();
}

void TFrmBuscaClienteVendas::FormActivate() {
    zv::emptyField(ui->Edit1);
    ui->Edit1->setFocus();
}

void TFrmBuscaClienteVendas::Edit1KeyUp() {
    if (!DM1) return;
    const QString typed = ui->Edit1->text();
    // Runs at each edit of the box, with the text as typed. After a failed search showListCut
    // still runs, so its notice matches whatever the list then holds.
    shown([&] { zv::orders::searchCustomers(DM1->CadCliFornec, typed); });
    showListCut();
}

void TFrmBuscaClienteVendas::showListCut() {
    // A full list counts as a cut one: a search that finds exactly kSearchRows customers shows the
    // notice too.
    const bool cut = DM1 && DM1->CadCliFornec.isOpen() && DM1->CadCliFornec.recordCount() >= zv::orders::kSearchRows;
    ui->LabelMais->setText(cut ? QStringLiteral("A lista mostra os %1 primeiros clientes encontrados, por nome: "
                                                "digite mais do nome ou do telefone para achar os outros.")
                                     .arg(zv::orders::kSearchRows)
                               : QString());
    ui->LabelMais->setVisible(cut);
}

void TFrmBuscaClienteVendas::showSeller() {
    // While this is set sellerChosen and commissionTyped return at once, so filling the fields
    // does not write back to the sale. Callers make sure DM1 exists.
    showingSeller_ = true;
    ui->DBLookupComboBox1->clear();
    zv::Dataset& venda = DM1->Venda;
    const bool sale = venda.isOpen() && !venda.isEmpty();
    // valueAt reads by row number, so the current row of CadFunc does not move.
    if (DM1->CadFunc.isOpen())
        for (int r = 0; r < DM1->CadFunc.recordCount(); ++r)
            ui->DBLookupComboBox1->addItem(
                DM1->CadFunc.valueAt(r, DM1->CadFunc.fieldIndex(QStringLiteral("Nome"))).toString());
    const QString seller = sale ? venda["Vendedor"].asString() : QString();
    // A seller named on the sale but missing from CadFunc is added to the box, so the sale's own
    // value is still shown.
    if (!seller.isEmpty() && ui->DBLookupComboBox1->findText(seller) < 0)
        ui->DBLookupComboBox1->addItem(seller);
    // findText gives -1 for a text that is not in the box, and -1 leaves the box with nothing
    // selected, as when there is no sale.
    ui->DBLookupComboBox1->setCurrentIndex(ui->DBLookupComboBox1->findText(seller));
    ui->DBEdit1->setText(sale ? moneyText(venda["ComissaoVendedor"].asCurrency()) : QString());
    showingSeller_ = false;
}

void TFrmBuscaClienteVendas::sellerChosen(int index) {
    if (showingSeller_ || index < 0 || !DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    const QString name = ui->DBLookupComboBox1->itemText(index);
    shown([&] {
        // There is no post() here: the name stays pending in the row until a later post(), such as
        // the one in applyToSale.
        DM1->Venda.edit();
        DM1->Venda["Vendedor"].setString(name);
    });
}

void TFrmBuscaClienteVendas::commissionTyped() {
    if (showingSeller_ || !DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    const QString typed = ui->DBEdit1->text().trimmed();
    const std::optional<Currency> value = Currency::parseAny(typed.toStdString());
    // The limits themselves are accepted. With 0 or 100 the sale is changed; with -1, 101 or a
    // text that is no number the operator is told and the box goes back to the sale's commission.
    if (!value || *value < Currency(0) || *value > Currency(100)) {
        dialogs::error(QStringLiteral("A comissão do vendedor vai de 0 a 100."));
        ui->DBEdit1->setText(moneyText(DM1->Venda["ComissaoVendedor"].asCurrency()));
        return;
    }
    shown([&] {
        DM1->Venda.edit();
        DM1->Venda["ComissaoVendedor"].setCurrency(*value);
    });
}

void TFrmBuscaClienteVendas::EDTBuscaVendedorKeyDown(int key) {
    if (!isEnter(key) || !DM1) return;
    const QString typed = ui->EDTBuscaVendedor->text();
    shown([&] {
        zv::Dataset found(DM1->Database);
        // escapeLike makes a typed % or _ count as a plain character. Of several matches the first
        // by name is used.
        found.open(QStringLiteral("select * from Cad_func where %1 order by nome, id")
                       .arg(mainDb().dialect().like(QStringLiteral("codigobarras"), QStringLiteral(":PAR1"))),
                   {{"PAR1", zv::escapeLike(typed)}});
        if (found.isEmpty()) {
            dialogs::information(
                QStringLiteral("Vendedor não encontrado. Utilize o localizar para encontrar o vendedor."));
            // Leaves the lambda alone; the sale keeps its seller.
            return;
        }
        // Posted at once, unlike a choice in the combo box. showSeller then brings the box and the
        // commission in line with the row.
        DM1->Venda.edit();
        DM1->Venda["Vendedor"].setString(found["Nome"].asString());
        DM1->Venda.post();
        showSeller();
    });
}

// True means the sale may go on, with `fee` left empty when nothing is to be added; false means an
// error was shown. The order of the cases matters: no delivery, a neighbourhood with no fee, a
// known fee taken without asking, and last the question to the operator.
bool TFrmBuscaClienteVendas::deliveryFee(std::optional<Currency>& fee) {
    fee.reset();
    if (!ctx_.delivery) return true;
    std::optional<zv::orders::Neighbourhood> found;
    if (!shown(
            [&] { found = zv::orders::findNeighbourhood(mainDb(), DM1->CadCliFornec["Bairro"].asString()); }))
        return false;
    // A neighbourhood registered with a fee of 0 ends here, even when ctx_.askFee is set; the
    // question is for a positive fee or an unknown neighbourhood.
    if (found && found->fee <= Currency(0)) return true;
    if (found && !ctx_.askFee) {
        fee = found->fee;
        return true;
    }
    // An unknown neighbourhood proposes 0,00, a known one its own fee.
    const QString proposal = found ? moneyText(found->fee) : QStringLiteral("0,00");
    QString typed = proposal;
    for (;;) {
        const zv::DialogAnswer a = dialogs::inputAnswer(
            QStringLiteral("Taxa"), QStringLiteral("Digite o valor da taxa de entrega"), typed, zv::InputKeys::Number);
        // Cancelling the box does not cancel the sale: the proposed fee is used, whatever was
        // typed before.
        if (a.button != zv::DialogButton::Ok) {
            typed = proposal;
            break;
        }
        typed = a.text;
        // A fraction of a cent is refused at its box, which asks again
        // with what was typed.
        const std::string text = typed.toStdString();
        const zv::TypedAmount t = zv::readTypedAmount(text);
        // The loop repeats for this fault alone, so 5,005 is asked again while 5,50 goes on. Other
        // faults are left to typedFee below, whose refusal is shown and makes the method return
        // false.
        if (t.fault != zv::TypedAmount::Fault::SubCent) break;
        dialogs::error(QString::fromStdString(zv::typedAmountRefusal(t, zv::orders::kFeeWhat, text)));
    }
    return shown([&] { fee = zv::orders::typedFee(typed); });
}

bool TFrmBuscaClienteVendas::applyToSale(CustomerSet set, const QString& seller,
                                         std::optional<Currency> fee) {
    zv::Dataset& venda = DM1->Venda;
    zv::Dataset& customers = DM1->CadCliFornec;
    // The code and the customer's id are read before the work starts, as they are needed after it,
    // when the rows may have been changed or loaded again.
    const QVariant code = venda["Codigo"].value();
    const qint64 customer = customers["ID"].asInt64();
    const bool noPoints = customers["Pontos"].isNull();
    const bool done = shown([&] {
        try {
            // The customer on the sale, the starting points and the delivery fee are saved
            // together or not at all; leaving before commit() must keep none of them.
            zv::Transaction tx(mainDb());
            venda.edit();
            zv::orders::applyCustomer(venda, customers, set, seller);
            venda.post();
            // A customer with no points yet starts at 0. The null test is repeated in the
            // statement, so points given meanwhile by another station are not wiped out.
            if (set == CustomerSet::Full && noPoints)
                mainDb().execute(
                    QStringLiteral("update Cli_fornec set Pontos = 0 where id = :PAR1 and Pontos is null"),
                    {{"PAR1", customer}});
            if (fee) zv::orders::addDeliveryFee(mainDb(), code.toLongLong(), *fee, ctx_.user);
            tx.commit();
        } catch (...) {
            // The row in memory already carries the new customer although the database did not
            // keep it, so it is read again. The transaction object is gone by the time this
            // handler runs, and the rethrow lets shown() report the error.
            zv::rereadSale(code);
            throw;
        }
    });
    // Loads the customer again so that the list shows the 0 just written instead of null. A
    // failure here is shown, but the sale is already saved and the result stays true.
    if (done && noPoints && set == CustomerSet::Full)
        shown([&] { zv::orders::loadCustomer(customers, customer); });
    return done;
}

// True when the sale's own customer stays on it and no search is needed; false when there is no
// sale, the customer is not registered or the reading failed.
bool TFrmBuscaClienteVendas::keepSaleCustomer() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return false;
    // Read here as well because this can run without the form being shown, and deliveryFee and the
    // fee's user depend on it.
    ctx_ = context ? context() : zv::orders::CustomerContext{};
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    const qint64 customer = DM1->Venda["CodCli"].asInt64();
    bool registered = false;
    if (!shown([&] { registered = zv::orders::isRegisteredCustomer(mainDb(), customer); }) || !registered)
        return false;
    bool feeAdded = false;
    if (!shown([&] {
            zv::orders::loadCustomer(DM1->CadCliFornec, customer);
            // A fee already on the sale ends the work below, so calling this twice for the same
            // sale does not charge the delivery twice.
            feeAdded = zv::orders::hasDeliveryFee(mainDb(), sale);
        }))
        return false;
    if (feeAdded) return true;
    std::optional<Currency> fee;
    if (!deliveryFee(fee)) return true;  // a fee typed wrong was said; the customer stays
    // The customer stays even when adding the fee fails; the operator has then seen the error.
    if (fee) shown([&] { zv::orders::addDeliveryFee(mainDb(), sale, *fee, ctx_.user); });
    return true;
}

void TFrmBuscaClienteVendas::SpeedButton10Click() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    zv::Dataset& customers = DM1->CadCliFornec;
    // Nothing found means a new customer: the registration opens with the searched text at hand.
    if (!customers.isOpen() || customers.isEmpty()) {
        openRegistration(true);
        return;
    }
    zv::orders::OverdueAccounts overdue;
    const QString name = customers["Nome"].asString();
    // Fills DM1->Receber, which the window of overdue accounts displays further down, besides
    // returning the count and the sum. If the check fails the sale is left as it was.
    if (!shown([&] { overdue = zv::orders::loadOverdue(DM1->Receber, name, zv::currentDate()); })) return;

    // Without overdue accounts the customer is applied in full, with the delivery fee. The gift
    // notice is a message and does not hold up the sale.
    if (overdue.count == 0) {
        if (zv::orders::earnedGift(customers["Pontos"].asInt64()))
            dialogs::warning(QStringLiteral("CLIENTE ATINGIU PONTUAÇÃO PARA BRINDE"));
        std::optional<Currency> fee;
        if (!deliveryFee(fee)) return;
        if (applyToSale(CustomerSet::Full, ctx_.seller, fee)) accept();
        return;
    }

    dialogs::information(QStringLiteral(
        "Este cliente possui contas atrasadas a receber. Visualize as contas antes de efetuar a venda"));
    // exec() returns when the window is closed, so the accounts have been on the screen before the
    // limit is judged.
    windowFor(FrmPendentes, this)->exec();
    // Overdue accounts within the credit limit need no password: with a limit of 200,00, a sum of
    // 200,00 passes and 200,01 goes on to the administrator. From here on the customer is applied
    // in the reduced form and without a delivery fee.
    if (overdue.sum <= customers["Credito"].asCurrency()) {
        dialogs::information(QStringLiteral("Aprovado por ") + ctx_.user);
        if (applyToSale(CustomerSet::Reduced, ctx_.seller, std::nullopt)) accept();
        return;
    }
    if (!dialogs::confirm(QStringLiteral(
            "O total de vendas desse cliente ultrapassou o limite de crédito estabelecido. Você precisa da "
            "senha de um administrador para liberar este orçamento. Tem alguém que possa estar liberando "
            "esta "
            "senha para você?")))
        return;
    const zv::DialogAnswer typed =
        dialogs::password(QStringLiteral("Senha de um administrador para liberar o limite de crédito"));
    std::optional<zv::UserRecord> approver;
    // A failed lookup has already shown its own error. A cancelled password box looks nothing up,
    // leaves `approver` empty and ends at the refusal below.
    if (typed.accepted() && !shown([&] { approver = zv::findApprover(typed.text, mainDb()); })) return;
    // A valid password is not enough: its user must also be an administrator.
    if (!approver || !approver->isAdministrator()) {
        dialogs::error(QStringLiteral("Senha incorreta ou o usuário não é administrador"));
        return;
    }
    dialogs::information(QStringLiteral("Aprovado por ") + approver->usuario);
    if (applyToSale(CustomerSet::Reduced, ctx_.seller, std::nullopt)) accept();
}

void TFrmBuscaClienteVendas::SpeedButton2Click() { reject(); }

void TFrmBuscaClienteVendas::openRegistration(bool insert) {
    // close() gives false when the operator chose to keep the registration open; loading another
    // customer into it would then lose what was typed.
    if (cadastro_ && cadastro_->isVisible() && !cadastro_->close()) return;  // it asked and stays open
    // Id 0 stands for a new customer, both in begin() and when saving.
    const qint64 id = insert ? 0 : DM1->CadCliFornec["ID"].asInt64();
    cadastro_ = windowFor(FrmCadCli, this);
    cadastro_->setAttribute(Qt::WA_DeleteOnClose);  // released when it closes
    // The window may be the one made at start-up, so its customer and offered text are set here
    // rather than left to the constructor.
    cadastro_->begin(id, ui->Edit1->text());
    // Runs after the customer is written: the list is loaded with that customer and the grid gets
    // the focus, so the next Enter puts them on the sale.
    cadastro_->saved = [this](qint64 saved) {
        shown([&] { zv::orders::loadCustomer(DM1->CadCliFornec, saved); });
        ui->DBGrid1->setFocus();
    };
    cadastro_->show();
    cadastro_->FormActivate();
    cadastro_->ui->EdtNome->setFocus();
}

void TFrmBuscaClienteVendas::SpeedButton1Click() {
    if (!DM1) return;
    if (!DM1->CadCliFornec.isOpen() || DM1->CadCliFornec.isEmpty()) {
        dialogs::warning(QStringLiteral(
            "Para cadastrar um cliente novo você deve clicar em Cadastrar Novo ou pressionar Enter."));
        return;
    }
    // With false the current row of the list is opened for changing, which is why an empty list
    // was turned away above.
    openRegistration(false);
}

void TFrmBuscaClienteVendas::SpeedButton3Click() {
    if (DM1) openRegistration(true);
}

void TFrmBuscaClienteVendas::Button1Click() {
    if (!DM1) return;
    historico_ = windowFor(FiltrarVendas, this);
    QStringList names;
    zv::Dataset& customers = DM1->CadCliFornec;
    if (customers.isOpen())
        for (int r = 0; r < customers.recordCount(); ++r)
            names << customers.valueAt(r, customers.fieldIndex(QStringLiteral("Nome"))).toString();
    // Comes before the name is set: FormActivate puts back the text that the box held before,
    // which would replace the chosen customer.
    historico_->FormActivate(names);
    historico_->ui->ComboBox1->setCurrentText(
        customers.isOpen() && !customers.isEmpty() ? customers["Nome"].asString() : QString());
    historico_->show();
    // Searches once the window is on the screen, since the search ends with a message box.
    historico_->Button1Click();
}

void TFrmBuscaClienteVendas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmBuscaClienteVendas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isEnter(key)) {
            // Enter in the seller's code box looks up the seller; in the other two watched fields
            // it chooses the customer.
            if (watched == ui->EDTBuscaVendedor)
                EDTBuscaVendedorKeyDown(key);
            else
                SpeedButton10Click();  // Enter in the search box or the list
            // The key is used up here, so the dialog does not press a default button as well.
            return true;
        }
        // Capitals are forced in the search box alone; the seller's code keeps its letters as
        // typed.
        if (watched == ui->Edit1 && typedAsCapital(watched, event)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ===================================================== quick registration

TFrmCadCli::TFrmCadCli(qint64 id, const QString& offered, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmCadCli>()) {
    ui->setupUi(this);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TFrmCadCli::SpeedButton1Click);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TFrmCadCli::SpeedButton5Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TFrmCadCli::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TFrmCadCli::SpeedButton3Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TFrmCadCli::SpeedButton4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmCadCli::Button1Click);
    connect(ui->BtnCancelar, &QPushButton::clicked, this, &TFrmCadCli::close);
    // findChildren also reaches the line edit inside an editable combo box, so keys typed in the
    // neighbourhood arrive with that inner field as receiver; eventFilter allows for it.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->installEventFilter(this);
    ui->CmbBairro->installEventFilter(this);
    ui->EdtNome->setMaxLength(255);
    begin(id, offered);
}

TFrmCadCli::~TFrmCadCli() {
    // Clears the shared pointer only if it means this window, so destroying a separately made one
    // leaves the shared one in place.
    if (FrmCadCli == this) FrmCadCli = nullptr;
}

// Prepares the window for one customer and can run many times on the same window, so what the
// previous customer left is reset first.
void TFrmCadCli::begin(qint64 id, const QString& offered) {
    id_ = id;
    offered_ = offered;
    // Left true from an earlier closing, it would let the window close without asking about
    // unsaved changes.
    closing_ = false;
    shown_ = {};
    setWindowTitle(id ? QStringLiteral("Alterar cliente") : QStringLiteral("Cadastrar cliente"));
    if (id_ && DM1) {
        shown([&] {
            // Uses a dataset of its own, so the current row of the shared customer list stays
            // where it is.
            zv::Dataset row(DM1->Database, QStringLiteral("select * from Cli_fornec where id = :PAR1"));
            row.open(row.sql(), {{"PAR1", id_}});
            shown_ = zv::orders::customerInputOf(row);
        });
    }
    // shown_ keeps what was put on the screen; FormCloseQuery compares the fields with it to find
    // changes.
    showInput(shown_);
}

// Takes the fields as typed; checkCustomer judges them later. A new field must be added here, in
// showInput and in the comparison of FormCloseQuery, or it will be lost, shown empty or closed
// without a question.
zv::orders::CustomerInput TFrmCadCli::input() const {
    zv::orders::CustomerInput in;
    in.nome = ui->EdtNome->text();
    in.endereco = ui->EdtEndereco->text();
    in.numero = ui->EdtNumero->text();
    in.fone1 = ui->EdtFone1->text();
    in.celular = ui->EdtCelular->text();
    in.bairro = ui->CmbBairro->currentText();
    in.pontoReferencia = ui->EdtPontoReferencia->text();
    in.observacao = ui->EdtObservacao->text();
    in.cidade = ui->EdtCidade->text();
    in.uf = ui->EdtUF->text();
    in.cep = ui->EdtCEP->text();
    in.codCidade = ui->EdtCodCidade->text();
    in.cpfCnpj = ui->EdtCPF->text();
    in.rgInscEst = ui->EdtRG->text();
    in.porcentagemPromo = ui->EdtPorcentagemPromo->text();
    in.valorResgatar = ui->EdtValorRestagar->text();
    in.dataNasc = ui->EdtDataNasc->text();
    in.isentoIE = ui->ChkIsentoIE->isChecked();
    in.interessePromocoes = ui->ChkInteressePromocoes->isChecked();
    return in;
}

void TFrmCadCli::showInput(const zv::orders::CustomerInput& in) {
    ui->EdtNome->setText(in.nome);
    ui->EdtEndereco->setText(in.endereco);
    ui->EdtNumero->setText(in.numero);
    ui->EdtFone1->setText(in.fone1);
    ui->EdtCelular->setText(in.celular);
    // In an editable combo box this sets the text even when the neighbourhood is not in the list.
    ui->CmbBairro->setCurrentText(in.bairro);
    ui->EdtPontoReferencia->setText(in.pontoReferencia);
    ui->EdtObservacao->setText(in.observacao);
    ui->EdtCidade->setText(in.cidade);
    ui->EdtUF->setText(in.uf);
    ui->EdtCEP->setText(in.cep);
    ui->EdtCodCidade->setText(in.codCidade);
    ui->EdtCPF->setText(in.cpfCnpj);
    ui->EdtRG->setText(in.rgInscEst);
    ui->EdtPorcentagemPromo->setText(in.porcentagemPromo);
    ui->EdtValorRestagar->setText(in.valorResgatar);
    ui->EdtDataNasc->setText(in.dataNasc);
    ui->ChkIsentoIE->setChecked(in.isentoIE);
    ui->ChkInteressePromocoes->setChecked(in.interessePromocoes);
}

void TFrmCadCli::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event comes both when the window gains the focus and when it loses it; isActiveWindow()
    // picks the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFrmCadCli::FormActivate() {
    if (!DM1) return;
    // clear() below would drop the neighbourhood being typed, so it is kept and put back when the
    // names have been loaded again, even if loading failed.
    const QString typed = ui->CmbBairro->currentText();
    ui->CmbBairro->clear();
    shown([&] {
        zv::Dataset names(DM1->Database);
        names.open(QStringLiteral("select Bairro from Bairro order by bairro, id"));
        for (names.first(); !names.eof(); names.next()) ui->CmbBairro->addItem(names["Bairro"].asString());
    });
    ui->CmbBairro->setCurrentText(typed);
}

// The text searched for may be a phone number or a name. The operator decides which by pressing
// one of three buttons, and it replaces that field's content.
void TFrmCadCli::SpeedButton2Click() { ui->EdtFone1->setText(offered_); }
void TFrmCadCli::SpeedButton3Click() { ui->EdtCelular->setText(offered_); }
void TFrmCadCli::SpeedButton4Click() { ui->EdtNome->setText(offered_); }

void TFrmCadCli::SpeedButton5Click() {
    const QString cep = ui->EdtCEP->text();
    std::vector<zv::TZvCEPEndereco> found;
    // A failed lookup leaves the fields as they were, so the address can still be typed by hand.
    try {
        found = zv::orders::cepService().BuscarPorCEP(cep.toStdString());
    } catch (const zv::EZvException& e) {
        dialogs::error(QString::fromStdString(e.Message()));
        return;
    }
    if (found.empty()) {
        dialogs::information(QStringLiteral("Nenhum Endereço encontrado"));
        return;
    }
    // Each address in turn: the last one stays.
    for (const zv::TZvCEPEndereco& e : found) {
        // trimmed() removes the space left in front when the street type is empty. "Rua" and "das
        // Flores" become "RUA DAS FLORES". The house number is not filled in.
        ui->EdtEndereco->setText(
            QString::fromStdString(e.Tipo_Logradouro + " " + e.Logradouro).trimmed().toUpper());
        ui->CmbBairro->setCurrentText(QString::fromStdString(e.Bairro).toUpper());
        ui->EdtUF->setText(QString::fromStdString(e.UF).toUpper());
        ui->EdtCidade->setText(QString::fromStdString(e.Municipio).toUpper());
        ui->EdtCodCidade->setText(QString::fromStdString(e.IBGE_Municipio));
        ui->EdtCEP->setText(cep);
    }
    ui->EdtNome->setFocus();
}

void TFrmCadCli::Button1Click() {
    TFrmBairro* editor = windowFor(FrmBairro, this);
    editor->exec();
    const QString chosen = editor->chosen();
    // Reloads the names first, because the editor may have changed them. The chosen one is set
    // afterwards, as FormActivate puts back the former text.
    FormActivate();
    if (!chosen.isEmpty()) ui->CmbBairro->setCurrentText(chosen);
}

void TFrmCadCli::SpeedButton1Click() {
    if (!DM1) return;
    const zv::orders::CustomerInput in = input();
    // Checked before anything is written; the form stays open with the typed text so the field can
    // be corrected.
    if (const std::optional<zv::orders::FieldProblem> p = zv::orders::checkCustomer(in)) {
        dialogs::error(p->message);
        return;
    }
    qint64 written = 0;
    if (!shown([&] { written = zv::orders::saveCustomer(mainDb(), id_, in); })) return;
    // A new customer now has its id, so saving again from this window would change that customer
    // instead of adding another.
    id_ = written;
    shown_ = in;
    // Called before close(), because the window may be deleted on closing.
    if (saved) saved(id_);
    // Keeps the closing below from asking whether to give up a registration that has just been
    // saved.
    closing_ = true;
    close();
}

bool TFrmCadCli::FormCloseQuery() {
    if (closing_) return true;
    const zv::orders::CustomerInput now = input();
    const zv::orders::CustomerInput& was = shown_;
    // A new registration counts as changed even with nothing typed, so closing it asks first. An
    // existing customer asks only when a field differs from what was shown.
    const bool changed = id_ == 0 || now.nome != was.nome || now.endereco != was.endereco ||
                         now.numero != was.numero || now.fone1 != was.fone1 || now.celular != was.celular ||
                         now.bairro != was.bairro || now.pontoReferencia != was.pontoReferencia ||
                         now.observacao != was.observacao || now.cidade != was.cidade || now.uf != was.uf ||
                         now.cep != was.cep || now.codCidade != was.codCidade || now.cpfCnpj != was.cpfCnpj ||
                         now.rgInscEst != was.rgInscEst || now.porcentagemPromo != was.porcentagemPromo ||
                         now.valorResgatar != was.valorResgatar || now.dataNasc != was.dataNasc ||
                         now.isentoIE != was.isentoIE || now.interessePromocoes != was.interessePromocoes;
    if (!changed) return true;
    // Yes gives up the changes and lets the window close; another answer keeps it open.
    return dialogs::ask(zv::DialogKind::Warning, QStringLiteral("Você deseja cancelar o cadastro?"), {},
                        zv::DialogButtons::YesNo) == zv::DialogButton::Yes;
}

void TFrmCadCli::done(int result) {
    // Esc arrives here through reject(), without passing closeEvent, so the question is needed in
    // both places.
    if (!closing_ && !FormCloseQuery()) return;
    closing_ = true;
    QDialog::done(result);
}

void TFrmCadCli::closeEvent(QCloseEvent* event) {
    if (!closing_ && !FormCloseQuery()) {
        // The ignored event also makes close() return false, which openRegistration relies on to
        // leave this window alone.
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject(), which comes back through done(); the mark is set first
    // so the question is not asked twice.
    closing_ = true;
    QDialog::closeEvent(event);
}

bool TFrmCadCli::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (isEnter(key)) {
        // Enter moves through the fields in the order of a phone call; Enter
        // in the city or the number writes the customer.
        const QList<QWidget*> order{ui->EdtNome,   ui->EdtEndereco,        ui->EdtFone1,      ui->EdtCelular,
                                    ui->CmbBairro, ui->EdtPontoReferencia, ui->EdtObservacao, ui->EdtCidade};
        QWidget* field = qobject_cast<QWidget*>(watched);
        // The key reaches the combo box's inner line edit, which is not in the list; it is
        // replaced by the combo box itself.
        if (watched == ui->CmbBairro->lineEdit()) field = ui->CmbBairro;
        // The city is the last of the list and is handled here, so the step below cannot run past
        // the end: the highest index left is 6, the observation, and 6 + 1 is the city.
        if (field == ui->EdtCidade || field == ui->EdtNumero) {
            SpeedButton1Click();
            return true;
        }
        const int at = order.indexOf(field);
        if (at >= 0) {
            order.at(at + 1)->setFocus();
            return true;
        }
        // Fields outside the list, such as the postal code, leave Enter to the dialog's usual
        // handling.
        return QDialog::eventFilter(watched, event);
    }
    if (typedAsCapital(watched, event)) return true;
    return QDialog::eventFilter(watched, event);
}

// ============================================================ history

class TFiltrarVendas::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The reset calls must enclose the change, so the view drops its old indexes and reads the row
    // count again.
    void setLines(std::vector<zv::orders::HistoryLine> lines) {
        beginResetModel();
        lines_ = std::move(lines);
        endResetModel();
    }
    // A valid parent has no rows, as Qt expects of a flat table.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* titles[] = {"Venda", "Data", "Descrição", "Quant", "Valor", "Total"};
        // The test on the section also keeps the index inside the six titles. A new column has to
        // be added to the titles, to this limit, to columnCount and to data().
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 5) return {};
        return QString::fromUtf8(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const zv::orders::HistoryLine& l = lines_[static_cast<std::size_t>(index.row())];
        // Columns 3 to 5 hold numbers and are aligned to the right.
        if (role == Qt::TextAlignmentRole)
            return index.column() >= 3 ? int(Qt::AlignRight | Qt::AlignVCenter)
                                       : int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
            case 0:
                return QString::number(l.venda);
            case 1:
                return l.data.toString(QStringLiteral("dd/MM/yyyy"));
            case 2:
                return l.descricao;
            // The quantity keeps its own decimals and gets a comma, so 1.5 is shown as 1,5; the
            // money columns have two decimals.
            case 3:
                return QString::fromStdString(l.quant.toPlainString())
                    .replace(QLatin1Char('.'), QLatin1Char(','));
            case 4:
                return moneyText(l.valor);
            default:
                return moneyText(l.total);
        }
    }
    const std::vector<zv::orders::HistoryLine>& lines() const { return lines_; }

private:
    std::vector<zv::orders::HistoryLine> lines_;
};

TFiltrarVendas::TFiltrarVendas(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFiltrarVendas>()) {
    ui->setupUi(this);
    model_ = new Model(this);
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The description takes the width that the other columns leave free.
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(ui->Button1, &QPushButton::clicked, this, &TFiltrarVendas::Button1Click);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &TFiltrarVendas::close);
}

TFiltrarVendas::~TFiltrarVendas() {
    if (FiltrarVendas == this) FiltrarVendas = nullptr;
}

void TFiltrarVendas::FormActivate(const QStringList& names) {
    const QString typed = ui->ComboBox1->currentText();
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(names);
    ui->ComboBox1->setCurrentText(typed);
    // The lines belong to an earlier search, possibly of another customer, so the table is emptied
    // until the next one.
    model_->setLines({});
}

void TFiltrarVendas::Button1Click() {
    if (!DM1) return;
    const QString customer = ui->ComboBox1->currentText();
    std::vector<zv::orders::HistoryLine> lines;
    // After a failed reading the table and its total stay as they were.
    if (!shown([&] { lines = zv::orders::customerHistory(mainDb(), customer); })) return;
    Currency total;
    // Added up before the lines are moved into the model, since the vector should not be read
    // after the move.
    for (const zv::orders::HistoryLine& l : lines) total += l.total;
    model_->setLines(std::move(lines));
    ui->Label2->setText(QStringLiteral("Total Geral: ") + moneyText(total));
    dialogs::information(QStringLiteral("Processo concluido com sucesso"));
}

int TFiltrarVendas::lineCount() const { return model_->rowCount(); }

// ======================================================== pending receivables

TFrmPendentes::TFrmPendentes(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmPendentes>()) {
    ui->setupUi(this);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->BtnFechar, &QPushButton::clicked, this, &TFrmPendentes::accept);
}

TFrmPendentes::~TFrmPendentes() {
    if (FrmPendentes == this) FrmPendentes = nullptr;
    // Takes the grid's model off DM1's receivables before the window goes away.
    if (model_) model_->setDataset(nullptr);
}

void TFrmPendentes::showEvent(QShowEvent* event) {
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    // The receivables' columns that the shop's table holds.
    std::vector<C> columns;
    // Columns in the order shown. K::Money marks the amounts; the others keep the model's default
    // kind.
    const C wanted[] = {{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
                        {QStringLiteral("Codigo"), QStringLiteral("Código")},
                        {QStringLiteral("Descricao"), QStringLiteral("Descrição")},
                        {QStringLiteral("DataConta"), QStringLiteral("Data da conta")},
                        {QStringLiteral("Estilo"), QStringLiteral("Estilo")},
                        {QStringLiteral("DataVencimento"), QStringLiteral("Vencimento")},
                        {QStringLiteral("Valor"), QStringLiteral("Valor"), K::Money},
                        {QStringLiteral("NumDocumento"), QStringLiteral("Documento")},
                        {QStringLiteral("JurosDiarios"), QStringLiteral("Juros diários"), K::Money},
                        {QStringLiteral("Desconto"), QStringLiteral("Desconto"), K::Money},
                        {QStringLiteral("Multa"), QStringLiteral("Multa"), K::Money},
                        {QStringLiteral("Portador"), QStringLiteral("Portador")},
                        {QStringLiteral("Status"), QStringLiteral("Situação")},
                        {QStringLiteral("Parcelas"), QStringLiteral("Parcelas")},
                        {QStringLiteral("Observacao"), QStringLiteral("Observação")},
                        {QStringLiteral("Pendencias"), QStringLiteral("Pendências")},
                        {QStringLiteral("FormaPgto"), QStringLiteral("Forma pgto.")},
                        {QStringLiteral("DataPgto"), QStringLiteral("Data pgto.")},
                        {QStringLiteral("Banco"), QStringLiteral("Banco")},
                        {QStringLiteral("Conta"), QStringLiteral("Conta")}};
    Currency total;
    if (DM1 && DM1->Receber.isOpen()) {
        // A column that the table does not have is left out instead of shown empty.
        for (const C& c : wanted)
            if (DM1->Receber.hasField(c.field)) columns.push_back(c);
        // Adds the Valor of the rows loaded by loadOverdue, with null counting as 0. Interest,
        // discount and fine are shown in their columns but do not enter this total.
        for (int r = 0; r < DM1->Receber.recordCount(); ++r)
            total += zv::Dialect::readDecimal(
                         DM1->Receber.valueAt(r, DM1->Receber.fieldIndex(QStringLiteral("Valor"))))
                         .orZero();
    }
    // Built anew at each showing, because the columns depend on the fields found in the open
    // dataset.
    auto* model = new zv::DatasetTableModel(columns, this);
    if (DM1) model->setDataset(&DM1->Receber);
    ui->DBGrid1->setModel(model);
    // The grid already has the new model at this point, so the former one can be detached and
    // deleted without the view still using it.
    if (model_) {
        model_->setDataset(nullptr);
        delete model_;
    }
    model_ = model;
    ui->LbTotal->setText(QStringLiteral("Total em atraso: ") + moneyText(total));
    // Called last, when the table and the total are already filled in.
    QDialog::showEvent(event);
}

/*
 * Drives the program's own screens with simulated keys and clicks, so a sale takes the path it
 * takes for an operator. OperatorDialogs answers each message box as the installed dialog backend,
 * while StationDriver runs the start-up steps, logs in, types items and pays. Both work on
 * process-wide state (station folder, data module, forms, login hooks), so the folder must be set
 * before start(), and start() must succeed before any item is typed. runStationChild joins them in
 * a seeded loop of sales and prints one line per event for a parent process to read.
 */
#include "station_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>
#include <memory>

#include "app/demo_data.h"
#include "app/frm_login.h"
#include "app/login.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "payment/finish_sale.h"
#include "payment/frm_troco.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "sale/frm_menu.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"

namespace zvtest {

using namespace zv;

namespace {

bool contains(const DialogRequest& r, const char* text) {
    return r.text.contains(QString::fromUtf8(text)) || r.title.contains(QString::fromUtf8(text));
}

// Flushed line by line, because stdout into a pipe is block-buffered and a reader would otherwise
// see events late, or lose them if the process died.
void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

// The replaced backend is kept and restored on destruction, so nested instances must be destroyed
// in reverse order.
OperatorDialogs::OperatorDialogs() : previous_(setDialogBackend(this)) {}

OperatorDialogs::~OperatorDialogs() { setDialogBackend(previous_); }

DialogAnswer OperatorDialogs::show(const DialogRequest& r) {
    shown << r.text;
    if (onShown) onShown(r.text);
    DialogAnswer a;
    if (r.kind == DialogKind::Input) {
        // Stops an endless exchange: a box proposing "X" is answered "X", an error follows, and
        // the box returns with "X". Answering it again would only repeat the refusal. A text still
        // queued in `typed` is tried instead of cancelling.
        if (typed.isEmpty() && refused_ && r.defaultText == lastTyped_) {
            refused_ = false;
            a.button = DialogButton::Cancel;  // the text refused, offered again: given up
            return a;
        }
        a.button = DialogButton::Ok;
        a.text = typed.isEmpty() ? r.defaultText : typed.takeFirst();  // or the proposed first due date
        lastTyped_ = a.text;
        refused_ = false;
        return a;
    }
    // No return here: the error box still gets its button from the choices below.
    if (r.kind == DialogKind::Error) refused_ = true;
    if (r.kind == DialogKind::Password) {
        a.button = DialogButton::Ok;
        a.text = password;
        return a;
    }
    // Questions that need something other than the first button are matched by their wording, so a
    // changed message text falls through to the last branch.
    if (contains(r, "Deseja verificar as formas de pagamento"))
        a.button = DialogButton::Cancel;  // the cash line takes the rest
    else if (contains(r, "Deseja CPF/CNPJ na nota?") || contains(r, "Você deseja cadastrar os cheques?"))
        a.button = DialogButton::No;
    else if (contains(r, "Imprimir a ficha do cliente?"))
        a.button = DialogButton::Cancel;
    else if (r.kind == DialogKind::Choice && r.title == QStringLiteral("Vendas não finalizadas")) {
        // The newest continued, or all deleted.
        a.button = DialogButton::Ok;
        a.text = interrupted == Interrupted::Continue ? r.choices.first() : r.choices.last();
    } else
        a.button = buttonsOf(r.buttons).first();  // OK, Sim
    return a;
}

// The barcodes stay empty here; runStationChild looks them up by description, which must therefore
// equal Cad_prod.Descricao exactly.
const std::vector<SuiteProduct>& suiteProducts() {
    static const std::vector<SuiteProduct> products = {
        {{}, QStringLiteral("X-SALADA")},
        {{}, QStringLiteral("COCA-COLA LATA 350ML")},
        {{}, QStringLiteral("SUCO DE LARANJA 500ML")},
        {{}, QStringLiteral("CERVEJA LONG NECK")},
    };
    return products;
}

const char* payKindName(PayKind kind) {
    switch (kind) {
        case PayKind::Cash:
            return "cash";
        case PayKind::CashWithChange:
            return "change";
        case PayKind::Card:
            return "card";
        case PayKind::Credit:
            return "credit";
        case PayKind::CardAndCash:
            return "split";
    }
    return "";
}

// The folder is set first, since the calls after it name files without passing a folder.
void prepareStationFolder(const QString& folder, const ConnectionSettings& settings) {
    setStationFolder(folder.toStdString());
    writeConnectionFile(QStringLiteral("Vorna.udl"), settings);
    writeDemoStationFiles();
    for (const char* flag : {"Estoque.tvk", "CHNaoImprimir.tvk"}) {
        // Opening for writing is enough to create the flag file; it stays empty and is closed when
        // `f` leaves scope.
        QFile f(stationPath(QString::fromLatin1(flag)));
        f.open(QIODevice::WriteOnly);
    }
}

// Order matters: the tables must exist before the demo data, and the updates and the X-SALADA
// lookup work on rows which that data brings.
void prepareSuiteDatabase(Database& db) {
    ensureMainSchema(db);
    seedDemoData(db);
    db.execute(QStringLiteral("update Cli_fornec set Credito = 1000000 where Nome = 'CONSUMIDOR'"));
    // The operator's register is open (several stations, one operator).
    db.insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                {"Data", QDateTime::currentDateTime()},
                                                {"Valor", QVariant::fromValue(Currency(100))},
                                                {"Status", QStringLiteral("Aberto")}});
    db.execute(QStringLiteral("update Cad_prod set QuantFilial01 = 1000, QtdEstoque = 1000"));
    const QVariant salad =
        db.scalar(QStringLiteral("select Indice from Cad_prod where Descricao = 'X-SALADA'"));
    for (const auto& [material, quant] :
         {std::pair{"PÃO DE HAMBÚRGUER", 1.0}, std::pair{"HAMBÚRGUER 150G", 2.0}})
        db.insert(QStringLiteral("CadAtacadoDados"), {{"CodigoItem", salad},
                                                      {"Tipo", QStringLiteral("Matéria")},
                                                      {"Descricao", QString::fromUtf8(material)},
                                                      {"Quant", quant},
                                                      {"ValorUnit", 0.0}});
}

StationDriver::StationDriver(OperatorDialogs& dialogs) : dialogs_(dialogs) {}

// `started_` is set at the top of start(), so a start that failed halfway is torn down too. The
// screens go before the data module they read from.
StationDriver::~StationDriver() {
    if (!started_) return;
    destroyScreens();
    actionLog().detach();
    TDM1::destroy();
    loginState().reset();
    resetLoginHooks();
    clearProgramEnding();
}

// Leftovers of an earlier station are cleared before the hooks are installed; resetting afterwards
// would remove them.
bool StationDriver::start(const QString& user, const QString& password) {
    started_ = true;
    loginState().reset();
    resetLoginHooks();
    clearProgramEnding();
    // Captured by value: the hook is stored, and could outlive the references passed to start().
    loginHooks().showLoginWindow = [user, password] {
        if (!FrmLogin) return;
        FrmLogin->loadUsers();
        const auto found = FrmLogin->ui->DBLookupListBox1->findItems(user, Qt::MatchExactly);
        if (!found.isEmpty()) FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.first());
        FrmLogin->ui->Edit1->setText(password);
        FrmLogin->OkClick();
    };
    programEndHook() = [] {};
    StartupRunner startup(programSteps());
    if (!startup.run()) return false;
    // A station without NFC-e settings: the finish hands nothing to SEFAZ.
    setNfceIssuer({});
    mainWindow()->show();
    // Login is completed through the event loop, so events are pumped for up to 20 seconds until
    // it shows.
    QElapsedTimer clock;
    clock.start();
    while (!loginState().loggedIn() && clock.elapsed() < 20000) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Being logged in is not enough: addItem and receive need an open sale.
    return loginState().loggedIn() && currentSale() > 0;
}

// Adds up Quant over the rows by index. A closed dataset or a missing column gives the empty sum.
Currency StationDriver::units() const {
    Currency sum;
    if (!DM1 || !DM1->VendaDados.isOpen()) return sum;
    Dataset& items = DM1->VendaDados;
    const int quant = items.fieldIndex(QStringLiteral("Quant"));
    if (quant < 0) return sum;
    for (int row = 0; row < items.recordCount(); ++row) sum += items.valueAt(row, quant).value<Currency>();
    return sum;
}

qint64 StationDriver::currentSale() const {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return 0;
    return DM1->Venda["Codigo"].asInt64();
}

// Any text left in the code field is cleared first, or the barcode would be appended to it.
// Nothing reports whether the item was accepted; callers compare units() before and after.
void StationDriver::addItem(const QString& barcode, int quantity) {
    Ui::TFrmMenu& ui = *FrmMenu->ui;
    FrmMenu->focusField(ui.DBEdit6);
    ui.DBEdit6->clear();
    QTest::keyClicks(ui.DBEdit6, barcode);
    QTest::keyClick(ui.DBEdit6, Qt::Key_Return);
    ui.DBEdit8->setText(QString::number(quantity));
    QTest::keyClick(ui.DBEdit8, Qt::Key_Return);
}

// A payment method without a line is skipped silently. A DbError raised here is caught in
// receive().
void StationDriver::typeLine(Dataset& lines, const QString& method, Currency value, const QString& plan) {
    if (!lines.locate(QStringLiteral("FormaPGTO"), method)) return;
    lines.edit();
    lines["Valor"].setCurrency(value);
    if (!plan.isEmpty()) lines["Parcelas"].setString(plan);
    lines.post();
}

qint64 StationDriver::receive(PayKind kind) {
    return receive([kind](Dataset& lines, Currency total) {
        const Currency half = (total / Currency(2)).rounded(2);
        switch (kind) {
            case PayKind::Cash:
                break;  // every line empty: the cash line takes the total
            case PayKind::CashWithChange:
                // The next multiple of 50 strictly above the total, so change is always due: 37.20
                // gives 50, and 50.00 gives 100.
                typeLine(lines, QStringLiteral("DINHEIRO"),
                         Currency(static_cast<long long>((total.truncated() / 50 + 1) * 50)));
                break;
            case PayKind::Card:
                typeLine(lines, QStringLiteral("CARTAO"), total);
                break;
            case PayKind::Credit:
                typeLine(lines, QStringLiteral("CREDIARIO"), total, QStringLiteral("1+1"));
                break;
            case PayKind::CardAndCash:
                typeLine(lines, QStringLiteral("CARTAO"), half);
                // Cash covers the exact remainder, so rounding `half` loses no cent, plus 10 of
                // change: a total of 30.00 is 15.00 on the card and 25.00 in cash.
                typeLine(lines, QStringLiteral("DINHEIRO"), total - half + Currency(10));
                break;
        }
    });
}

qint64 StationDriver::receive(const std::function<void(Dataset& lines, Currency total)>& type) {
    // Read before paying, as the current sale may be another one once this is finished.
    const qint64 code = currentSale();
    // Shared, because a queued timer holds its own copy of the closure and may fire after this
    // function returned. The closure's other captures refer to locals here, so `armed` must be
    // tested before any of them is touched.
    auto armed = std::make_shared<bool>(true);
    qint64 finished = 0;
    // The operator waits for the payment form, types the amounts on its
    // lines and finishes; a form the finish left open (the finish stopped),
    // or one whose lines could not be typed, is closed with Esc.
    auto pay = std::make_shared<std::function<void()>>();
    *pay = [&, armed, pay] {
        if (!*armed) return;
        // Polls every 10 ms until the form shows.
        if (!FrmTroco || !FrmTroco->isVisible()) {
            QTimer::singleShot(10, FrmMenu, *pay);
            return;
        }
        *armed = false;
        bool typed = true;
        // The exception is stopped here because it must not travel through Qt's event loop.
        try {
            type(DM1->TabPagamentos, PaymentForm::saleTotal());
        } catch (const DbError& e) {
            // Refused on the grid: told as the grid tells it.
            zv::dialogs::error(e.message());
            typed = false;
        }
        if (typed)
            QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        // Success is judged only by the form having closed; otherwise `finished` stays 0.
        if (FrmTroco->isVisible())
            QTest::keyClick(FrmTroco, Qt::Key_Escape);
        else
            finished = code;
    };
    // Queued before F7, since the result is read as soon as the key call returns: the payment must
    // happen while the key is being handled.
    QTimer::singleShot(0, FrmMenu, *pay);
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_F7);
    *armed = false;
    *pay = nullptr;  // a wait still queued sees `armed` down and ends
    return finished;
}

int runStationChild(const QString& folder, int sales, unsigned seed,
                    OperatorDialogs::Interrupted interrupted) {
    setStationFolder(folder.toStdString());
    // Declared before the station, so it is destroyed after it and still answers dialogs raised
    // during teardown.
    OperatorDialogs dialogs;
    dialogs.interrupted = interrupted;
    dialogs.onShown = [](const QString& text) {
        // Multiline mode lets ^ match at each line, so a text listing "Nº 12 (" and "Nº 15 (" on
        // separate lines prints OFFER 12 and OFFER 15.
        static const QRegularExpression offer(QStringLiteral("^Nº (\\d+) \\("),
                                              QRegularExpression::MultilineOption);
        for (auto m = offer.globalMatch(text); m.hasNext();) say(QStringLiteral("OFFER ") + m.next().captured(1));
        QString flat = text;
        flat.replace(u'\n', QStringLiteral(" | "));
        say(QStringLiteral("DIALOG ") + flat);
    };
    StationDriver station(dialogs);
    if (!station.start()) {
        say(QStringLiteral("FAILED start"));
        return 2;
    }
    say(QStringLiteral("READY ") + stationId());
    std::vector<QString> barcodes;
    for (const SuiteProduct& p : suiteProducts())
        barcodes.push_back(
            DM1->Database
                ->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :PAR1"),
                         {{"PAR1", p.description}})
                .toString());
    // All draws come from this one generator in a fixed order, so adding or moving a draw changes
    // every later sale of a given seed.
    std::mt19937 rng(seed);
    const PayKind kinds[] = {PayKind::Cash, PayKind::CashWithChange, PayKind::Card, PayKind::Credit,
                             PayKind::CardAndCash};
    // The items of a sale whose finish stopped stay on it: they are
    // reported with the items added when it finishes.
    QStringList carried;
    qint64 carriedSale = 0;
    auto finish = [&](PayKind kind, const QStringList& items) {
        const qint64 code = station.currentSale();
        // The code > 0 test matters: with no sale open both sides are 0, which would pass for a
        // finished sale.
        if (station.receive(kind) == code && code > 0) {
            say(QStringLiteral("SALE %1 %2 %3")
                    .arg(code)
                    .arg(QString::fromLatin1(payKindName(kind)), items.join(u',')));
            carried.clear();
            carriedSale = 0;
            return;
        }
        say(QStringLiteral("STOPPED %1").arg(code));
        // Assigned, not appended: `items` already began with what was carried.
        carried = items;
        carriedSale = code;
        // The operator reads the message before trying again.
        QTest::qWait(1000);
    };
    for (int n = 0; n < sales; ++n) {
        const int lines = 1 + static_cast<int>(rng() % 3);
        QStringList items;
        // If sale 12 stopped holding A:2 and B:1 is added now, its SALE line lists both.
        if (station.currentSale() == carriedSale) items = carried;
        for (int i = 0; i < lines; ++i) {
            const size_t p = rng() % barcodes.size();
            const int quantity = 1 + static_cast<int>(rng() % 3);
            // With 3 units before and a quantity of 2, only a sum of 5 counts the item as sold.
            const Currency before = station.units();
            station.addItem(barcodes[p], quantity);
            // What the screen's list holds is what the sale holds: an item a
            // fault kept out (said on the screen) is not reported as sold.
            if (station.units() == before + Currency(quantity))
                items << QStringLiteral("%1:%2").arg(barcodes[p]).arg(quantity);
            else
                say(QStringLiteral("MISSED %1").arg(barcodes[p]));
            // Printed for missed items as well.
            say(QStringLiteral("ITEM %1").arg(station.currentSale()));
        }
        finish(kinds[rng() % 5], items);
    }
    // A sale whose finish stopped last is finished before the station ends:
    // none is left open with items.
    for (int attempt = 0; attempt < 10 && carriedSale != 0 && station.currentSale() == carriedSale; ++attempt)
        finish(PayKind::Cash, carried);
    // The attempts above are limited to ten, so this line is reached whether or not the last sale
    // finished.
    say(QStringLiteral("DONE"));
    return 0;
}

}  // namespace zvtest

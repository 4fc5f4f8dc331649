// Screenshots of the sale screens on a real display (run under a virtual X
// display by screens.sh): the login window over the main screen, the main
// screen with a sale rung up at the code field, its options menu, its options
// page, its two touch pages, the payment form, the tables page, the
// scale-label splitter, the cash closing's period form, closing screen and
// movements view, and a page of the closing report. Each screen is taken
// once its window is really on the screen (its own picture is what the
// screen shows), and must have the screen's size and not be blank.
//   display_screens OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

#include "app/demo_data.h"
#include "app/frm_login.h"
#include "app/login.h"
#include "books/sale_ledger.h"
#include "catalogue/touch_tabs.h"
#include "payment/cash_closing.h"
#include "payment/frm_datas.h"
#include "payment/frm_fechamento.h"
#include "payment/frm_fechar.h"
#include "payment/frm_troco.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/report_form.h"
#include "platform/style.h"
#include "sale/frm_ean.h"
#include "sale/frm_menu.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_touch_mod2.h"

namespace {

QString output;
int failures = 0;

// The share of `window`'s own picture that the screen shows where the window
// is (every fourth pixel): 1 when it is up, painted and on top.
double shownShare(QWidget* window, const QImage& screen) {
    const QImage own = window->grab().toImage().convertToFormat(screen.format());
    const QPoint at = window->mapToGlobal(QPoint(0, 0));
    int same = 0, total = 0;
    for (int y = 0; y < own.height(); y += 4)
        for (int x = 0; x < own.width(); x += 4) {
            const QPoint p = at + QPoint(x, y);
            if (!screen.rect().contains(p)) continue;
            ++total;
            same += own.pixel(x, y) == screen.pixel(p);
        }
    return total == 0 ? 0 : double(same) / total;
}

// A screenshot of the screen once `window` is on it: shown, exposed by the
// window system, painted and not covered (its own picture is what the
// screen shows where it is). The picture must have the screen's size and
// not be blank.
void shoot(const QString& name, QWidget* window) {
    const QString path = QDir(output).filePath(name);
    QImage image;
    double share = 0;
    const bool exposed = window && QTest::qWaitForWindowExposed(window, 10000);
    if (exposed)
        (void)QTest::qWaitFor(
            [&] {
                image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                share = shownShare(window, image);
                return share > 0.9;
            },
            10000);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    const bool ok = exposed && share > 0.9 && image.size() == QSize(1024, 768) && colours.size() > 16 &&
                    image.save(path);
    std::printf("%s %s: %s %s, %.0f %% of it on the screen, %dx%d, %d colours\n", ok ? "ok" : "FAIL",
                qPrintable(path), window ? window->metaObject()->className() : "no window",
                exposed ? "exposed" : "never exposed", share * 100, image.width(), image.height(),
                static_cast<int>(colours.size()));
    if (!ok) ++failures;
}

// The demo products' barcodes, in order.
QStringList barcodes() {
    zv::Dataset products(
        DM1->Database,
        QStringLiteral("select CodBarras from Cad_prod where TipoProduto = 'Produto' order by Indice"));
    products.open();
    QStringList out;
    for (products.first(); !products.eof(); products.next()) out << products["CodBarras"].asString();
    return out;
}

// A sale in progress, rung up as the operator does: code, Enter, quantity, Enter.
void ringUpItems(const QStringList& codes) {
    for (int n = 0; n < 5 && n < codes.size(); ++n) {
        QTest::keyClicks(FrmMenu->ui->DBEdit6, codes[n]);
        QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_Return);
        if (n == 0) FrmMenu->ui->DBEdit8->setText(QStringLiteral("2"));
        QTest::keyClick(FrmMenu->ui->DBEdit8, Qt::Key_Return);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zv::installSaleLedger();
    QApplication::setApplicationName(QStringLiteral("Zovar"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: display_screens OUTPUT_FOLDER\n");
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir station;
    zv::setStationFolder(station.path().toStdString());
    zv::prepareDemoStation();
    zv::applyStyle(QStringLiteral("Light"));
    TDM1::create();
    DM1->Database->insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                            {"Data", QDateTime::currentDateTime()},
                                                            {"Valor", QVariant::fromValue(Currency(150))},
                                                            {"Status", QStringLiteral("Aberto")}});
    FrmMenu = new TFrmMenu();
    FrmLogin = new TFrmLogin();

    zv::loginHooks().showLoginWindow = [] {
        FrmLogin->show();
        if (!QTest::qWaitForWindowExposed(FrmLogin, 10000)) {
            std::printf("FAIL: the login window never came up\n");
            ++failures;
        }
        const auto found =
            FrmLogin->ui->DBLookupListBox1->findItems(QStringLiteral("caixa"), Qt::MatchExactly);
        FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.value(0));
        FrmLogin->ui->Edit1->setFocus();
        QTest::keyClicks(FrmLogin->ui->Edit1, QStringLiteral("1234"));
        shoot(QStringLiteral("login.png"), FrmLogin);
        FrmLogin->OkClick();
    };
    FrmMenu->show();
    // Shown, activated, logged in.
    if (!QTest::qWaitFor([] { return zv::loginState().loggedIn(); }, 20000)) {
        std::printf("FAIL: never logged in\n");
        ++failures;
    }
    const QStringList codes = barcodes();
    ringUpItems(codes);
    // The next product found, its quantity asked.
    QTest::keyClicks(FrmMenu->ui->DBEdit6, codes.value(5));
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_Return);
    shoot(QStringLiteral("main_window.png"), FrmMenu);
    QTest::keyClick(FrmMenu->ui->DBEdit8, Qt::Key_Return);
    // The options menu in place of the entry fields.
    FrmMenu->Image54Click();
    shoot(QStringLiteral("main_menu.png"), FrmMenu);
    FrmMenu->Image54Click();
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet5);
    shoot(QStringLiteral("main_options.png"), FrmMenu);
    // The touch tabs: the first with its page of tiles, the second with the
    // products of a group.
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet1);
    shoot(QStringLiteral("main_touch1.png"), FrmMenu);
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet8);
    {
        QListView* groups = FrmMenu->touch().mod2()->ui->DBCtrlGrid2;
        emit groups->clicked(groups->model()->index(1, 0));
    }
    shoot(QStringLiteral("main_touch.png"), FrmMenu);
    // Its options menu open: the sale's, the register's and the order buttons.
    FrmMenu->Image53Click();
    shoot(QStringLiteral("main_touch_menu.png"), FrmMenu);
    FrmMenu->Image53Click();
    // The payment form on the sale, an amount typed on the cash line, then
    // left with Esc.
    bool paymentShown = false;
    QTimer payment;
    QObject::connect(&payment, &QTimer::timeout, [&] {
        if (!FrmTroco || !FrmTroco->isVisible()) return;  // not up yet (it runs modal)
        payment.stop();
        paymentShown = true;
        auto* grid = FrmTroco->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        if (!grid) {
            std::printf("FAIL: the payment form has no grid\n");
            ++failures;
            return;
        }
        QAbstractItemModel* lines = grid->model();
        for (int r = 0; r < lines->rowCount(); ++r)
            if (lines->index(r, 2).data().toString() == QLatin1String("DINHEIRO"))
                lines->setData(lines->index(r, 3), QStringLiteral("150,00"));
        FrmTroco->BitBtn2Click();
        shoot(QStringLiteral("payment.png"), FrmTroco);
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    payment.start(20);
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet3);
    FrmMenu->SalvarClick();
    payment.stop();
    if (!paymentShown) {
        std::printf("FAIL: no payment form\n");
        ++failures;
    }
    // The tables page with the open tables of the evening.
    const char* const tables[][2] = {
        {"3", "ANA"}, {"7", "MESA DA JANELA"}, {"12", "PEDRO"}, {"15", "CONSUMIDOR"}};
    for (const auto& [number, customer] : tables)
        DM1->Database->insert(QStringLiteral("Venda"), {{"Data", QDateTime::currentDateTime()},
                                                        {"Status", QStringLiteral("Aberta")},
                                                        {"Status2", QStringLiteral("Mesa")},
                                                        {"Mesa", QString::fromLatin1(number)},
                                                        {"Comanda", QString::fromLatin1(number)},
                                                        {"Valor5", QString::fromLatin1(number).toDouble()},
                                                        {"Cliente", QString::fromUtf8(customer)},
                                                        {"TotalGeral", 0.0}});
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet7);
    shoot(QStringLiteral("main_tables.png"), FrmMenu);
    FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet3);
    // The scale-label splitter with its sample label split.
    EAN = new TEAN(FrmMenu);
    EAN->show();
    EAN->Button1Click();
    shoot(QStringLiteral("ean.png"), EAN);
    delete EAN;
    EAN = nullptr;

    // The closing of the register: its period, the lines to count and the
    // movements of the day.
    const QDateTime opened(QDate::currentDate(), QTime(0, 0));
    const char* const methods[][3] = {
        {"DINHEIRO", "412.5", "400"}, {"CARTAO", "230.9", ""}, {"PIX", "88", "88"}};
    for (const auto& m : methods)
        DM1->Database->insert(QStringLiteral("FechamentoCaixa"),
                              {{"FormaPGTO", QString::fromLatin1(m[0])},
                               {"Sistema", QVariant::fromValue(*Currency::parse(m[1]))},
                               {"Digitado", *m[2] ? QVariant::fromValue(*Currency::parse(m[2])) : QVariant()},
                               {"Operador", QStringLiteral("caixa")},
                               {"Tipo", QStringLiteral("Fechame")},
                               {"Data", QDateTime::currentDateTime()}});
    {
        TFrmDatas period(opened, FrmMenu);
        period.show();
        shoot(QStringLiteral("closing_period.png"), &period);
    }
    const zv::ClosingPeriod period{opened, QDateTime(QDate::currentDate(), QTime(23, 59, 59))};
    zv::loadClosingLines(QStringLiteral("caixa"), period);
    FrmFechamento = new TFrmFechamento();
    FrmFechamento->setPeriod(period);
    FrmFechamento->show();
    shoot(QStringLiteral("closing.png"), FrmFechamento);
    {
        // The complete closing report, as its PDF shows it.
        zv::StatementInput in;
        in.totals.sales = *Currency::parse("731.4");
        in.totals.typed = *Currency::parse("488");
        in.totals.openingFloat = Currency(150);
        in.totals.breakdown = QStringLiteral("Dig.: 488,00 + Sangrias: 0,00 = 488,00");
        // Each line's difference as the run leaves it: the drawer's against
        // its sales and the float.
        zv::Dataset& lines = DM1->FechaCaixa;
        bool drawer = true;
        for (lines.first(); !lines.eof(); lines.next()) {
            const bool cash = drawer && lines["FormaPGTO"].asString() == QLatin1String("DINHEIRO");
            drawer = drawer && !cash;
            lines.edit();
            lines["Diferenca"].setCurrency(
                lines["Digitado"].asCurrency() -
                zv::expectedOnLine(lines["Sistema"].asCurrency(), cash, in.totals.openingFloat, Currency()));
            lines.post();
        }
        in.orders = 12;
        in.products = std::vector<std::pair<double, QString>>{{6, QStringLiteral("X-BURGUER")},
                                                              {4, QStringLiteral("COCA-COLA LATA 350ML")},
                                                              {2, QStringLiteral("PORÇÃO DE BATATA FRITA")}};
        const zv::ClosingStatement st = zv::buildStatement(in);
        const zv::ReportForm report =
            zv::closingReport(true, DM1->FechaCaixa, QStringLiteral("caixa"), Currency(150), Currency(100),
                              Currency(), st.complete, QDateTime::currentDateTime());
        const QImage page = report.pageImage(0, 110, false);
        const QString path = QDir(output).filePath(QStringLiteral("closing_report.png"));
        const bool ok = page.width() > 200 && page.height() > 400 && page.height() < 2000 && page.save(path);
        std::printf("%s %s: %dx%d\n", ok ? "ok" : "FAIL", qPrintable(path), page.width(), page.height());
        if (!ok) ++failures;
    }
    delete FrmFechamento;
    FrmFechamento = nullptr;
    {
        DM1->Database->execute(QStringLiteral("delete from tempfinanceiro"));
        for (const auto& m : methods)
            DM1->Database->insert(QStringLiteral("tempfinanceiro"),
                                  {{"Cliente", QString::fromLatin1(m[0])},
                                   {"Total", QVariant::fromValue(*Currency::parse(m[1]))}});
        DM1->TempValores.open();
        zv::Movements m{opened, Currency(150), *Currency::parse("731.4"), *Currency::parse("412.9"), Currency(-50)};
        TFrmFechar view(m, QDate::currentDate(), FrmMenu);
        view.show();
        shoot(QStringLiteral("movements.png"), &view);
    }

    delete FrmLogin;
    FrmLogin = nullptr;
    delete FrmMenu;
    FrmMenu = nullptr;
    TDM1::destroy();
    zv::actionLog().detach();
    return failures == 0 ? 0 : 1;
}

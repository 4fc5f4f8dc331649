// Every screen and page of the program at the counter's screen size, with a
// sale rung up: every caption readable in full and every control reachable
// by touch (layout_check.h says what is checked).
//
// A new screen gets one line in kScreens: its name and how the program opens
// it. `l.main(...)` gives the main screen on the compact (1024x768) or the
// wide screen, logged in with a sale of five items; `l.check(window)` checks
// a window that is shown; `l.checkModal(open)` runs `open`, which shows a
// modal window the way the program does, checks that window and closes it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "app/apres.h"
#include "app/frm_advertencia.h"
#include "app/frm_aviso.h"
#include "app/frm_confirma_venda.h"
#include "app/pass_dlg.h"
#include "catalogue/touch_tabs.h"
#include "layout/layout_check.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "nfce/frm_status.h"
#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "orders/receipt_screens.h"
#include "orders/sale_screens.h"
#include "orders/table_screens.h"
#include "payment/frm_cheques.h"
#include "payment/frm_datas.h"
#include "payment/frm_desconto.h"
#include "payment/frm_fechamento.h"
#include "payment/frm_fechar.h"
#include "payment/frm_rel_vendas.h"
#include "payment/frm_seleciona_troco.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "pix/screens/frm_pix.h"
#include "pix/screens/frm_pix_gerado.h"
#include "platform/password_dialog.h"
#include "platform/report_form.h"
#include "platform/style.h"
#include "platform/touch_keyboard.h"
#include "platform/touch_rows.h"
#include "sale/frm_adicionais.h"
#include "sale/frm_balanca.h"
#include "sale/frm_cardapio.h"
#include "sale/frm_codigos.h"
#include "sale/frm_comandos.h"
#include "sale/frm_ean.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_impresso.h"
#include "sale/frm_menu.h"
#include "sale/frm_quantidade.h"
#include "sale/media_player.h"
#include "support/dialog_script.h"
#include "support/login_window.h"
#include "support/sale_station.h"
#include "support/settle.h"
#include "tools/frm_consulta_preco.h"
#include "tools/lot_grid.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_fechar.h"
#include "ui_frm_login.h"
#include "ui_frame_entregas.h"
#include "ui_frame_fichas.h"
#include "ui_frame_ifood.h"
#include "ui_frame_mesas.h"
#include "ui_frame_retirada.h"
#include "ui_frame_vendas_gerais.h"
#include "ui_frm_menu.h"
#include "ui_touch_mod2.h"

using namespace zv;

namespace {

enum class Screen { Compact, Wide };

class Layout;

struct ScreenCase {
    const char* name;
    std::function<void(Layout&)> open;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class Layout : public test::SaleStation, public ::testing::WithParamInterface<ScreenCase> {
public:
    using SaleStation::dir;
    using SaleStation::writeStationFile;
    using SaleStation::db;

    void SetUp() override {
        SaleStation::SetUp();
        applyStyle(QStringLiteral("Light"));
        openRegister(QStringLiteral("caixa"));
        loginHooks().showLoginWindow = [] { test::logInThroughTheWindow(QStringLiteral("caixa"), QStringLiteral("1234")); };
    }

    void TearDown() override {
        // Last shown first; a window its owner took along is gone already.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete it->data();
        windows.clear();
        SaleStation::TearDown();
    }

    // The main screen on `screen`, maximized, logged in, with five items
    // rung up at the code field (one of them twice, one with add-ons), four
    // open tables, the online-ordering service unreachable, and the page
    // `page`.
    TFrmMenu& main(Screen screen = Screen::Compact, QWidget* (*page)(Ui::TFrmMenu&) = nullptr) {
        // The online-ordering service switched on, and away: nothing
        // listens on its port.
        writeStationFile(QStringLiteral("ZP.txt"), "loja");
        writeStationFile(QStringLiteral("HostZP.txt"), "127.0.0.1, 1");
        writeStationFile(QStringLiteral("Zarpo.udl"), "Engine=PostgreSQL\nUser=zarpo\nPassword=zarpo\n");
        if (count(QStringLiteral("select count(*) from Venda where Status = 'Aberta'")) == 0) {
            const char* const tables[][2] = {
                {"3", "ANA"}, {"7", "MESA DA JANELA"}, {"12", "PEDRO HENRIQUE"}, {"105", "CONSUMIDOR"}};
            for (const auto& [number, customer] : tables)
                // Opened yesterday: today's sales stay as the test rings them up.
                db->insert(QStringLiteral("Venda"), {{"Data", QDateTime::currentDateTime().addDays(-1)},
                                                     {"Status", QStringLiteral("Aberta")},
                                                     {"Status2", QStringLiteral("Mesa")},
                                                     {"Mesa", QString::fromLatin1(number)},
                                                     {"Comanda", QString::fromLatin1(number)},
                                                     {"Valor5", QString::fromLatin1(number).toDouble()},
                                                     {"Cliente", QString::fromUtf8(customer)},
                                                     {"TotalGeral", 0.0}});
            // A delivery on its way and a pickup being prepared.
            const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
            db->insert(QStringLiteral("Venda"),
                       {{"Data", yesterday},
                        {"Status", QStringLiteral("Enviada")},
                        {"Status2", QStringLiteral("Entrega")},
                        {"StatusEntrega", QStringLiteral("Saiu para entrega")},
                        {"Numero10", QStringLiteral("1")},
                        {"AutoSenha", QStringLiteral("0042")},
                        {"Cliente", QStringLiteral("MARIA DAS GRAÇAS FERREIRA")},
                        {"Endereco", QStringLiteral("RUA DAS ACÁCIAS, 1250, APTO 302")},
                        {"Bairro", QStringLiteral("JARDIM AMÉRICA")},
                        {"Cidade", QStringLiteral("SÃO JOSÉ DOS CAMPOS")},
                        {"FoneCliente", QStringLiteral("(12) 3456-7890")},
                        {"Entregador", QStringLiteral("JOÃO CARLOS")},
                        {"HoraEntrada", QStringLiteral("19:32:10")},
                        {"PrevisaoSaida", QStringLiteral("20:12:10")},
                        {"HoraSaida", QStringLiteral("19:55:40")},
                        {"TotalGeral", 87.4}});
            db->insert(QStringLiteral("Venda"), {{"Data", yesterday},
                                                 {"Status", QStringLiteral("Aberta")},
                                                 {"Status2", QStringLiteral("Balcão")},
                                                 {"AutoSenha", QStringLiteral("0043")},
                                                 {"Cliente", QStringLiteral("PEDRO HENRIQUE")},
                                                 {"HoraEntrada", QStringLiteral("19:40:00")},
                                                 {"PrevisaoSaida", QStringLiteral("20:20:00")},
                                                 {"TotalGeral", 42.0}});
        }
        const QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* on = screens.value(screen == Screen::Wide ? 1 : 0);
        FrmMenu = new TFrmMenu();
        // The sale's item list shows every column without scrolling sideways.
        test::fitsWidth(FrmMenu->ui->DBGrid4);
        test::fitsWidth(FrmMenu->ui->DBCtrlGrid1);
        // The entry fields hold a quantity and a price whole.
        for (QLineEdit* quantity : {FrmMenu->ui->DBEdit8, FrmMenu->ui->Edit7})
            test::holds(quantity, QStringLiteral("999,999"));
        for (QLineEdit* price : {FrmMenu->ui->Edit2, FrmMenu->ui->dbedit10, FrmMenu->ui->Edit8})
            test::holds(price, QStringLiteral("9.999,99"));
        FrmMenu->setGeometry(QRect(on->geometry().topLeft() + QPoint(10, 10), QSize(800, 600)));
        FrmMenu->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FrmMenu));
        test::settle();
        for (int code : {1, 2, 4, 5, 8, 1}) {
            const QString barcode =
                db->scalar(QStringLiteral("select CodBarras from Cad_prod where Codigo = :PAR1"),
                           {{"PAR1", code}})
                    .toString();
            FrmMenu->focusField(FrmMenu->ui->DBEdit6);
            QTest::keyClicks(FrmMenu->ui->DBEdit6, barcode);
            QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_Return);
            QTest::keyClick(FrmMenu->ui->DBEdit8, Qt::Key_Return);
        }
        EXPECT_GE(DM1->VendaDados.recordCount(), 6);
        // Two add-ons on the first item, charged: its panel says so.
        const QVariant first = db->scalar(QStringLiteral("select min(CodigoItem) from VendaDados where CodigoVenda = :PAR1"),
                                          {{"PAR1", DM1->Venda["Codigo"].value()}});
        db->execute(QStringLiteral("update VendaDados set ClassFiscal = '*' where CodigoItem = :PAR1"),
                    {{"PAR1", first}});
        // (Once: a second screen of the test continues the same sale.)
        const bool none =
            count(QStringLiteral("select count(*) from TempAdicional where IDVendaDados = :PAR1"), {{"PAR1", first}}) == 0;
        for (const char* addOn : {"1 BACON", "2 CHEDDAR"}) {
            if (!none) break;
            db->insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", first},
                                                         {"Descricao", QString::fromLatin1(addOn)},
                                                         {"Quant", 1.0},
                                                         {"ValorUnit", QVariant::fromValue(Currency(4))},
                                                         {"ValorTotal", QVariant::fromValue(Currency(4))},
                                                         {"Tipo", QStringLiteral("A")}});
        }
        FrmMenu->SQL();
        QStringList names;
        const QAbstractItemModel* items = FrmMenu->ui->DBCtrlGrid1->model();
        for (int r = 0; r < items->rowCount(); ++r) names << items->index(r, 0).data().toString();
        EXPECT_EQ(names.filter(QStringLiteral("\nCom Adicionais: 8,00")).size(), 1) << names.join('|').toStdString();
        // The service away is said in one short Portuguese line.
        EXPECT_TRUE(FrmMenu->LbLog->isVisibleTo(FrmMenu));
        EXPECT_EQ(FrmMenu->LbLog->text(), QStringLiteral("Pedidos on-line: sem conexão"));
        if (page) FrmMenu->ui->PageControl2->setCurrentWidget(page(*FrmMenu->ui));
        test::settle();
        return *FrmMenu;
    }

    // A window of the program, shown and kept until the test ends.
    template <class W>
    W* show(W* window) {
        windows.emplace_back(static_cast<QWidget*>(window));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        test::settle();
        return window;
    }

    void check(QWidget* window) {
        QApplication::processEvents();
        problems += test::layoutProblems(window);
        // Nothing shown in a word the cashier does not speak.
        words += test::forbiddenWords(window);
        ++checked;
    }

    // `window` checked with every page of each of its page controls shown
    // in turn (pages inside pages too).
    void checkEveryPage(QWidget* window) {
        check(window);
        // The page control a page control sits in; none for the window's own.
        auto outer = [window](QTabWidget* pages) -> QTabWidget* {
            for (QWidget* a = pages->parentWidget(); a && a != window; a = a->parentWidget())
                if (auto* t = qobject_cast<QTabWidget*>(a)) return t;
            return nullptr;
        };
        std::function<void(QTabWidget*)> visit = [&](QTabWidget* pages) {
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                check(window);
                for (QTabWidget* inner : pages->widget(i)->findChildren<QTabWidget*>())
                    if (outer(inner) == pages) visit(inner);
            }
        };
        for (QTabWidget* pages : window->findChildren<QTabWidget*>())
            if (!outer(pages)) visit(pages);
    }

    // Runs `open`, which shows a modal window and waits for it; the window
    // is checked as soon as it is up, then closed (by `close`, for a window
    // that its close box does not close).
    void checkModal(
        const std::function<void()>& open,
        const std::function<void(QWidget*)>& close = [](QWidget* w) { w->close(); }) {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            poll.stop();
            check(modal);
            close(modal);
        });
        poll.start();
        open();
    }

    // Every order list long enough to scroll, with the longest texts a shop
    // gives them: tables with two-word names and their amounts, deliveries
    // with the change notes of their registration, pickups, tokens, iFood
    // orders and a day of sales.
    void fillOrderLists() {
        // Rows enough to fill every list, written as rows (the lists only
        // show them): past the sale ledger's rules.
        const UncheckedWrites straight(*db);
        const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
        auto sale = [this](ColumnValues v) { return db->insert(QStringLiteral("Venda"), v).toLongLong(); };
        auto item = [this](qint64 on, const QString& what, int quant, double price, ColumnValues more = {}) {
            ColumnValues v{{"CodigoVenda", on},
                           {"CodigoProduto", QStringLiteral("1")},
                           {"Descricao", what},
                           {"Quant", QVariant::fromValue(Currency(quant))},
                           {"ValorUnit", QVariant::fromValue(Currency::fromDouble(price))},
                           {"ValorTotal", QVariant::fromValue(Currency::fromDouble(price) * quant)},
                           {"Local", QStringLiteral("*")}};
            v.insert(v.end(), more.begin(), more.end());
            db->insert(QStringLiteral("VendaDados"), v);
        };
        const QStringList names = {QStringLiteral("MESA DEZ"), QStringLiteral("MESA ONZE"),
                                   QStringLiteral("ANA"), QStringLiteral("FAMÍLIA OLIVEIRA"),
                                   QStringLiteral("PEDRO HENRIQUE"), QStringLiteral("CONSUMIDOR")};
        for (int n = 1; n <= 30; ++n) {
            const qint64 t = sale({{"Data", earlier},
                                   {"Status", n % 7 == 0 ? QStringLiteral("Enviada") : QStringLiteral("Aberta")},
                                   {"Status2", QStringLiteral("Mesa")},
                                   {"Mesa", QString::number(n * 3)},
                                   {"Comanda", QString::number(n * 3)},
                                   {"Valor5", n * 3.0},
                                   {"Cliente", names[n % names.size()]},
                                   {"TotalGeral", QVariant::fromValue(Currency::fromDouble(1234.5 + n))}});
            item(t, QStringLiteral("X-BURGUER"), 2, 18.9);
        }
        for (int n = 1; n <= 25; ++n) {
            const qint64 d = sale(
                {{"Data", earlier.addSecs(n * 60)},
                 {"Status", n % 3 ? QStringLiteral("Aberta") : QStringLiteral("Enviada")},
                 {"Status2", QStringLiteral("Entrega")},
                 {"StatusEntrega", n % 3 ? QStringLiteral("Em preparo") : QStringLiteral("Saiu para entrega")},
                 {"Numero10", n % 2 ? QStringLiteral("*") : QString()},
                 {"ObservacaoComercial", n % 4 ? QStringLiteral("MESA") : QStringLiteral("ZARPO")},
                 {"AutoSenha", QString::number(100 + n)},
                 {"Cliente", n == 2 ? QStringLiteral("MARIA DAS GRAÇAS FERREIRA DOS SANTOS")
                                    : names[n % names.size()] + QStringLiteral(" DA SILVA")},
                 {"Endereco", QStringLiteral("RUA DAS ACÁCIAS AMARELAS num.: 1250, APTO 302 BLOCO B")},
                 {"Bairro", QStringLiteral("JARDIM AMÉRICA DO SUL")},
                 {"Cidade", QStringLiteral("SÃO JOSÉ DOS CAMPOS")},
                 {"PontoRef", QStringLiteral("EM FRENTE À PADARIA SÃO JORGE")},
                 {"FoneCliente", QStringLiteral("(12) 3456-7890")},
                 {"Celular", QStringLiteral("(12) 99876-5432")},
                 {"Observacao", QStringLiteral("SEM CEBOLA E COM BASTANTE MOLHO\rForma pgto.: DINHEIRO\rA pagar "
                                               "(cliente): 100,00\rValor do troco: 12,30")},
                 {"Entregador", n % 3 ? QString() : QStringLiteral("JOÃO CARLOS DA SILVA")},
                 {"HoraEntrada", QStringLiteral("19:32:10")},
                 {"PrevisaoSaida", QStringLiteral("20:12:10")},
                 {"HoraSaida", n % 3 ? QString() : QStringLiteral("18/12/2025")},
                 {"TotalGeral", QVariant::fromValue(Currency::fromDouble(1087.7))}});
            item(d, QStringLiteral("PIZZA QUATRO QUEIJOS"), 1, 62.0);
        }
        for (int n = 1; n <= 25; ++n)
            sale({{"Data", earlier.addSecs(n * 60)},
                  {"Status", QStringLiteral("Aberta")},
                  {"Status2", QStringLiteral("Balcão")},
                  {"AutoSenha", QString::number(200 + n)},
                  {"Cliente", QStringLiteral("PEDRO HENRIQUE DE ALBUQUERQUE")},
                  {"HoraEntrada", QStringLiteral("19:40:00")},
                  {"TotalGeral", QVariant::fromValue(Currency::fromDouble(1042.9))}});
        for (int n = 1; n <= 25; ++n)
            sale({{"Data", earlier.addSecs(n * 60)},
                  {"Status", QStringLiteral("Aberta")},
                  {"Status2", QStringLiteral("IFOOD")},
                  {"AutoSenha", QString::number(300 + n)},
                  {"Cliente", QStringLiteral("LUCIANA APARECIDA MONTEIRO")},
                  {"HoraEntrada", QStringLiteral("19:45:00")},
                  {"PrevisaoSaida", QStringLiteral("20:25:00")},
                  {"CodCli", 1000 + n},
                  {"TotalGeral", QVariant::fromValue(Currency::fromDouble(1058.9))}});
        const qint64 tokens = sale({{"Data", earlier},
                                    {"Status", QStringLiteral("Faturada")},
                                    {"Cliente", QStringLiteral("CONSUMIDOR")},
                                    {"TotalGeral", QVariant::fromValue(Currency(600))}});
        for (int n = 1; n <= 30; ++n)
            item(tokens, QStringLiteral("CERVEJA LONG NECK"), n % 4 + 1, 8.5,
                 {{"Tipo", QStringLiteral("Ficha")},
                  {"NumFicha", QString::number(10000 + n * 37)},
                  {"StatusFicha", QStringLiteral("Ativo")},
                  {"Estoque", QStringLiteral("*")}});
        for (int n = 1; n <= 40; ++n)
            sale({{"Data", earlier.addSecs(n * 30)},
                  {"Status", QStringLiteral("Faturada")},
                  {"Cliente", n == 2 ? QStringLiteral("MARIA DAS GRAÇAS FERREIRA DOS SANTOS")
                                    : names[n % names.size()] + QStringLiteral(" DA SILVA")},
                  {"FormaPGTO", QStringLiteral("CARTAO")},
                  {"TotalGeral", QVariant::fromValue(Currency::fromDouble(1187.8))}});
    }

    // The current sale registered as table 20 from the code page, then
    // chosen on the tables page: the table is the current sale.
    void chooseNewTable() {
        main();
        const qint64 table = DM1->Venda["Codigo"].asInt64();
        script->answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
            .answerText(QStringLiteral("20"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
            .answerText(QStringLiteral("FAMÍLIA SILVA"), DialogButton::Ok,
                        QStringLiteral("Digite o nome do cliente"));
        FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();
        FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet7);
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), table));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), table);
    }

    test::ScriptedDialogs* script = nullptr;
    QStringList problems;
    QStringList words;
    int checked = 0;
    std::vector<QPointer<QWidget>> windows;
};

// `window` shows its on-screen keys in `layout`: a touch counter has no
// keyboard.
void expectKeypad(QWidget* window, TouchKeyboard::Layout layout) {
    auto* keys = window->findChild<TouchKeyboard*>();
    ASSERT_NE(keys, nullptr) << test::widgetPath(window).toStdString();
    EXPECT_TRUE(keys->isVisible()) << test::widgetPath(window).toStdString();
    EXPECT_EQ(keys->keyboardLayout(), layout) << test::widgetPath(window).toStdString();
}

QWidget* codePage(Ui::TFrmMenu& u) { return u.TabSheet3; }
QWidget* optionsPage(Ui::TFrmMenu& u) { return u.TabSheet5; }
QWidget* generalPage(Ui::TFrmMenu& u) { return u.TabSheet2; }
QWidget* touch1Page(Ui::TFrmMenu& u) { return u.TabSheet1; }
QWidget* tablesPage(Ui::TFrmMenu& u) { return u.TabSheet7; }
QWidget* touch2Page(Ui::TFrmMenu& u) { return u.TabSheet8; }
QWidget* deliveriesPage(Ui::TFrmMenu& u) { return u.TabSheet4; }
QWidget* pickupsPage(Ui::TFrmMenu& u) { return u.TabSheet9; }
QWidget* tokensPage(Ui::TFrmMenu& u) { return u.TabSheet10; }
QWidget* ifoodPage(Ui::TFrmMenu& u) { return u.TabSheet11; }

// The main screen's pages, each on both screens.
template <QWidget* (*Page)(Ui::TFrmMenu&)>
void onBothScreens(Layout& l) {
    for (Screen s : {Screen::Compact, Screen::Wide}) {
        l.check(&l.main(s, Page));
        delete FrmMenu;
        FrmMenu = nullptr;
    }
}

const ScreenCase kScreens[] = {
    // The main screen, page by page, in its compact and its wide layout.
    {"CodigoBarras", onBothScreens<codePage>},
    {"CodigoBarrasMenuOpcoes",
     [](Layout& l) {
         for (Screen s : {Screen::Compact, Screen::Wide}) {
             l.main(s).Image54Click();
             l.check(FrmMenu);
             delete FrmMenu;
             FrmMenu = nullptr;
         }
     }},
    // The alert of new online orders shown over each options menu: the
    // menu's buttons keep their room.
    {"AlertaDePedidosComMenuOpcoes",
     [](Layout& l) {
         for (Screen s : {Screen::Compact, Screen::Wide})
             for (QWidget* (*page)(Ui::TFrmMenu&) : {codePage, touch2Page}) {
                 TFrmMenu& menu = l.main(s, page);
                 menu.PnZarpo->show();
                 if (page == codePage)
                     menu.Image54Click();
                 else
                     menu.Image53Click();
                 test::settle();
                 l.check(FrmMenu);
                 delete FrmMenu;
                 FrmMenu = nullptr;
             }
     }},
    // The code page with the alert sound's player shown and the station's
    // second picture in place of the logo.
    {"CodigoBarrasPlayerSegundaImagem",
     [](Layout& l) {
         QImage picture(400, 200, QImage::Format_RGB32);
         picture.fill(Qt::darkGreen);
         ASSERT_TRUE(picture.save(l.dir.filePath(QStringLiteral("Logo2.jpg"))));
         l.writeStationFile(QStringLiteral("Imagem2.tvk"));
         for (Screen s : {Screen::Compact, Screen::Wide}) {
             l.main(s).ui->ExibirPlayer1->trigger();
             FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet5);
             FrmMenu->ui->PageControl2->setCurrentWidget(FrmMenu->ui->TabSheet3);
             EXPECT_TRUE(FrmMenu->ui->Image41->isVisibleTo(FrmMenu));
             EXPECT_TRUE(FrmMenu->MP2->isVisibleTo(FrmMenu));
             l.check(FrmMenu);
             delete FrmMenu;
             FrmMenu = nullptr;
         }
     }},
    {"Opcoes", onBothScreens<optionsPage>},
    {"VendasGerais", onBothScreens<generalPage>},
    {"TouchMod1", onBothScreens<touch1Page>},
    {"MesasComandas", onBothScreens<tablesPage>},
    // The second touch tab with a group touched: its products and its
    // subgroup strip, and again with the options menu open, the order
    // buttons among its buttons.
    {"TouchMod2",
     [](Layout& l) {
         for (bool menu : {false, true})
             for (Screen s : {Screen::Compact, Screen::Wide}) {
                 l.main(s, touch2Page);
                 QListView* groups = FrmMenu->touch().mod2()->ui->DBCtrlGrid2;
                 emit groups->clicked(groups->model()->index(1, 0));
                 if (menu) {
                     FrmMenu->Image53Click();
                     for (const char* name : {"BtnTouchMesa", "BtnTouchRetirada", "BtnTouchEntrega"}) {
                         auto* b = FrmMenu->findChild<QPushButton*>(QString::fromLatin1(name));
                         EXPECT_TRUE(b && b->isVisible()) << name;
                     }
                 }
                 l.check(FrmMenu);
                 delete FrmMenu;
                 FrmMenu = nullptr;
             }
     }},
    {"Entregas", onBothScreens<deliveriesPage>},
    {"Retirada", onBothScreens<pickupsPage>},
    {"Fichas", onBothScreens<tokensPage>},
    {"IFOOD", onBothScreens<ifoodPage>},

    // Start-up and login.
    {"Apresentacao",
     [](Layout& l) {
         auto* splash = new TApres();
         test::needsNoExit(splash);  // the program closes it once started
         l.check(l.show(splash));
     }},
    {"Login",
     [](Layout& l) {
         l.main();
         FrmLogin = new TFrmLogin(FrmMenu);
         FrmLogin->loadUsers();
         FrmLogin->show();
         l.check(FrmLogin);
     }},
    {"Senha", [](Layout& l) { l.check(l.show(new TPasswordDlg(&l.main()))); }},
    // The prompts made at start-up: the tab code, the two further password
    // prompts and the new-sale confirmation.
    {"ComandaSenhas",
     [](Layout& l) {
         l.main();
         l.check(l.show(new TPassDLG(FrmMenu)));
         for (TPasswordDlg* prompt : {zv::newPasswordDlg1(), zv::newPass()}) {
             prompt->setParent(FrmMenu, prompt->windowFlags());
             l.check(l.show(prompt));
         }
     }},
    {"ConfirmaVenda", [](Layout& l) { l.check(l.show(new TFrmConfirmaVenda(&l.main()))); }},
    {"Aviso", [](Layout& l) { l.check(l.show(new TFrmAviso(&l.main()))); }},
    {"Advertencia", [](Layout& l) { l.check(l.show(new TFrmAdvertencia(3, &l.main()))); }},

    // Item entry.
    {"Quantidade", [](Layout& l) { l.check(l.show(new TFrmQuantidade(&l.main()))); }},
    // The product picker's prompt, with its bulk price box.
    {"QuantidadeGranel",
     [](Layout& l) {
         l.main();
         l.checkModal([] { TFrmQuantidade::askPicker(Currency(12)); });
     }},
    {"Balanca", [](Layout& l) { l.check(l.show(new TFrmBalanca(&l.main()))); }},
    {"EscolhaProduto", [](Layout& l) { l.check(l.show(new TFrmEscolhaProdVenda(&l.main()))); }},
    {"AdicionaisDoItem", [](Layout& l) { l.check(l.show(new TFrmAdicionail(&l.main()))); }},
    {"ItensAdicionais", [](Layout& l) { l.check(l.show(new TFrmAdicionais(&l.main()))); }},
    {"ComandosDoItem",
     [](Layout& l) {
         l.main();
         l.check(l.show(new TFrmAdicionaisDiretos(DM1->VendaDados["CodigoItem"].value(), FrmMenu)));
     }},
    {"Comandos", [](Layout& l) { l.check(l.show(new TFrmComandos(&l.main()))); }},
    {"Cardapio", [](Layout& l) { l.check(l.show(new TFrmCardapio(&l.main()))); }},
    {"Codigos", [](Layout& l) { l.check(l.show(new TFrmCodigos(&l.main()))); }},
    {"EAN", [](Layout& l) { l.check(l.show(new TEAN(&l.main()))); }},
    {"Impresso", [](Layout& l) { l.check(l.show(new TFrmImpresso(&l.main()))); }},
    {"ConsultaPrecos", [](Layout& l) { l.check(l.show(new TFrmConsultaPreco(&DM1->CadProd, &l.main()))); }},
    {"Alerta", [](Layout& l) { l.check(l.show(new TFrmAlerta(&l.main()))); }},
    {"GradeLotes", [](Layout& l) { l.check(l.show(new TFrmGrade(&l.main()))); }},

    // Payment and cash register.
    // The payment form: the amounts typed on its own keys, "[Esc] Cancelar"
    // to leave it.
    {"Troco",
     [](Layout& l) {
         l.checkModal([&] { l.main().SalvarClick(); },
                      [](QWidget* w) {
                          expectKeypad(w, TouchKeyboard::Layout::NumericStrip);
                          // "Valor" whole over amounts of four characters
                          // ("0,00"), in the bold larger type its title has,
                          // and room for the largest amount.
                          auto* grid = w->findChild<QTableView*>(QStringLiteral("DBGrid1"));
                          QFont title = grid->horizontalHeader()->font();
                          title.setPointSize(11);
                          title.setBold(true);
                          const int value = grid->horizontalHeader()->sectionSize(3);
                          EXPECT_GE(value, QFontMetrics(title).horizontalAdvance(QStringLiteral("Valor")) + 12);
                          EXPECT_GE(value, QFontMetrics(grid->font()).horizontalAdvance(QStringLiteral("999.999,99")));
                          w->findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->click();
                      });
     }},
    // With "Troco.txt" the receive opens the second form, the methods on keys.
    {"TrocoComAtalhos",
     [](Layout& l) {
         l.writeStationFile(QStringLiteral("Troco.txt"));
         l.checkModal([&] { l.main().SalvarClick(); },
                      [](QWidget* w) {
                          expectKeypad(w, TouchKeyboard::Layout::NumericStrip);
                          w->findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->click();
                      });
         EXPECT_NE(FrmTroco2, nullptr);
     }},
    // The input boxes as the program shows them (not a script): the
    // keyboard under a text, the numeric pad under a number or an amount.
    {"CaixasDeEntrada",
     [](Layout& l) {
         l.main();
         DialogBackend* script = setDialogBackend(nullptr);
         for (InputKeys keys : {InputKeys::Text, InputKeys::Number})
             l.checkModal(
                 [&] {
                     dialogs::inputAnswer(QStringLiteral("Mesa"), QStringLiteral("Digite o nome do cliente. Não "
                                                                                 "cadastra nos clientes..."),
                                          QStringLiteral("FAMÍLIA OLIVEIRA"), keys);
                 },
                 [&](QWidget* w) {
                     expectKeypad(w, keys == InputKeys::Text ? TouchKeyboard::Layout::Standard
                                                             : TouchKeyboard::Layout::Numeric);
                     w->close();
                 });
         setDialogBackend(script);
     }},
    {"Desconto", [](Layout& l) { l.check(l.show(new TFrmDesconto(&l.main()))); }},
    {"Cheques", [](Layout& l) { l.check(l.show(new TFrmCheques(&l.main()))); }},
    {"SelecionaTroco",
     [](Layout& l) {
         auto* choice = l.show(new TFrmSelecionaTroco(&l.main()));
         expectKeypad(choice, TouchKeyboard::Layout::NumericStrip);
         l.check(choice);
         // Cash chosen: the caption says what the box asks.
         choice->DBGrid2CellClick(choice->TabFormas.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO"))
                                      ? choice->TabFormas.currentIndex()
                                      : -1);
         EXPECT_EQ(choice->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                   QStringLiteral("Valor em dinheiro que o cliente vai entregar:"));
         l.check(choice);
     }},
    {"PeriodoFechamento",
     [](Layout& l) { l.check(l.show(new TFrmDatas(QDateTime::currentDateTime(), &l.main()))); }},
    {"Fechamento",
     [](Layout& l) {
         l.main();
         auto* closing = l.show(new TFrmFechamento());
         closing->setWindowState(Qt::WindowMaximized);
         expectKeypad(closing, TouchKeyboard::Layout::NumericStrip);
         l.check(closing);
     }},
    {"Movimentos",
     [](Layout& l) {
         TFrmMenu& menu = l.main();
         // Every payment method with its takings, and a withdrawal with its reason.
         int methods = 0;
         {
             Dataset formas(l.db, QStringLiteral("select FormaPGTO from TabFormas order by FormaPGTO"));
             formas.open();
             l.db->execute(QStringLiteral("delete from tempfinanceiro"));
             for (formas.first(); !formas.eof(); formas.next(), ++methods)
                 l.db->insert(QStringLiteral("tempfinanceiro"),
                              {{"Cliente", formas["FormaPGTO"].asString()},
                               {"Total", QVariant::fromValue(Currency(1234) + Currency(methods))}});
         }
         DM1->TempValores.open();
         l.db->insert(QStringLiteral("FechamentoCaixa"),
                      {{"FormaPGTO", QStringLiteral("PAGAMENTO DO ENTREGADOR")},
                       {"Sistema", QVariant::fromValue(Currency(-50))},
                       {"Operador", QStringLiteral("caixa")},
                       {"Tipo", QStringLiteral("Sangria")},
                       {"Data", QDateTime::currentDateTime()}});
         const Movements m{QDateTime::currentDateTime(), Currency(150), Currency(700), Currency(420), Currency(-50)};
         auto* view = l.show(new TFrmFechar(m, QDate::currentDate(), &menu));
         ASSERT_GE(methods, 5);
         EXPECT_EQ(view->ui->DBGrid1->model()->rowCount(), methods);
         EXPECT_EQ(view->ui->DBGrid2->model()->rowCount(), 1);
         // Every method in view, PIX included, without scrolling; the
         // withdrawals headed by what they hold.
         test::showsRows(view->ui->DBGrid1, methods);
         EXPECT_EQ(view->ui->DBGrid2->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Motivo"));
         l.check(view);
     }},
    {"RelatorioVendas",
     [](Layout& l) { l.check(l.show(new TFrmRelVendas(QDate::currentDate(), &l.main()))); }},

    // PIX: the form with each of its pages, and the QR window.
    {"Pix", [](Layout& l) { l.checkEveryPage(l.show(new TFrmPix({}, &l.main()))); }},
    // The flow page in each state of a charge and of its refund: the status
    // and the total whole.
    {"PixEstados",
     [](Layout& l) {
         auto* pix = l.show(new TFrmPix({}, &l.main()));
         pix->findChild<QTabWidget*>(QStringLiteral("pgPrincipal"))->setCurrentIndex(0);  // the flow
         pix->findChild<QLabel*>(QStringLiteral("pnFluxoTotalStr"))->setText(QStringLiteral("R$ 12.345,67"));
         const std::pair<TZvPIXStatusCobranca, TZvPIXStatusDevolucao> states[] = {
             {stcNENHUM, stdNENHUM},
             {stcATIVA, stdNENHUM},
             {stcCONCLUIDA, stdNENHUM},
             {stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stdNENHUM},
             {stcREMOVIDA_PELO_PSP, stdNENHUM},
             {stcCONCLUIDA, stdEM_PROCESSAMENTO},
             {stcCONCLUIDA, stdDEVOLVIDO},
             {stcCONCLUIDA, stdNAO_REALIZADO},
         };
         for (const auto& [charge, refund] : states) {
             pix->MostrarStatusFluxo(charge, refund);
             l.check(pix);
         }
     }},
    {"PixGerado",
     [](Layout& l) {
         auto* pix = l.show(new TFrmPix({}, &l.main()));
         auto* qr = l.show(new TFrmPIXGerado(pix));
         QImage code(29, 29, QImage::Format_Mono);
         code.fill(0);
         qr->showCode(code);
         qr->showAmount(QStringLiteral("R$ 12.345,67"));
         // The amount over the code while it waits.
         auto* amount = qr->findChild<QLabel*>(QStringLiteral("lbValor"));
         ASSERT_NE(amount, nullptr);
         EXPECT_TRUE(amount->isVisible());
         EXPECT_EQ(amount->text(), QStringLiteral("R$ 12.345,67"));
         l.check(qr);
     }},

    // The preview of a printed report.
    {"Visualizacao",
     [](Layout& l) {
         l.main();
         ReportForm form(QStringLiteral("Abertura de caixa"), {{74, 400}, {1, 3, 1, 0}});
         form.header()
             .text(QStringLiteral("Abertura de caixa"), {12, true})
             .labelled(QStringLiteral("Saldo inicial:"), QStringLiteral("150,00"));
         l.checkModal([&] { previewReport(form); });
     }},

    // Customers and deliveries.
    {"BuscaClientes", [](Layout& l) { l.checkModal([&] { l.main().ReiniciaClick(); }); }},
    {"CadastroCliente",
     [](Layout& l) {
         auto* form = l.show(new TFrmCadCli(0, QStringLiteral("MARIA"), &l.main()));
         form->FormActivate();
         l.check(form);
     }},
    {"HistoricoCliente",
     [](Layout& l) {
         auto* history = l.show(new TFiltrarVendas(&l.main()));
         history->FormActivate(
             {QStringLiteral("MARIA DAS GRAÇAS FERREIRA"), QStringLiteral("PEDRO HENRIQUE")});
         l.check(history);
     }},
    {"ContasPendentes", [](Layout& l) { l.check(l.show(new TFrmPendentes(&l.main()))); }},
    {"Entregador",
     [](Layout& l) {
         auto* couriers = l.show(new TFormEntregador(0, &l.main()));
         couriers->FormShow();
         l.check(couriers);
     }},
    {"Bairros", [](Layout& l) { l.check(l.show(new TFrmBairro(&l.main()))); }},

    // NFC-e: the console with each of its pages, the issuing window and the
    // status pop-up with each of its lines.
    {"ConsoleNFCe", [](Layout& l) { l.checkEveryPage(l.show(new TFormNFCE(&l.main()))); }},
    {"GerarNFCe",
     [](Layout& l) {
         l.fillOrderLists();
         auto* issuing = l.show(new TFrmImportaNFCE(&l.main()));
         issuing->ui->RBGeradas->setChecked(false);
         // A day's sales: enough of them in view to choose from.
         test::showsRows(issuing->ui->DBGrid1, 5);
         l.check(issuing);
         // The sale of the first row chosen: its items below.
         QTableView* sales = issuing->ui->DBGrid1;
         ASSERT_GT(sales->model()->rowCount(), 0);
         sales->setCurrentIndex(sales->model()->index(0, 0));
         issuing->DBGrid1CellClick();
         EXPECT_GT(issuing->ui->DBGrid2->model()->rowCount(), 0);
         l.check(issuing);
     }},
    {"StatusNFe",
     [](Layout& l) {
         l.main();
         for (TStatusZvNFe status :
              {stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
               stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento}) {
             mostrarStatusNFe(status);
             test::needsNoExit(frmStatus());  // shown while the service works, closed when it answers
             l.check(frmStatus());
         }
         mostrarStatusNFe(stIdle);
     }},

    // Every order page with lists that scroll, at the counter's size.
    {"PaginasDePedidosCheias",
     [](Layout& l) {
         l.fillOrderLists();
         l.main(Screen::Compact);
         // Each list shows its orders whole, without scrolling sideways, and
         // enough of them at once to choose from.
         for (QTableView* list :
              {FrmMenu->entregas->ui->DBGridEntregas, FrmMenu->retirada->ui->DBGrid5, FrmMenu->ifood->ui->DBGrid5,
               FrmMenu->fichas->ui->DBGrid6, FrmMenu->vendasGerais->ui->DBGrid2}) {
             test::fitsWidth(list);
             test::showsRows(list, 5);
         }
         test::showsRows(FrmMenu->mesas->ui->DBCtrlGrid7, 4);
         for (QWidget* (*page)(Ui::TFrmMenu&) :
              {tablesPage, deliveriesPage, pickupsPage, tokensPage, ifoodPage, generalPage}) {
             FrmMenu->ui->PageControl2->setCurrentWidget(page(*FrmMenu->ui));
             if (page == generalPage) {
                 FrmMenu->vendasGerais->setUnlocked(true);
                 FrmMenu->vendasGerais->TabSheet6Show();
             }
             QTest::qWait(20);
             l.check(FrmMenu);
         }
     }},

    // Tables and tokens.
    {"TransferirMesa", [](Layout& l) { l.check(l.show(new TFrmtransfere(&l.main()))); }},
    {"UnirMesas",
     [](Layout& l) {
         l.main(Screen::Compact, tablesPage);
         FrmMenu->mesas->DBCtrlGrid7Click(0);  // the table the others join
         l.checkModal([] { FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton20"))->click(); });
     }},
    // A table received by product and by composing its payment, from the
    // totals panel's buttons.
    {"RecebimentoParcial",
     [](Layout& l) {
         l.chooseNewTable();
         l.checkModal([] { FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedButton25"))->click(); },
                      [](QWidget* w) { static_cast<TFrmParcial*>(w)->CancelamentoClick(); });
     }},
    {"ComporPagamento",
     [](Layout& l) {
         l.chooseNewTable();
         l.script->answer(DialogButton::Ok, QStringLiteral("Deseja cancelar o processo?"));
         l.checkModal([] { FrmMenu->findChild<QPushButton*>(QStringLiteral("SpeedCompor"))->click(); },
                      [](QWidget* w) {
                          expectKeypad(w, TouchKeyboard::Layout::NumericStrip);
                          // The methods' list rows are a finger's height.
                          auto* methods = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
                          ASSERT_GT(methods->count(), 0);
                          EXPECT_GE(methods->view()->sizeHintForRow(0), kTouchRowHeight);
                          w->findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->click();
                      });
     }},
    // "Importar pré-venda" and the salesperson asked at the receive.
    {"PreVenda", [](Layout& l) { l.checkModal([&] { l.main().ButPrevendaClick(); }); }},
    {"IndicaVendedor",
     [](Layout& l) {
         l.main();
         // Closed without a choice: the sale stays without salesperson.
         l.script->cancel(QStringLiteral("Quer indicar um vendedor para finalizar a venda?"));
         l.checkModal([] { askSalesperson(FrmMenu); });
     }},
    // The sales list unlocked.
    {"VendasGeraisLiberadas",
     [](Layout& l) {
         for (Screen s : {Screen::Compact, Screen::Wide}) {
             l.main(s, generalPage);
             FrmMenu->vendasGerais->setUnlocked(true);
             FrmMenu->vendasGerais->TabSheet6Show();
             l.check(FrmMenu);
             delete FrmMenu;
             FrmMenu = nullptr;
         }
     }},
};

TEST_P(Layout, EveryCaptionIsReadableAndEveryControlReachable) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    this->script = &script;
    GetParam().open(*this);
    // The messages and questions shown on the way, in words the cashier reads.
    words += test::forbiddenWordsInMessages(script.texts());
    EXPECT_GT(checked, 0) << script.texts().join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
    words.removeDuplicates();
    EXPECT_TRUE(words.isEmpty()) << words.size() << " words the cashier does not read:\n"
                                 << words.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

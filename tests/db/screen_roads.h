// The money roads through the real screens of one station, on SQLite and
// on the PostgreSQL server of the test run: the station of the stations
// suite started and logged in, the shop's price board (each case takes its
// expected money from it, never from the program's totals), and what a
// cashier does on the way: ringing items up, tables and tabs, advances,
// PIX charges as the provider left them, the payment form. Every test ends
// with the accounting check.
#pragma once

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "orders/deliveries.h"
#include "orders/delivery_screens.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/table_screens.h"
#include "orders/tables.h"
#include "payment/cash_register.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "pix/screens/pix_charges.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "sale/frm_menu.h"
#include "sale/item_entry.h"
#include "station/dm1.h"
#include "station_driver.h"
#include "support/books_check.h"
#include "test_db.h"
#include "ui_frm_composicao.h"
#include "ui_frm_menu.h"

namespace zvtest {

using namespace zv;
using zv::orders::PlaceList;

// The price board and its products, by the names the cases read.
namespace board {
inline Currency brl(const char* text) { return *Currency::parseBR(text); }

// The shop's price board, as the cashier reads it.
inline const std::map<QString, Currency> kBoard{{QStringLiteral("X-SALADA"), brl("21,50")},
                                                {QStringLiteral("COCA-COLA LATA 350ML"), brl("6,50")},
                                                {QStringLiteral("GUARANÁ LATA 350ML"), brl("6,00")},
                                                {QStringLiteral("PIZZA CALABRESA"), brl("52,90")}};
inline const QString kSalad = QStringLiteral("X-SALADA");
inline const QString kCola = QStringLiteral("COCA-COLA LATA 350ML");
inline const QString kPizza = QStringLiteral("PIZZA CALABRESA");
}  // namespace board
using namespace board;

// Answers some questions as the case says, every other one as the
// operator of the suite does.
class Answering : public DialogBackend {
public:
    explicit Answering(OperatorDialogs& operatorDialogs)
        : operator_(operatorDialogs), previous_(setDialogBackend(this)) {}
    ~Answering() override { setDialogBackend(previous_); }
    std::map<QString, DialogButton> answers;  // by a part of the question

    DialogAnswer show(const DialogRequest& request) override {
        for (const auto& [part, button] : answers)
            if (request.text.contains(part)) {
                operator_.shown << request.text;
                DialogAnswer a;
                a.button = button;
                return a;
            }
        return operator_.show(request);
    }

private:
    OperatorDialogs& operator_;
    DialogBackend* previous_;
};

class ScreenRoads : public ::testing::Test {
protected:
    void SetUp() override {
        prepareSuiteDatabase(*t.db);
        prepareShop();
        prepareStationFolder(t.station.path(), t.settings);
        prepareStation();
        if (HasFatalFailure()) return;
        station = std::make_unique<StationDriver>(dialogs);
        ASSERT_TRUE(station->start());
        // The quantity prompt answers what the case types.
        previousAsk = itemEntryHooks().askQuantity;
        itemEntryHooks().askQuantity = [this](const QString&, const QString&) {
            if (prompt.empty()) return QStringLiteral("0");
            const QString typed = prompt.front();
            prompt.pop_front();
            return typed;
        };
    }
    void TearDown() override {
        itemEntryHooks().askQuantity = previousAsk;
        EXPECT_BOOKS_BALANCE(*t.db);
        station.reset();
    }

    // What a case's shop has besides the suite's, and its station folder
    // besides the suite's files, before the station starts.
    virtual void prepareShop() {}
    virtual void prepareStation() {}

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    qint64 current() { return station->currentSale(); }

    Currency money(const QString& sql, const Params& p = {}) {
        const QVariant v = Dialect::normalize(t.db->scalar(sql, p), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    QString status(qint64 sale) {
        return t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}}).toString();
    }
    bool exists(qint64 sale) {
        return t.db->scalar(QStringLiteral("select count(*) from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                   .toLongLong() == 1;
    }
    Currency total(qint64 sale) {
        return money(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    }
    // The sale's payment lines that hold money: "METHOD value".
    std::map<QString, Currency> lines(qint64 sale) {
        QSqlQuery q = t.db->run(QStringLiteral("select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 "
                                               "order by ID"),
                                {{"PAR1", sale}});
        std::map<QString, Currency> out;
        while (q.next()) {
            const Currency v = Dialect::normalize(q.value(1), FieldKind::Decimal).value<Currency>();
            if (!v.isZero()) out[q.value(0).toString()] += v;
        }
        return out;
    }
    QString told() { return dialogs.shown.join(QStringLiteral(" | ")); }

    QString barcode(const QString& description) {
        return t.db
            ->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :PAR1"), {{"PAR1", description}})
            .toString();
    }
    void ring(const QString& description, int quantity = 1) { station->addItem(barcode(description), quantity); }

    // The current sale registered as an open pickup or delivery with
    // `products`, and a new counter sale current.
    qint64 order(PlaceList place, const QStringList& products) {
        for (const QString& p : products) ring(p);
        const qint64 code = current();
        orders::PlaceRegistration r;
        r.sale = code;
        r.place = place;
        r.callNumber = QString::number(code);
        r.seller = QStringLiteral("CAIXA 1");
        if (DM1->Venda.isEditing()) DM1->Venda.post();
        orders::registerPlace(*DM1->Database, r);
        FrmMenu->inserirClick();
        return code;
    }
    // An iFood order as the online intake leaves it.
    qint64 ifoodOrder(const QString& product) {
        const Currency price = kBoard.at(product);
        const qint64 code = t.db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                                   {"Status2", QStringLiteral("IFOOD")},
                                                                   {"Cliente", QStringLiteral("CLIENTE IFOOD")},
                                                                   {"CFOP", QStringLiteral("5102")},
                                                                   {"Data", QDateTime::currentDateTime()},
                                                                   {"TotalGeral", QVariant::fromValue(price)}})
                                    .toLongLong();
        t.db->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", code},
                      {"CodigoProduto", t.db->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = "
                                                                    ":PAR1"),
                                                     {{"PAR1", product}})
                                            .toString()},
                      {"Descricao", product},
                      {"Quant", QVariant::fromValue(Currency(1))},
                      {"ValorUnit", QVariant::fromValue(price)},
                      {"ValorTotal", QVariant::fromValue(price)}});
        orders::ensurePaymentRows(*t.db, code);
        return code;
    }
    // A PIX charge of the sale as the provider left it.
    void pixCharge(qint64 sale, Currency value, const char* chargeStatus) {
        pix::PixCharge c;
        c.sale = sale;
        c.txid = QStringLiteral("TX%1%2").arg(sale).arg(QString::fromLatin1(chargeStatus));
        c.valor = value;
        c.status = QString::fromLatin1(chargeStatus);
        c.user = QStringLiteral("caixa");
        pix::PixChargeStore(*t.db).record(c);
    }

    // The order of a list made current by a touch on its row.
    void pickOnPage(PlaceList place, qint64 code) {
        if (place == PlaceList::Pickups) {
            ui().PageControl2->setCurrentWidget(ui().TabSheet9);
            FrmMenu->retirada->TabSheet9Show();
            const int row = FrmMenu->retirada->rowOf(code);
            ASSERT_GE(row, 0) << code;
            FrmMenu->retirada->DBGrid5CellClick(row);
        } else {
            ui().PageControl2->setCurrentWidget(ui().TabSheet4);
            FrmMenu->entregas->TabSheet4Show();
            const int row = FrmMenu->entregas->rowOf(code);
            ASSERT_GE(row, 0) << code;
            FrmMenu->entregas->DBGridEntregasCellClick(row);
        }
        ASSERT_EQ(current(), code);
    }

    // "Finalizar todas" on the pickups page and then on the deliveries page,
    // each finishing what its list shows, the messages shown before cleared.
    void finishAllOnBothPages() {
        dialogs.shown.clear();
        ui().PageControl2->setCurrentWidget(ui().TabSheet9);
        FrmMenu->retirada->TabSheet9Show();
        FrmMenu->retirada->SpeedButton26Click();
        ui().PageControl2->setCurrentWidget(ui().TabSheet4);
        FrmMenu->entregas->TabSheet4Show();
        FrmMenu->entregas->SpeedFinalizarClick();
    }

    // The payment form open now (either of the two), or nothing.
    static TFrmTroco* paymentForm() {
        auto* form = qobject_cast<TFrmTroco*>(QApplication::activeModalWidget());
        return form && form->isVisible() ? form : nullptr;
    }
    // `open` (F7 on the current sale when none), then `inside` run on the
    // payment form; the form is closed with Esc when `inside` left it open.
    // True when it closed by itself (the sale finished).
    bool onPaymentForm(const std::function<void(Dataset& lines)>& inside, const std::function<void()>& open = {}) {
        auto armed = std::make_shared<bool>(true);
        bool finished = false;
        auto step = std::make_shared<std::function<void()>>();
        *step = [&, armed, step] {
            if (!*armed) return;
            TFrmTroco* form = paymentForm();
            if (!form) {
                QTimer::singleShot(10, FrmMenu, *step);
                return;
            }
            *armed = false;
            inside(DM1->TabPagamentos);
            finished = !form->isVisible();
            if (!finished) QTest::keyClick(form, Qt::Key_Escape);
        };
        QTimer::singleShot(0, FrmMenu, *step);
        if (open)
            open();
        else
            QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        *armed = false;
        *step = nullptr;
        return finished;
    }
    static void finishForm() {
        TFrmTroco* form = paymentForm();
        ASSERT_NE(form, nullptr);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
    }

    // "Compor pgto." on the current order: `amount` paid in advance in cash
    // ("Recebimento parcial da comanda"), its own sale finished.
    void payInAdvance(QPushButton* compose, Currency amount) {
        test::ModalOperator op;
        op.expect("TFrmComposicao", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmComposicao*>(w);
            dialog->ui->Edit1->setText(QString::fromStdString(amount.formatBR(2, false)));
            dialog->ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
            dialog->Button1Click();
            dialog->SpeedButton1Click();
        });
        op.expect("TFrmTroco", [](QWidget*) { finishForm(); });
        compose->click();
    }

    // "Compor pgto." on the current pickup: the amounts launched on their
    // methods, then "RECEBER COMANDA INTEGRAL" and the payment form closed
    // (Esc): the lines stay as composed.
    void composeAndLeave(const std::vector<std::pair<const char*, Currency>>& launched) {
        test::ModalOperator op;
        op.expect("TFrmComposicao", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmComposicao*>(w);
            for (const auto& [method, amount] : launched) {
                dialog->ui->Edit1->setText(QString::fromStdString(amount.formatBR(2, false)));
                dialog->ui->ComboBox1->setCurrentText(QString::fromLatin1(method));
                dialog->Button1Click();
            }
            dialog->SalvarClick();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the composition stayed open: " << told().toStdString();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        op.expect("TFrmTroco", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        button(FrmMenu->retirada, "SpeedComporRetirada")->click();
    }

    // The tables page with the table `sale` chosen.
    void chooseTable(qint64 sale) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet7);
        orders::loadTableList(DM1->Venda2, orders::TableList::Tables);
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), sale));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(current(), sale);
    }
    // The current sale's items registered as table `number`.
    qint64 table(const char* number) {
        const qint64 sale = current();
        dialogs.typed = {QString::fromLatin1(number), QStringLiteral("MESA %1").arg(QString::fromLatin1(number))};
        FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();
        dialogs.typed.clear();
        return sale;
    }
    // The item of the current sale with `description` made the list's current.
    void selectItem(const QString& description) {
        FrmMenu->SQL();
        ASSERT_TRUE(DM1->VendaDados.locate(QStringLiteral("Descricao"), description)) << description.toStdString();
    }
    QPushButton* button(QWidget* page, const char* name) {
        return page->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // The cash the drawer of the register the suite opened should hold.
    Currency drawer() {
        QSqlQuery q = t.db->run(QStringLiteral("select Data, Valor from AberturaCaixa where Usuario = 'caixa'"));
        EXPECT_TRUE(q.next());
        const QDateTime opened = Dialect::normalize(q.value(0), FieldKind::DateTime).toDateTime();
        const Currency openingFloat = Dialect::normalize(q.value(1), FieldKind::Decimal).value<Currency>();
        q.finish();
        return registerCashBalance(*t.db, QStringLiteral("caixa"), opened, openingFloat);
    }

    TestDatabase t{Content::MainSchemaAndDemo};
    OperatorDialogs dialogs;
    std::unique_ptr<StationDriver> station;
    std::deque<QString> prompt;  // what the quantity prompt is answered, in order
    std::function<QString(const QString&, const QString&)> previousAsk;
};

}  // namespace zvtest


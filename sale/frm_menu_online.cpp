// The main screen's orders from outside the counter: the switch and the
// polls of the online-ordering link with its alert, the app-order timer,
// the marking of a paid table order of the service, and the page "IFOOD".
// The work lives in orders/online_orders.h; here it is bound to the screen.
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "app/login.h"
#include "orders/delivery_screens.h"
#include "orders/online_orders.h"
#include "orders/online_worker.h"
#include "orders/tickets.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/plain_text.h"
#include "platform/support_log.h"
#include "sale/frm_menu.h"
#include "sale/media_player.h"
#include "station/dm1.h"
#include "station/station_settings.h"
#include "ui_frm_menu.h"

namespace dialogs = zv::dialogs;

namespace {

// A label that runs `clicked` when it is clicked.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> clicked)
        : QLabel(text, parent), clicked_(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

QString messageOf(const std::exception& e) {
    if (const auto* db = dynamic_cast<const zv::DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

void TFrmMenu::bindOnline() {
    connect(ui->CHZP, &QCheckBox::toggled, this, &TFrmMenu::CHZPClick);
    ui->CHZP->setToolTip(QStringLiteral("Conectar ao Zarpo"));

    // The alert of new orders, under the sale's items, hidden until orders
    // come.
    PnZarpo = new QFrame(ui->DBEdit1->parentWidget());
    PnZarpo->setObjectName(QStringLiteral("PnZarpo"));
    PnZarpo->setStyleSheet(QStringLiteral("#PnZarpo { background: #ffd24d; border: 2px solid #c00000; }"));
    auto* row = new QHBoxLayout(PnZarpo);
    auto click = [this] { Label129Click(); };
    auto* attention = new ClickLabel(QStringLiteral("Atenção!"), PnZarpo, click);
    attention->setObjectName(QStringLiteral("Label128"));
    QFont bold = attention->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    attention->setFont(bold);
    auto* text = new ClickLabel(
        QStringLiteral("Existem novas vendas do sistema Zarpo! Clique aqui, visualize e imprima elas!"), PnZarpo,
        click);
    text->setObjectName(QStringLiteral("Label129"));
    text->setWordWrap(true);
    row->addWidget(attention);
    row->addWidget(text, 1);
    PnZarpo->hide();
    LbStatus = new QLabel(PnZarpo);
    LbStatus->setObjectName(QStringLiteral("LbStatus"));
    LbStatus->hide();
    // The link's last failure: one short line in the screen's footer, which
    // takes no room from the pages; the whole message is its tooltip and
    // goes to the support log.
    LbLog = new QLabel(ui->PanelRodape);
    LbLog->setObjectName(QStringLiteral("LbLog"));
    LbLog->setStyleSheet(QStringLiteral("color: #c00000;"));
    LbLog->setWordWrap(false);
    LbLog->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    LbLog->hide();
    // The orders set aside: one line in the footer that names them; a touch
    // lists them with their reasons and what to do.
    LbSeparados = new ClickLabel(QString(), ui->PanelRodape, [this] { LbSeparadosClick(); });
    LbSeparados->setObjectName(QStringLiteral("LbSeparados"));
    LbSeparados->setStyleSheet(QStringLiteral("color: #a05000; font-weight: bold;"));
    LbSeparados->setWordWrap(false);
    LbSeparados->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    LbSeparados->hide();
    // The alert takes its room from the item list, which scrolls, never
    // from the pages and their menus; the link's line after the operator
    // and branch of the footer.
    ui->layoutItens->insertWidget(std::max(0, ui->layoutItens->indexOf(ui->DBEdit1)), PnZarpo);
    ui->layoutRodape->insertWidget(std::max(0, ui->layoutRodape->indexOf(ui->LbVendedor)), LbLog, 1);
    ui->layoutRodape->insertWidget(std::max(0, ui->layoutRodape->indexOf(ui->LbVendedor)), LbSeparados, 1);
    // The station's alert sound, through the media player.
    playAlert = [this] {
        if (MP2) MP2->Play();
    };

    // The page "IFOOD".
    ifood = new TFrameIfood(saleScreenHooks(), ui->TabSheet11);
    ui->layoutTabSheet11->addWidget(ifood, 1);
}

void TFrmMenu::showLinkFailure(const QString& message, bool linkDown) {
    zv::supportLog(QStringLiteral("pedidos on-line: ") + message);
    // "sem conexão" only when the service could not be reached.
    LbLog->setText(linkDown ? QStringLiteral("Pedidos on-line: sem conexão")
                            : QStringLiteral("Pedidos on-line: a última busca falhou; nova tentativa em instantes"));
    LbLog->setToolTip(zv::plainToolTip(message));
    LbLog->show();
}

void TFrmMenu::TabSheet12Show() {
    CodigoVendaGuardada = sale_->currentCode();
    ifood->TabSheet12Show();
}

zv::orders::OnlineWorker& TFrmMenu::onlineWorker() {
    if (!onlineLink) onlineLink = std::make_unique<zv::orders::OnlineWorker>(DM1->Database->settings());
    return *onlineLink;
}

// "Conectar ao Zarpo": on, the link to the service's database opens and the
// shop is open there; off, the shop is closed there and the link ends. The
// link works on its own thread: the screen goes on at once, and a failure
// is said once it is known (and no dialog is open).
void TFrmMenu::CHZPClick() {
    if (!DM1) return;
    const bool starting = startingLink_;
    auto failed = [this, starting](const QString& message) {
        showLinkFailure(message);
        if (!starting) orderMessage(message);
    };
    // The link's outcome, once it is known.
    auto outcome = [this, failed](const QString& error) {
        if (error.isEmpty())
            LbLog->hide();
        else
            failed(error);
    };
    if (!ui->CHZP->isChecked()) {
        TimerZarpo->stop();
        try {
            zv::station::removeFlag(QStringLiteral("ZP.txt"));
        } catch (const std::exception& e) {
            failed(messageOf(e));
        }
        onlineWorker().close(outcome);
        return;
    }
    QString client = ui->MemoZP->text().trimmed();
    if (client.isEmpty()) {
        const zv::DialogAnswer a =
            dialogs::inputAnswer(QStringLiteral("Zarpo"), QStringLiteral("Digite o Client do ZARPO"));
        client = a.accepted() ? a.text.trimmed() : QString();
        if (client.isEmpty()) {
            const QSignalBlocker block(ui->CHZP);
            ui->CHZP->setChecked(false);
            return;
        }
        ui->MemoZP->setText(client);
        try {
            zv::station::writeValue(QStringLiteral("ZP.txt"), client);
        } catch (const std::exception& e) {
            failed(messageOf(e));
        }
    }
    zv::ConnectionSettings settings;
    try {
        settings = zv::orders::onlineLinkSettings(client, ui->MemoHostZP->text());
    } catch (const std::exception& e) {
        // Without the service's address or login nothing can be polled.
        failed(messageOf(e));
        if (!starting) {
            const QSignalBlocker block(ui->CHZP);
            ui->CHZP->setChecked(false);
        }
        return;
    }
    // The polls run from now on, and connect again while the service is away.
    TimerZarpo->start();
    onlineWorker().open(settings, outcome);
}

// One poll of the online-ordering service (every 15 s while the link is on),
// on the link's thread; never two at once (a tick while one is under way is
// skipped). Whatever dialog the cashier has open, orders are taken in and
// accepted, and once the poll is done the alert sounds and the customer copy
// prints; the alert panel, the lists and any message wait for the screen.
void TFrmMenu::TimerZarpoTimer() {
    if (!DM1 || !onlineLink || !onlineLink->isOn() || onlineLink->pending() > 0) return;
    onlineLink->poll([this](const zv::orders::PollReport& r) { takeOnlinePoll(r); });
}

void TFrmMenu::takeOnlinePoll(const zv::orders::PollReport& r) {
    for (int i = 0; i < r.sounds; ++i)
        if (playAlert) playAlert();
    if (r.deliveryToPrint) {
        try {
            zv::orders::printOnlineDeliveryCopy(*DM1->Database, r.deliveryToPrint, r.deliveryCustomer,
                                                ticketStation());
        } catch (const std::exception& e) {
            queueOrderMessage(QStringLiteral("Problemas com a impressão do pedido do Zarpo.\n") + messageOf(e));
        }
    }
    // Each order set aside is said once: here, in the support log, and by
    // the footer for as long as it stays aside.
    for (const zv::orders::SetAsideOrder& o : r.setAsideNow)
        zv::supportLog(QStringLiteral("pedidos on-line: ") + zv::orders::setAsideText(o));
    if (r.setAside) pendingOrders_.setAside = *r.setAside;
    if (!r.lastKind.isEmpty()) pendingOrders_.kind = r.lastKind;
    pendingOrders_.alert = pendingOrders_.alert || r.alert;
    if (r.failure == zv::orders::PollReport::Failure::Busy) {
        // The database was held a moment by another connection: nothing is
        // lost, the next poll takes the orders up; the footer stays as it was.
        zv::supportLog(QStringLiteral("pedidos on-line: busca adiada: ") + r.error);
    } else {
        pendingOrders_.log = r.error;
        pendingOrders_.linkDown = r.failure == zv::orders::PollReport::Failure::LinkDown;
    }
    // The lists show what came in.
    pendingOrders_.relist = pendingOrders_.relist || r.imported || r.reopened;
    showPendingOrders();
}

void TFrmMenu::queueOrderMessage(const QString& message) {
    // A failure that repeats at every tick is said once.
    if (!pendingOrders_.messages.contains(message)) pendingOrders_.messages << message;
}

void TFrmMenu::orderMessage(const QString& message) {
    queueOrderMessage(message);
    showPendingOrders();
}

void TFrmMenu::showPendingOrders() {
    if (!pendingOrders_.any()) return;
    if (modalDialogOpen()) {
        // Once the dialog is closed.
        if (!pendingOrdersTimer_) {
            pendingOrdersTimer_ = new QTimer(this);
            pendingOrdersTimer_->setInterval(250);
            connect(pendingOrdersTimer_, &QTimer::timeout, this, &TFrmMenu::showPendingOrders);
        }
        pendingOrdersTimer_->start();
        return;
    }
    if (pendingOrdersTimer_) pendingOrdersTimer_->stop();
    PendingOrders now = std::move(pendingOrders_);
    pendingOrders_ = {};
    if (!now.kind.isEmpty()) LbStatus->setText(now.kind);
    if (now.alert) PnZarpo->show();
    if (now.log) {
        if (now.log->isEmpty())
            LbLog->hide();
        else
            showLinkFailure(*now.log, now.linkDown);
    }
    if (now.setAside) showSetAside(*now.setAside);
    if (now.relist) {
        QWidget* page = ui->PageControl2->currentWidget();
        if (page == ui->TabSheet4)
            entregas->TabSheet4Show();
        else if (page == ui->TabSheet9)
            retirada->TabSheet9Show();
    }
    for (const QString& message : now.messages) dialogs::error(message);
}

void TFrmMenu::showSetAside(const std::vector<zv::orders::SetAsideOrder>& orders) {
    setAside_ = orders;
    if (orders.empty()) {
        LbSeparados->hide();
        return;
    }
    QStringList codes, texts;
    for (const zv::orders::SetAsideOrder& o : orders) {
        codes << o.order;
        texts << zv::orders::setAsideText(o);
    }
    LbSeparados->setText(
        orders.size() == 1
            ? QStringLiteral("Zarpo: pedido %1 separado (toque para ver): %2").arg(orders[0].order, orders[0].reason)
            : QStringLiteral("Zarpo: %1 pedidos separados (%2): toque para ver os motivos")
                  .arg(orders.size())
                  .arg(codes.join(QStringLiteral(", "))));
    LbSeparados->setToolTip(zv::plainToolTip(texts.join(QLatin1Char('\n'))));
    LbSeparados->show();
}

// The footer's orders set aside touched: each with its reason and what to
// do; the one chosen is taken up again by the next poll.
void TFrmMenu::LbSeparadosClick() {
    if (setAside_.empty() || !DM1) return;
    // The reasons in the text, which wraps; the list names the orders.
    constexpr std::size_t kShown = 8;
    QStringList choices, reasons;
    for (const zv::orders::SetAsideOrder& o : setAside_) {
        choices << QStringLiteral("Pedido %1").arg(o.order);
        if (std::size_t(reasons.size()) < kShown) reasons << zv::orders::setAsideText(o);
    }
    if (setAside_.size() > kShown)
        reasons << QStringLiteral("E mais %1 pedidos separados.").arg(setAside_.size() - kShown);
    const zv::DialogAnswer a =
        dialogs::choose(QStringLiteral("Pedidos do Zarpo separados"),
                        reasons.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + zv::orders::setAsideAdvice(),
                        choices);
    const qsizetype at = choices.indexOf(a.text);
    if (!a.accepted() || at < 0) return;
    const QString order = setAside_[std::size_t(at)].order;
    try {
        zv::orders::clearSetAside(*DM1->Database, order);
    } catch (const std::exception& e) {
        dialogs::error(messageOf(e));
        return;
    }
    std::vector<zv::orders::SetAsideOrder> rest = setAside_;
    rest.erase(rest.begin() + at);
    showSetAside(rest);
    dialogs::information(QStringLiteral("O pedido %1 do Zarpo será buscado de novo na próxima busca.").arg(order));
}

// The alert clicked: the page of the kind of order taken in last.
void TFrmMenu::Label129Click() {
    const QString kind = LbStatus->text();
    if (kind == QLatin1String("Entrega"))
        ui->PageControl2->setCurrentWidget(ui->TabSheet4);
    else if (kind == QLatin1String("Mesa"))
        ui->PageControl2->setCurrentWidget(ui->TabSheet7);
    else if (kind == QLatin1String("Retirada"))
        ui->PageControl2->setCurrentWidget(ui->TabSheet9);
    PnZarpo->hide();
}

// App orders (every 10 s while "Habilitar Busca Mobile" is on), whatever
// dialog is open; a failure is said once the screen is free.
void TFrmMenu::Timer2Timer() {
    if (polling_ || !DM1 || DM1->Database->transactionDepth() > 0) return;
    polling_ = true;
    QString failure;
    try {
        zv::orders::appOrdersTick(*DM1->Database, ticketStation(), ui->CheckBox12->isChecked(),
                                  [this](qint64 sale) {
                                      zv::orders::printTableBill(*DM1->Database, sale, ticketStation());
                                  });
    } catch (const zv::DbError& e) {
        // A server out of reach: this tick is skipped quietly, the next one
        // connects again and takes the requests up.
        if (e.kind() != zv::DbError::Kind::Connection) failure = messageOf(e);
    } catch (const std::exception& e) {
        // A bill that did not print is asked again at the next tick.
        failure = messageOf(e);
    }
    polling_ = false;
    if (!failure.isEmpty())
        orderMessage(QStringLiteral("Problemas com a impressão do fechamento da mesa.\n") + failure);
}

void TFrmMenu::markOnlineOrderInvoiced(qint64 code) {
    if (!DM1 || !code) return;
    // A counter sale has no online order: the sale just finished says so
    // itself, and nothing is asked of the server (which may be away).
    zv::Dataset& venda = DM1->Venda;
    if (venda.isOpen() && !venda.isEmpty() && venda["Codigo"].asInt64() == code &&
        venda.hasField(QStringLiteral("ObservacaoComercial")) &&
        !zv::orders::namesOnlineOrder(venda["ObservacaoComercial"].asString()))
        return;
    // Noted here, in the sale's own moment: the mark is never lost. The
    // service is told from the link's thread.
    if (!zv::orders::noteInvoiceDue(*DM1->Database, code) || !onlineLink || !onlineLink->isOn()) return;
    onlineLink->sendInvoices([this](const QString& error) {
        if (error.isEmpty()) return;
        orderMessage(QStringLiteral("Não foi possível marcar o pedido como faturado no Zarpo: %1\n"
                                    "O sistema tentará de novo a cada busca de pedidos.")
                         .arg(error));
    });
}

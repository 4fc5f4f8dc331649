// The main screen's cash-register handlers: opening, values added to the
// float, withdrawals, the movements view, the sales report and the closing
// entry. Their work is in payment/; here they are bound to the screen.
#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/login.h"
#include "payment/cash_register.h"
#include "payment/frm_datas.h"
#include "payment/frm_fechar.h"
#include "payment/frm_rel_vendas.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/empty_field.h"
#include "sale/frm_menu.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "ui_frm_menu.h"

void TFrmMenu::bindCashRegister() {
    auto onClick = [this](QAbstractButton* b, void (TFrmMenu::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, handler);
    };
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(ui->Speedbutton1), static_cast<QAbstractButton*>(ui->BtnAbrirZovar1),
          static_cast<QAbstractButton*>(ui->BtnAbrirZovar2)})
        onClick(b, &TFrmMenu::Speedbutton1Click);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(ui->FechaCaixa), static_cast<QAbstractButton*>(ui->BtnFecharZovar1),
          static_cast<QAbstractButton*>(ui->BtnFecharZovar2)})
        onClick(b, &TFrmMenu::FechaCaixaClick);
    onClick(ui->SpeedValores, &TFrmMenu::SpeedValoresClick);
    onClick(ui->SpeedSangria, &TFrmMenu::SpeedSangriaClick);
    onClick(ui->ButFechar, &TFrmMenu::ButFecharClick);
    onClick(ui->RelVendas, &TFrmMenu::RelVendasClick);
    connect(ui->A1, &QAction::triggered, this, &TFrmMenu::A1Click);
    connect(ui->F1, &QAction::triggered, this, &TFrmMenu::F1Click);

    // The register's row on the options page.
    auto* labels = new zv::DatasetLabels(this);
    using Kind = zv::DatasetLabels::Kind;
    labels->bind(ui->DBTextDataAbertura, QStringLiteral("Data"), Kind::DateTime);
    labels->bind(ui->DBTextValorAbertura, QStringLiteral("Valor"), Kind::Money);
    labels->bind(ui->DBTextStatusCaixa, QStringLiteral("Status"));
    if (DM1) labels->setDataset(&DM1->TabAberturaCaixa);

    // Every group of the options page one touch away: a button per group
    // above the page brings it to the top (the page scrolls, but dragging
    // its bar is no way to reach "Config. NFCE" on a touch screen).
    auto* jumps = new QWidget(ui->TabSheet5);
    jumps->setObjectName(QStringLiteral("AtalhosOpcoes"));
    auto* grid = new QGridLayout(jumps);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    const std::pair<QGroupBox*, const char*> groups[] = {
        {ui->GrpCaixa, "Caixa"},         {ui->GrpImpressao, "Impressão"}, {ui->GrpVenda, "Venda"},
        {ui->GrpSenhas, "Senhas"},       {ui->GrpTela, "Tela"},           {ui->GrpEstoque, "Estoque"},
        {ui->GrpPedidos, "Pedidos"},     {ui->GrpCartao, "Cartão"},       {ui->GrpClienteFerramentas, "NFC-e e PIX"},
    };
    int n = 0;
    for (const auto& [group, caption] : groups) {
        auto* b = new QPushButton(QString::fromUtf8(caption), jumps);
        b->setObjectName(QStringLiteral("Atalho") + group->objectName());
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, group = group] {
            ui->ScrollOpcoes->verticalScrollBar()->setValue(group->y());
        });
        grid->addWidget(b, n / 5, n % 5);
        ++n;
    }
    ui->layoutPaginaOpcoes->insertWidget(0, jumps);
}

void TFrmMenu::Speedbutton1Click() {
    if (!DM1 || !zv::requireLogin()) return;
    zv::Opening opening = zv::Opening::Failed;
    runSaleOperation(
        [this, &opening] { opening = zv::openRegister(openingPrintout, ui->MemoPrinter->text()); });
    if (opening == zv::Opening::AlreadyOpen) return;
    // The register's first sale, whether or not the opening went through.
    runSaleOperation([this] {
        zv::createOpeningSale(state_);
        sale_->calculate();
        state_.desc = QStringLiteral("0,00");
    });
    showRegisterBalance();
}

void TFrmMenu::A1Click() { Speedbutton1Click(); }

void TFrmMenu::SpeedValoresClick() {
    if (!DM1 || !zv::requireLogin()) return;
    runSaleOperation([this] { zv::addToFloat(openingPrintout, ui->MemoPrinter->text()); });
    showRegisterBalance();
}

void TFrmMenu::TabSheet5Show() {
    if (!DM1 || !zv::requireLogin()) return;
    runSaleOperation([] { zv::checkOpenRegisters(); });
    showRegisterBalance();
}

void TFrmMenu::showRegisterBalance() {
    if (!DM1) return;
    QString shown;
    runSaleOperation([&shown] {
        zv::Dataset& reg = DM1->TabAberturaCaixa;
        if (!reg.isOpen() || reg.isEmpty()) return;
        // The closing writes the final balance; while the register is open
        // the balance is worked out from its float, cash and withdrawals.
        if (!reg["SaldoFinal"].isNull())
            shown = zv::moneyText(reg["SaldoFinal"].asCurrency());
        else if (zv::cashRegisterOpen())
            shown = zv::moneyText(zv::registerCashBalance(*DM1->Database, zv::loginState().user,
                                                          reg["Data"].asDateTime(), reg["Valor"].asCurrency()));
    });
    ui->DBTextSaldoCaixa->setText(shown);
}

void TFrmMenu::SpeedSangriaClick() {
    if (!DM1 || !zv::requireLogin()) return;
    runSaleOperation([this] { zv::recordWithdrawal(ui->MemoPrinter->text()); });
    showRegisterBalance();
}

void TFrmMenu::ButFecharClick() {
    if (!DM1) return;
    const QDate day = ui->DateTimePicker1->date();
    runSaleOperation([this, day] {
        if (!zv::requestApproval(zv::Approval::ViewMovements).approved) return;
        zv::showMovements(day, [this, day](const zv::Movements& m) {
            TFrmFechar view(m, day, this);
            view.exec();
        });
    });
}

void TFrmMenu::RelVendasClick() {
    if (!DM1 || !zv::requireOpenRegister()) return;
    // The password is used once and not left on the screen.
    const QString typed = ui->Edit1->text();
    zv::emptyField(ui->Edit1);
    runSaleOperation([this, typed] {
        if (!zv::approveWithPassword(zv::Approval::SalesReport, typed).approved) return;
        TFrmRelVendas report(ui->DateTimePicker1->date(), this);
        report.exec();
    });
}

void TFrmMenu::FechaCaixaClick() {
    if (!DM1 || !zv::requireLogin()) return;
    QDateTime opening;
    try {
        zv::loadOperatorRegister(zv::loginState().user, zv::RegisterFallback::AllRows);
        if (!zv::cashRegisterOpen()) {
            zv::dialogs::warning(QStringLiteral("Você deve Iniciar o movimento antes de fechar o caixa"));
            return;
        }
        opening = DM1->TabAberturaCaixa["Data"].asDateTime();
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
        return;
    }
    TFrmDatas period(opening, this);
    period.exec();
}

void TFrmMenu::F1Click() { FechaCaixaClick(); }

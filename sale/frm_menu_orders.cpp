// The main screen's tables and tokens: the pages "Mesas / Comandas" and
// "Fichas" and the token operations; the pages and their work live in orders/.
#include <QLayout>
#include <QPushButton>
#include <QShortcut>

#include "orders/table_screens.h"
#include "sale/frm_menu.h"
#include "ui_frm_menu.h"

void TFrmMenu::bindOrders() {
    mesas = new TFrameMesas(this, ui->TabSheet7);
    ui->LbMesas->hide();
    ui->layoutMesas->insertWidget(1, mesas, 1);
    fichas = new TFrameFichas(ui->TabSheet10);
    ui->LbTabSheet10->hide();
    ui->layoutTabSheet10->addWidget(fichas, 1);

    // "Registrar como ficha" beside the code page's function buttons.
    auto* tokens = new QPushButton(QStringLiteral("Registrar como ficha"), ui->BtnF6->parentWidget());
    tokens->setObjectName(QStringLiteral("SpeedButton36"));
    tokens->setMinimumHeight(ui->BtnF6->minimumHeight());
    ui->layoutSplitView2->addWidget(tokens, 3, 1, 1, 2);
    connect(tokens, &QPushButton::clicked, this, &TFrmMenu::SpeedButton36Click);
    auto* ctrlI = new QShortcut(QKeySequence(QStringLiteral("Ctrl+I")), this);
    connect(ctrlI, &QShortcut::activated, this, &TFrmMenu::Imprimiremfichas1Click);
}

void TFrmMenu::ordersPageShown(QWidget* page) {
    if (page == ui->TabSheet7)
        mesas->load(zv::orders::TableList::Open);
    else if (page == ui->TabSheet10)
        fichas->TabFichasShow();
}

void TFrmMenu::MESAClick() { mesas->MESAClick(); }

void TFrmMenu::SpeedButton36Click() { registerAsTokens(this); }

void TFrmMenu::Imprimiremfichas1Click() { printAsTokens(this); }

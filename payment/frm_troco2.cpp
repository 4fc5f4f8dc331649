#include "payment/frm_troco2.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "books/money_rules.h"
#include "payment/payment_lines.h"
#include "platform/dataset_navigator.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "ui_frm_troco.h"

zv::ScreenInstance<TFrmTroco2> FrmTroco2;

namespace zv {

namespace {

// One entry per grid row, in row order.
struct Shortcut {
    int key;
    const char* label;
};
constexpr Shortcut kShortcuts[] = {
    {Qt::Key_F1, "F1"}, {Qt::Key_F2, "F2"}, {Qt::Key_F3, "F3"},   {Qt::Key_F5, "F5"},   {Qt::Key_F6, "F6"},
    {Qt::Key_F7, "F7"}, {Qt::Key_F8, "F8"}, {Qt::Key_F10, "F10"}, {Qt::Key_F11, "F11"}, {Qt::Key_F12, "F12"},
};

}  // namespace

const QStringList& shortcutKeys() {
    static const QStringList keys = [] {
        QStringList out;
        for (const Shortcut& s : kShortcuts) out << QString::fromLatin1(s.label);
        return out;
    }();
    return keys;
}

int shortcutRow(int qtKey) {
    for (int i = 0; i < static_cast<int>(std::size(kShortcuts)); ++i)
        if (kShortcuts[i].key == qtKey) return i + 1;
    return 0;
}

Currency proposedAmount(const QString& changeBox, Currency saleTotal) {
    if (changeBox.trimmed().isEmpty()) return std::max(saleTotal, Currency());
    // Change shown (nothing missing): nothing more to propose.
    const Currency missing = -boxAmount(changeBox);
    return missing > Currency() ? missing : Currency();
}

}  // namespace zv

TFrmTroco2::TFrmTroco2(QWidget* parent) : TFrmTroco(parent) {
    setObjectName(QStringLiteral("TFrmTroco2"));
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("Teclas de atalho:"), this));
    SGComandos = new QTableWidget(static_cast<int>(zv::shortcutKeys().size()), 2, this);
    SGComandos->setObjectName(QStringLiteral("SGComandos"));
    SGComandos->setHorizontalHeaderLabels({QStringLiteral("Comando"), QStringLiteral("Forma de pgto")});
    SGComandos->verticalHeader()->hide();
    SGComandos->verticalHeader()->setDefaultSectionSize(32);
    SGComandos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGComandos->setSelectionMode(QAbstractItemView::NoSelection);
    SGComandos->setFocusPolicy(Qt::NoFocus);
    SGComandos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    SGComandos->horizontalHeader()->setStretchLastSection(true);
    SGComandos->setMinimumWidth(260);
    column->addWidget(SGComandos, 1);
    ui->layoutTroco->addLayout(column);
    // The grid takes room from the lines' column: its heading wraps.
    ui->Label1->setWordWrap(true);
}

TFrmTroco2::~TFrmTroco2() {
    if (FrmTroco2 == this) FrmTroco2 = nullptr;
}

void TFrmTroco2::showEvent(QShowEvent* event) {
    TFrmTroco::showEvent(event);  // the cash line current, the lists
    fillShortcuts();
}

void TFrmTroco2::fillShortcuts() {
    QStringList methods;
    zv::datasetAction([&] {
        zv::Dataset& formas = DM1->TabFormas;
        formas.open(QStringLiteral("Select * from TabFormas order by formapgto"));
        for (formas.first(); !formas.eof(); formas.next()) methods << formas["FormaPGTO"].asString();
    });
    const QStringList& keys = zv::shortcutKeys();
    for (int r = 0; r < keys.size(); ++r) {
        SGComandos->setItem(r, 0, new QTableWidgetItem(keys[r]));
        SGComandos->setItem(r, 1, new QTableWidgetItem(methods.value(r)));
    }
}

bool TFrmTroco2::FormKeyDown(int key) {
    if (key == Qt::Key_F4) {
        ConfirmaNovoClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    const int row = zv::shortcutRow(key);
    if (row == 0) return false;
    addToMethod(row);
    return true;
}

void TFrmTroco2::addToMethod(int row) {
    const QTableWidgetItem* cell = SGComandos->item(row - 1, 1);
    const QString method = cell ? cell->text() : QString();
    if (method.isEmpty()) {
        zv::dialogs::warning(QStringLiteral("Comando não atrelado a forma de pagamento"));
        return;
    }
    // An amount still typed in a cell is the line's before the key adds
    // to any line, and the proposal counts it.
    switch (commitTypedAmount()) {
        case TypedCell::Refused:
            return;  // said: typed again first
        case TypedCell::Saved:
            BitBtn2Click();
            break;
        case TypedCell::None:
            break;
    }
    const Currency proposal = zv::proposedAmount(ui->Edit3->text(), zv::PaymentForm::saleTotal());
    zv::Dataset& lines = DM1->TabPagamentos;
    // Only the method's own line takes the amount.
    if (!lines.isOpen() || !lines.locate(QStringLiteral("FormaPGTO"), method)) {
        zv::dialogs::warning(QStringLiteral("A venda não tem linha de pagamento para %1.").arg(method));
        return;
    }
    // The amount asked until it reads as one (a sign, letters, a fraction of
    // a cent are refused at the box) and the line it makes is within the
    // money rules (never absurd; the prepaid card's line only from a loaded
    // card and within its credit); cancelled: nothing changes.
    const Currency before = lines["Valor"].asCurrency();
    const bool prepaid = zv::isPrepaidCode(lines["ECF"].asString());
    const std::optional<Currency> typed = zv::dialogs::amount(
        QStringLiteral("Valor"), QStringLiteral("Digite o valor para ") + method,
        QString::fromStdString(proposal.formatBR(2, false)), QStringLiteral("O valor para ") + method,
        [&](Currency amount) {
            const Currency line = before + amount;
            zv::MoneyCheck check = zv::checkAmount(line, QStringLiteral("O valor de ") + method);
            if (check && prepaid) {
                zv::Dataset& card = DM1->TabCartoesPDV;
                const bool loaded = card.isOpen() && !card.isEmpty();
                check = zv::checkPrepaidAmount(loaded, loaded ? card["Valor"].asCurrency() : Currency(), line);
            }
            return check ? QString() : check.refusal;
        });
    if (!typed) return;
    const Currency line = before + *typed;
    try {
        lines.edit();
        lines["Valor"].setCurrency(line);
        lines.post();
    } catch (const std::exception& e) {
        // The line keeps its amount; a database failure is said.
        zv::datasetAction([&] {
            if (lines.isEditing()) lines.cancel();
        });
        const auto* db = dynamic_cast<const zv::DbError*>(&e);
        zv::dialogs::error(QStringLiteral("O valor não foi lançado em %1: ").arg(method) +
                           (db ? db->message() : QString::fromUtf8(e.what())));
        return;
    }
    BitBtn2Click();
}

bool TFrmTroco2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (zv::shortcutRow(key) != 0 && FormKeyDown(key)) return true;
    }
    return TFrmTroco::eventFilter(watched, event);
}

// Receiving part of a table or tab: by product ("Receb. p/ prod.", the
// dialog TFrmParcial) and by composing its payment ("Compor pgto", the
// dialog TFrmComposicao) with an advance payment. The work is done by
// orders/partial_receipt.h and orders/composition.h; the dialogs reach the
// sale screen through its hooks.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "orders/screen_hooks.h"
#include "platform/core/currency.h"
#include "platform/db/dataset.h"

namespace Ui {
class TFrmParcial;
class TFrmComposicao;
}  // namespace Ui

namespace zv {
class DatasetTableModel;
}

namespace zv::orders {
// The service-charge rate asked ("Taxa", default 10); an answer that is no
// rate is said ("Taxa inválida, será lançado 10%") and taken as 10.
Currency askServiceRate();
}  // namespace zv::orders

// The receipt by product of the current sale (the table) into the partial
// sale `partial`. It has no close box: it ends by "[F10] Receber" (accepted:
// the partial sale is to be received) or "[ESC] Cancelar recebimento".
class TFrmParcial : public QDialog {
    Q_OBJECT
public:
    TFrmParcial(zv::orders::OrderScreenHooks hooks, qint64 table, qint64 partial, QWidget* parent = nullptr);
    ~TFrmParcial() override;
    std::unique_ptr<Ui::TFrmParcial> ui;

    void FormShow();
    void Button1Click();  // "=>" (double click on the table's items)
    void Button3Click();  // "<=" (double click on the items moved)
    void Button2Click();  // "[F10] Receber"
    void CancelamentoClick();  // "[ESC] Cancelar recebimento", Esc
    void Button4Click();  // "Incluir taxa de serviço"
    void Button5Click();  // "Excluir taxa de serviço"

    zv::Dataset VendaDados;  // the partial sale's items
    qint64 partial() const { return partial_; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // only through "[ESC] Cancelar recebimento"

private:
    // Both lists and the partial sale's totals again.
    void refresh();
    zv::orders::OrderScreenHooks hooks_;
    qint64 table_;
    qint64 partial_;
    bool closing_ = false;
    // Whose the items moved whole are: asked at the first such move of the
    // receipt, the same for the moves after it (none: the move's own).
    std::optional<QString> professional_;
};

// "Receb. p/ prod.": opens the receipt of the current table by product and,
// once it is to be received, receives the partial sale; a receipt whose
// payment was not finished gives its items back to the table.
void receiveByProduct(const zv::orders::OrderScreenHooks& hooks);

class TFrmComposicao : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Cancelled, Integral, Advance };

    TFrmComposicao(zv::orders::OrderScreenHooks hooks, qint64 tab, QWidget* parent = nullptr);
    ~TFrmComposicao() override;
    std::unique_ptr<Ui::TFrmComposicao> ui;

    void FormShow();
    void Button1Click();       // "Lançar pagamento" (Enter in the method list)
    void SalvarClick();        // "RECEBER COMANDA INTEGRAL"
    void SpeedButton1Click();  // "Recebimento parcial da comanda"
    void cancelProcess();      // Esc: "Deseja cancelar o processo?"

    Outcome outcome() const { return outcome_; }
    Currency bill() const { return conta_; }
    Currency launched() const { return soma_; }

    zv::Dataset TabPagamentos;  // the tab's payment rows

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Esc: "Deseja cancelar o processo?"
    bool eventFilter(QObject* watched, QEvent* event) override;  // Enter in the method list launches
    void reject() override;

private:
    void showSums();
    zv::orders::OrderScreenHooks hooks_;
    qint64 tab_;
    Currency conta_;
    Currency soma_;
    Outcome outcome_ = Outcome::Cancelled;
    bool closing_ = false;
};

// "Compor pgto": the composition of the current tab's payment, then its
// integral receive or the advance payment received at once.
void composePayment(const zv::orders::OrderScreenHooks& hooks);

// The screens of deliveries and pickups: the pages "Entregas" and
// "Retirada" of the sale screen (the lists, the order that becomes the
// current sale, the courier, the tick, the search, deleting and finishing
// all), the courier window "Entregador" and the neighbourhood editor. Their
// work is in orders/deliveries.h and orders/open_orders.h; the pages reach
// the sale screen through the hooks it gives them.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orders/deliveries.h"
#include "platform/screen_instance.h"

class QTimer;

namespace Ui {
class TFrameEntregas;
class TFrameRetirada;
class TFrameIfood;
class TFormEntregador;
class TFrmBairro;
}  // namespace Ui

namespace zv {
class DatasetLabels;
class DatasetTableModel;
}  // namespace zv

namespace zv::orders {

// What the order pages need of the sale screen.
struct SaleScreenHooks {
    // Runs an operation on the current sale; a database or program error is shown.
    std::function<void(const std::function<void()>&)> run;
    // The current sale's items and payments (DM1->Venda stands on it)
    // reloaded on the screen ("SQL"), and its totals recomputed ("[F9] CALCULAR").
    std::function<void()> reloadSale;
    std::function<void()> calculate;
    // The current sale reloaded and its figures shown, writing nothing.
    std::function<void()> showTotals;
    // The code of the sale that was current when the page was shown.
    std::function<QString()> storedSale;
    // Back to the code page when the station enters by codes ("Entrar em códigos").
    std::function<void()> backToEntry;
    // The code page.
    std::function<void()> showCodePage;
};

// The delivery list's rows: the tick column ("Conf."), the order's fields,
// and each row painted by its waiting time (waitColour).
class DeliveryListModel;

}  // namespace zv::orders

// The page "Entregas": the open and sent deliveries (DM1->Venda2).
class TFrameEntregas : public QWidget {
    Q_OBJECT
public:
    TFrameEntregas(zv::orders::SaleScreenHooks hooks, QWidget* parent = nullptr);
    ~TFrameEntregas() override;
    std::unique_ptr<Ui::TFrameEntregas> ui;

    void TabSheet4Show();                   // the page's list (the screen stored its sale before)
    void DBGridEntregasCellClick(int row);  // the order becomes the current sale
    void DBGridEntregasDblClick(int row);   // its tick set or emptied
    void Image43Click();                    // the search beside "Buscar:"
    void Button13Click();                   // "Desfazer filtro"
    void SpeedButton37Click();              // "Indicar entregador"
    void SpeedButton18Click();              // "Reimprimir 1ª via": the delivery ticket again
    void SpeedButton39Click();              // "Reimprimir 2ª via (Todos)"
    void SpeedButton23Click();              // "Imprimir itens (novos)"
    void SpeedButton17Click();              // "Excluir Entrega"
    void SpeedFinalizarClick();             // "Finalizar todas"

    // The row of the list that shows the order `code`; -1 when none.
    int rowOf(qint64 code) const;

private:
    // The list again as it was (the normal list or the search), on the same order.
    void relist();
    void showCustomer();
    zv::orders::SaleScreenHooks hooks_;
    zv::orders::DeliveryListModel* model_ = nullptr;
    zv::DatasetLabels* labels_ = nullptr;
    QTimer* colours_ = nullptr;
    std::optional<QString> search_;  // the search shown; none: the normal list
};

// The page "Retirada": the open pickups (DM1->Venda2).
class TFrameRetirada : public QWidget {
    Q_OBJECT
public:
    TFrameRetirada(zv::orders::SaleScreenHooks hooks, QWidget* parent = nullptr);
    ~TFrameRetirada() override;
    std::unique_ptr<Ui::TFrameRetirada> ui;

    void TabSheet9Show();
    void DBGrid5CellClick(int row);
    void SpeedButton40Click();  // "Reimprimir 2ª via (Todos)"
    void SpeedButton21Click();  // "Imprimir itens (novos)"
    void SpeedButton19Click();  // "Excluir Retirada"
    void SpeedButton26Click();  // "Finalizar todas"
    int rowOf(qint64 code) const;

private:
    zv::orders::SaleScreenHooks hooks_;
    zv::DatasetTableModel* model_ = nullptr;
};

// The page "IFOOD": the iFood orders not yet finished (DM1->Venda2), written
// into the shop's database by the marketplace's program.
class TFrameIfood : public QWidget {
    Q_OBJECT
public:
    TFrameIfood(zv::orders::SaleScreenHooks hooks, QWidget* parent = nullptr);
    ~TFrameIfood() override;
    std::unique_ptr<Ui::TFrameIfood> ui;

    void TabSheet12Show();           // the page's list
    void DBGrid5CellClick(int row);  // the order becomes the current sale
    void SpeedButton51Click();       // "Imprimir Pedido": its production tickets
    void SpeedButton35Click();       // "Reimprimir 1ª via": its delivery ticket again
    void SpeedButton48Click();       // "Excluir IFood"
    void SpeedButton50Click();       // "Finalizar todas": paid through iFood
    int rowOf(qint64 code) const;

private:
    zv::orders::SaleScreenHooks hooks_;
    zv::DatasetTableModel* model_ = nullptr;
};

// "Entregador": the couriers, edited in place, and the one who takes the
// order `sale`. Made anew for each use, modal.
class TFormEntregador : public QDialog {
    Q_OBJECT
public:
    explicit TFormEntregador(qint64 sale, QWidget* parent = nullptr);
    ~TFormEntregador() override;
    std::unique_ptr<Ui::TFormEntregador> ui;

    void FormShow();      // every courier, by name
    void Edit1KeyUp();    // the couriers whose name contains the text typed
    void Button1Click();  // "OK": the order goes out with the current courier
    // True when OK sent the order.
    bool sent() const { return sent_; }

private:
    qint64 sale_;
    bool sent_ = false;
    zv::DatasetTableModel* model_ = nullptr;
};

// The neighbourhoods and their delivery fees, edited in place; Esc closes.
// Each showing reads the neighbourhoods again.
class TFrmBairro : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBairro(QWidget* parent = nullptr);
    ~TFrmBairro() override;
    std::unique_ptr<Ui::TFrmBairro> ui;

    // The neighbourhood under the cursor when the editor closed.
    const QString& chosen() const { return chosen_; }
    void done(int result) override;  // FormClose

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;  // FormKeyUp: Esc closes

private:
    zv::DatasetTableModel* model_ = nullptr;
    QString chosen_;
};

// The instance made at start-up; null before (the quick registration then
// makes one).
extern zv::ScreenInstance<TFrmBairro> FrmBairro;

// The screens of tables, tabs and tokens: the page "Mesas / Comandas" and
// the page "Fichas" of the sale screen, the transfer dialog and the merge
// dialog. Their handlers ask the questions and show the messages; the work
// is done by orders/tables.h, orders/table_close.h, orders/tokens.h and
// orders/open_orders.h. They reach the sale screen through its hooks
// (orders/screen_hooks.h).
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "orders/screen_hooks.h"
#include "orders/tables.h"
#include "orders/tokens.h"
#include "platform/db/dataset.h"

namespace Ui {
class TFrameMesas;
class TFrameFichas;
class TFrmtransfere;
class TFrmUnirComandas;
}  // namespace Ui

namespace zv::orders {

// Tiles of a list of sales: one line per field, the first non-empty ones.
class SaleTilesModel : public QAbstractListModel {
public:
    SaleTilesModel(QStringList fields, QObject* parent = nullptr);
    ~SaleTilesModel() override;
    void setDataset(Dataset* dataset);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList fields_;
    Dataset* dataset_ = nullptr;
    int listener_ = -1;
};

}  // namespace zv::orders

// The page "Mesas / Comandas": the open tables as tiles (DM1->Venda2) and
// the buttons that act on them.
class TFrameMesas : public QWidget {
    Q_OBJECT
public:
    TFrameMesas(zv::orders::OrderScreenHooks hooks, QWidget* parent = nullptr);
    ~TFrameMesas() override;
    std::unique_ptr<Ui::TFrameMesas> ui;

    void MESAClick();                        // "[CTRL+M] Registrar na MESA", Ctrl+M
    void load(zv::orders::TableList which);  // the list, keeping the selected tile when it is still there
    void DBCtrlGrid7Click(int row);          // a tile: its sale becomes the current sale
    void SpeedAtualizaMesasClick();
    void Image39Click();
    void Button10Click();
    void SpeedButton22Click();     // "Abrir mesa vazia"
    void SpeedButton42Click();     // "Indicar mesa já impressa"
    void SpeedtransferClick();     // F6 on the page
    void SpeedButton20Click();     // "Unir mesas"
    void SpeedButton44Click();     // "Agrupar mesas nº igual"
    void SpeedDeletarMesaClick();  // "Excluir Mesa"
    void SpeedButton38Click();     // "Reimprimir 2ª via (Todos)": the chosen table's items print again
    void FecharMesaClick();        // "[F3] Fechar mesa / comanda": the bill, with the service charge
    void SpeedButton43Click();     // "Reabrir Mesa"

    // Makes the sale `code` the sale screen's current sale and totals it.
    void makeCurrent(qint64 code);
    // The tile of the sale `code` chosen in the list (0 or not listed: none).
    void selectTile(qint64 code);
    // The sale of the tile chosen in the list; 0: none.
    qint64 chosenTile() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    zv::orders::OrderScreenHooks hooks_;
    zv::orders::SaleTilesModel* tiles_;
};

// The page "Fichas": the tokens, their search and their redemption.
class TFrameFichas : public QWidget {
    Q_OBJECT
public:
    explicit TFrameFichas(QWidget* parent = nullptr);
    ~TFrameFichas() override;
    std::unique_ptr<Ui::TFrameFichas> ui;

    void TabFichasShow();
    void RadioButton8Click();
    void RadioButton9Click();
    void Image42Click();
    void Button11Click();
    void Button12Click();
    zv::Dataset VendaDadosFicha;

private:
    void reload();
};

class TFrmtransfere : public QDialog {
    Q_OBJECT
public:
    explicit TFrmtransfere(QWidget* parent = nullptr);
    ~TFrmtransfere() override;
    std::unique_ptr<Ui::TFrmtransfere> ui;

    void FormActivate();
    void Button1Click();  // "==> TRANSFERIR"

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Esc closes; Enter in SP1 goes to the button

private:
    zv::orders::SaleTilesModel* tiles_;
};

class TFrmUnirComandas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUnirComandas(zv::orders::OrderScreenHooks hooks, QWidget* parent = nullptr);
    ~TFrmUnirComandas() override;
    std::unique_ptr<Ui::TFrmUnirComandas> ui;

    void FormShow();
    void SpeedButton1Click();  // "Buscar"
    void SpeedUnirClick();     // "Importar"
    zv::Dataset VendaMesas;

private:
    zv::orders::OrderScreenHooks hooks_;
    zv::orders::SaleTilesModel* tiles_;
};

// Token operations of the code page: "Registrar como ficha" and "Imprimir em fichas".
void registerAsTokens(const zv::orders::OrderScreenHooks& hooks);
void printAsTokens(const zv::orders::OrderScreenHooks& hooks);

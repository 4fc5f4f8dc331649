// The screens of the sale's customer: the customer dialog "Busca de
// clientes" (search as the operator types, the customer copied into the
// current sale with the credit check, the gift warning and the delivery fee,
// the salesperson), the quick registration of a customer, the window of
// overdue receivables and the customer's sales history. Their work is in
// orders/customers.h; the sale screen opens the dialog on its current sale
// (DM1->Venda, in edit) and posts the sale afterwards.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

#include "orders/customers.h"
#include "platform/net/cep_lookup.h"
#include "platform/screen_instance.h"

namespace Ui {
class TFrmBuscaClienteVendas;
class TFrmCadCli;
class TFiltrarVendas;
class TFrmPendentes;
}  // namespace Ui

namespace zv {
class DatasetTableModel;
class DatasetLabels;
}  // namespace zv

namespace zv::orders {

// What the customer dialog reads of the sale screen each time it is shown.
struct CustomerContext {
    bool delivery = false;  // CH1: the sale is being registered as a delivery
    bool askFee = false;    // CHTaxa "Perguntar a taxa"
    QString user;           // the logged-in user (Label7)
    QString seller;         // the user's salesperson (LbVendedor)
};

// The postal-code lookup of the quick registration: the public service, or
// the one whose base address is the station file "CEP.txt", trusting the
// authority of the station file "CEP.pem" when there is one.
TZvCEP cepService();

}  // namespace zv::orders

class TFrmCadCli;
class TFiltrarVendas;

// "Busca de clientes": modal on the sale screen's current sale.
class TFrmBuscaClienteVendas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaClienteVendas(QWidget* parent = nullptr);
    ~TFrmBuscaClienteVendas() override;
    std::unique_ptr<Ui::TFrmBuscaClienteVendas> ui;

    // The sale screen's values, read at every showing; unset: a counter sale
    // with nobody's names.
    std::function<zv::orders::CustomerContext()> context;

    void FormShow();            // the walk-in customer alone, the neighbourhoods
    void FormActivate();        // the search box emptied
    void Edit1KeyUp();          // the list read again for the text typed
    void SpeedButton10Click();  // "Ok"
    void SpeedButton2Click();   // "Cancelar"
    void SpeedButton1Click();   // "Alterar"
    void SpeedButton3Click();   // "Cadastrar Novo"
    void Button1Click();        // "Exibir histórico do cliente"
    void EDTBuscaVendedorKeyDown(int key);

    // A sale whose customer was chosen before (F11) keeps it: its delivery
    // fee is added as OK would add it, without the dialog. False when the
    // sale has no registered customer yet (the dialog is then wanted).
    bool keepSaleCustomer();

    // The quick registration or the history window while open; null otherwise.
    TFrmCadCli* cadastro() const { return cadastro_; }
    TFiltrarVendas* historico() const { return historico_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The chosen customer written into the sale (and the fee item), in one
    // transaction; false when a database error was shown.
    bool applyToSale(zv::orders::CustomerSet set, const QString& seller, std::optional<Currency> fee);
    // The delivery fee to add for the customer's neighbourhood, asked when
    // needed; false when the typed fee was refused.
    bool deliveryFee(std::optional<Currency>& fee);
    void openRegistration(bool insert);
    void showSeller();
    // Says when the list holds only the first of the customers found.
    void showListCut();
    void sellerChosen(int index);
    void commissionTyped();

    zv::orders::CustomerContext ctx_;
    zv::DatasetTableModel* model_ = nullptr;
    zv::DatasetLabels* labels_ = nullptr;
    QPointer<TFrmCadCli> cadastro_;
    QPointer<TFiltrarVendas> historico_;
    bool showingSeller_ = false;
};

// Quick registration of a customer ("Cadastro de cliente"): a new one, or
// the current one of the dialog's list. Not modal; released when closed
// (the customer dialog makes it again the next time).
class TFrmCadCli : public QDialog {
    Q_OBJECT
public:
    // `id` 0: a new customer. `offered`: the search text, for the paste buttons.
    explicit TFrmCadCli(qint64 id = 0, const QString& offered = {}, QWidget* parent = nullptr);
    ~TFrmCadCli() override;
    std::unique_ptr<Ui::TFrmCadCli> ui;

    // Starts over on the customer `id` (0: a new one) with `offered` to paste.
    void begin(qint64 id, const QString& offered);

    // After OK wrote the customer: its ID.
    std::function<void(qint64)> saved;

    void FormActivate();       // the neighbourhood list refilled
    void SpeedButton1Click();  // "OK Alterar/Cadastrar"
    void SpeedButton5Click();  // "Buscar": the address of the CEP typed
    void SpeedButton2Click();  // paste into the telephone
    void SpeedButton3Click();  // paste into the mobile
    void SpeedButton4Click();  // paste into the name
    void Button1Click();       // ". . .": the neighbourhood editor
    bool FormCloseQuery();     // true when the window may close

    zv::orders::CustomerInput input() const;
    void showInput(const zv::orders::CustomerInput& in);
    qint64 id() const { return id_; }

    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 id_ = 0;
    QString offered_;
    zv::orders::CustomerInput shown_;
    bool closing_ = false;
};

// "Relatorio de vendas detalhado": the items of a customer's sales.
class TFiltrarVendas : public QDialog {
    Q_OBJECT
public:
    explicit TFiltrarVendas(QWidget* parent = nullptr);
    ~TFiltrarVendas() override;
    std::unique_ptr<Ui::TFiltrarVendas> ui;

    // The names offered in the customer box (the dialog's list).
    void FormActivate(const QStringList& names);
    void Button1Click();  // "Listar"
    int lineCount() const;

private:
    class Model;
    Model* model_ = nullptr;
};

// "Contas a Receber pendentes": the overdue receivables of DM1->Receber.
// Each showing lists the rows DM1->Receber holds then.
class TFrmPendentes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPendentes(QWidget* parent = nullptr);
    ~TFrmPendentes() override;
    std::unique_ptr<Ui::TFrmPendentes> ui;

protected:
    void showEvent(QShowEvent* event) override;

private:
    zv::DatasetTableModel* model_ = nullptr;
};

// The instances made at start-up (null before, and after the quick
// registration was released); the customer dialog makes a missing one.
extern zv::ScreenInstance<TFrmCadCli> FrmCadCli;
extern zv::ScreenInstance<TFiltrarVendas> FiltrarVendas;
extern zv::ScreenInstance<TFrmPendentes> FrmPendentes;

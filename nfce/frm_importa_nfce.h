// The NFC-e issuing screen "GERAR NFC-E (MOD. 65)" ("Gerar NFCE"): the day's
// sales, the items and fiscal fields of the one picked, and the steps of its
// NFC-e ("Gerar NFe", "Validar XML", "Assinar XML", "Enviar Nota para a
// Receita", "Visualizar/Imprimir - NFE"), over the issuing of nfce_issuing.h.
// A sale left in offline contingency is sent from here once the authority
// answers again.
#pragma once

#include <QDialog>
#include <memory>

#include "nfce/nfce_issuing.h"
#include "platform/db/dataset.h"

namespace Ui {
class TFrmImportaNFCE;
}

namespace zv {
class DatasetTableModel;
}

class TFrmImportaNFCE : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImportaNFCE(QWidget* parent = nullptr);
    ~TFrmImportaNFCE() override;

    std::unique_ptr<Ui::TFrmImportaNFCE> ui;

    // The day's sales again (the list), newest first.
    void carregarVendas();
    // The sale of the list's current row, selected.
    void DBGrid1CellClick();
    void btnGerarNFEClick();
    void btnValidarXMLClick();
    void BtnAssinarClick();
    void btnCriarEnviarClick();
    void btnImprimirClick();

    // The issuing's state (selected note, step buttons, options).
    zv::EstadoEmissao& estado() { return emissao_->estado; }
    // The list of sales.
    zv::Dataset& vendas() { return vendas_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mostrarEstado();
    void lerOpcoes();
    void executar(const std::function<void()>& passo);

    std::unique_ptr<zv::NFCeEmissao> emissao_;
    zv::Dataset vendas_;
    zv::DatasetTableModel* modeloVendas_ = nullptr;
    zv::DatasetTableModel* modeloItens_ = nullptr;
};

// The instance created at start-up; null before.
extern TFrmImportaNFCE* FrmImportaNFCE;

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

    // The period's sales again by the filter chosen ("Desfazer filtro").
    void carregarVendas();
    // "Executar": the filter with the number condition; "Desfazer filtro":
    // by status alone; "Busca por Núm. NFE"; "Busca por Cliente".
    void Label41Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    // "Cancelar Nota": the cancellation by event of the selected sale's
    // NFC-e, then (when asked and allowed) the reversal of the sale.
    void Button2Click();
    // "Consultar", "Adicionar protocolo NFCE", "Enviar NFe Email",
    // "Chave de acesso" (the tax viewer), "NFE - Utilitário" (the console).
    void btnConsultarClick();
    void ButProtClick();
    void btnEnviarEmailClick();
    void Button8Click();
    void SpeedButton1Click();
    // The sale of the list's current row, selected.
    void DBGrid1CellClick();
    void btnGerarNFEClick();
    void btnValidarXMLClick();
    void BtnAssinarClick();
    void btnCriarEnviarClick();
    void btnImprimirClick();
    // The CFOP typed: its nature of operation and destination, stored.
    void CB1Change();
    // The other fiscal fields changed: "Salvar" stores them on the sale.
    void DBComboBox1Change();
    void SalvarClick();

    // The issuing's state (selected note, step buttons, options).
    zv::EstadoEmissao& estado() { return emissao_->estado; }
    // The list of sales.
    zv::Dataset& vendas() { return vendas_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mostrarEstado();
    void lerOpcoes();
    zv::CamposFiscais camposFiscais() const;
    void executar(const std::function<void()>& passo);
    // The filter's status text ("" for "Abertas").
    QString statusDoFiltro() const;
    void listar(const QString& sql, const zv::Params& params);
    bool temNota(const QString& acao);

    std::unique_ptr<zv::NFCeEmissao> emissao_;
    zv::Dataset vendas_;
    zv::DatasetTableModel* modeloVendas_ = nullptr;
    zv::DatasetTableModel* modeloItens_ = nullptr;
};

// The instance created at start-up; null before.
extern TFrmImportaNFCE* FrmImportaNFCE;

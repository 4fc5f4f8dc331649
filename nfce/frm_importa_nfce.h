// The NFC-e issuing screen "GERAR NFC-E (MOD. 65)" ("Gerar NFCE"): the day's
// sales, the items and fiscal fields of the one picked (edited on its
// "Impostos" page), the steps of its NFC-e ("Gerar NFe", "Validar XML",
// "Assinar XML", "Enviar Nota para a Receita", "Visualizar/Imprimir - NFE"),
// over the issuing of nfce_issuing.h, and the tools on its note (cancel,
// consult, protocol, e-mail, TXT).
// A sale left in offline contingency is sent from here once the authority
// answers again.
#pragma once

#include <QDialog>
#include <memory>

#include "nfce/nfce_issuing.h"
#include "platform/db/dataset.h"
#include "platform/screen_instance.h"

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
    // "Chave de acesso" (the tax viewer), "Gerar TXT", "NFE - Utilitário"
    // (the console), "Clientes" and "Produtos" (each by its right).
    void btnConsultarClick();
    void ButProtClick();
    void btnEnviarEmailClick();
    void Button8Click();
    void Button9Click();
    void SpeedButton1Click();
    void ButtClienteClick();
    void ButProdutosClick();
    // The sale's note in the user's own mail program, or by SMTP.
    // "Impostos": a CFOP chosen (its description and destination follow,
    // and the sale is saved); another field changed enables "Salvar";
    // "Salvar" writes the fields.
    void CB1Change();
    void DBComboBox1Change();
    void SalvarClick();
    // "Ajuste" (the list's pop-up menu): the "Faturada" sales with a number,
    // from the current row to the end, become "NFCE ENVIADA".
    void A1Click();
    // The sale of the list's current row, selected (by a click, or by the
    // keyboard moving through the list).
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
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void mostrarEstado();
    void lerOpcoes();
    void executar(const std::function<void()>& passo);
    // The filter's status text ("" for "Abertas").
    QString statusDoFiltro() const;
    void listar(const QString& sql, const zv::Params& params);
    bool temNota(const QString& acao);
    // The logged-in user's right `coluna` of Cad_usu is "Sim".
    bool temDireito(const char* coluna);
    void desabilitarPassos();
    // The fiscal editors from the selected sale; the CFOP codes offered.
    void mostrarCamposFiscais();
    void carregarCfops();
    // The fields typed and not saved: saved ("Salvar"), or, before another
    // sale is chosen or the screen closes, kept or dropped as the operator
    // answers (false: Cancel, nothing changes).
    bool camposPendentes() const;
    void salvarCampos();
    bool resolverCamposPendentes(const QString& acao);
    // The sale's money was received (its note may be issued); else the
    // refusal is shown.
    bool recebida(qint64 venda);
    // The sale `venda` as the list's selected row, when the list shows it.
    void selecionarNaLista(qint64 venda);
    bool carregandoCampos_ = false;
    qint64 vendaDosCampos_ = 0;  // the sale the fiscal editors show

    std::unique_ptr<zv::NFCeEmissao> emissao_;
    zv::Dataset vendas_;
    zv::DatasetTableModel* modeloVendas_ = nullptr;
    zv::DatasetTableModel* modeloItens_ = nullptr;
};

// The instance created at start-up; null before.
extern zv::ScreenInstance<TFrmImportaNFCE> FrmImportaNFCE;

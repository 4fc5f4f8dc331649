// The PIX form "PIX": the payment flow of one charge (page "Fluxo de
// Pagamento"), the provider test console (page "Testes") and the PIX
// settings (page "Configuracao"). The payment form opens a new one for every
// PIX charge; "Config. PIX" opens one for the settings.
//
// The flow: "Indicar Valor" takes the payment form's PIX amount, "Gerar
// cobrança" creates the charge through the bound provider (or takes up the
// sale's charge still pending), records it with the sale, shows its QR code
// and copy-and-paste text, and the payment poll consults it every 5 s. Once
// the provider reports it paid, the finishing timer prints the receipt,
// closes the PIX windows and calls the payment form's finish. "Cancelar
// Cobrança" and "Estornar Pagamento" cancel a waiting charge and refund a
// paid one (with a refund poll of its own).
//
// Closing the form stops its timers; the charge stays recorded with the
// sale and is consulted first on the next attempt.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "pix/screens/pix_counter.h"
#include "pix/screens/pix_flow.h"
#include "pix/screens/pix_providers.h"

namespace Ui {
class TFrmPix;
}
class QLineEdit;
class QPlainTextEdit;
class TFrmPIXGerado;

class TFrmPix : public QWidget {
    Q_OBJECT
public:
    // The intervals of the three timers and the pause after a cancel or a
    // refund request (tests shorten them).
    struct Timing {
        int pollMs = 5000;
        int refundPollMs = 5000;
        int finishMs = 1000;
        int settleMs = 1000;
    };
    static Timing& timing();

    explicit TFrmPix(zv::pix::PixSale sale = {}, QWidget* parent = nullptr);
    ~TFrmPix() override;

    std::unique_ptr<Ui::TFrmPix> ui;
    zv::pix::TFluxoPagtoDados FluxoDados;
    // ZvPixCD1 and its ten providers.
    zv::pix::PixProviders pix;
    QTimer tmConsultarPagto;
    QTimer tmConsultarDevolucao;
    QTimer Timer2;
    QString NomeArquivoConfiguracao;

    // ---- Payment flow
    void BitBtn4Click();       // "Indicar Valor"
    void btFluxoPagarClick();  // "Gerar cobrança"
    void btFluxoCancelarCobrancaClick();
    void btFluxoEstornarPagtoClick();
    void btFluxoNovaVendaClick();
    void btFluxoItemIncluirClick();
    void btFluxoItemExcluirClick();
    void btFluxoCopiaEColaClick();
    void tmConsultarPagtoTimer();
    void tmConsultarDevolucaoTimer();
    void Timer2Timer();

    // ---- Settings
    void LerAjustesPix();
    void GravarAjustesPix();
    void AplicarAjustesPix();
    // False, after its warning with the settings page shown, when a flagged
    // setting stops the operation (which then ends without a further word).
    bool ExigirConfiguracaoPix();
    void AtualizarIndicadoresPix();
    void btSalvarParametrosClick();
    void btLerParametrosClick();
    // The CEP's city and state from the station's CEP lookup ("Erro ao
    // executar Consulta do CEP" when it fails).
    void sbConsultaCEPClick();

    void AdicionarLog(const QString& line);
    // An error of an operation of the form: logged in "Log das Operações",
    // and shown when the settings page is the active one or `show`.
    void TratarExcecaoAplicacao(const std::exception& e, bool show = false);

    // ---- Test console ("Testes") and certificate tools
    void btConsultarPixClick();
    void btConsultarPixRecebidosClick();
    void btSolicitarDevolucaoPixClick();
    void btConsultarDevolucaoPixClick();
    void btCriarCobrancaImediataClick();
    void btConsultarCobrancaImediataClick();
    void btConsultarCobrancasClick();
    void btCancelarCobrancaClick();
    void btCobVCriarClick();
    void btCobVConsultarClick();
    void btCobVConsultarListaClick();
    void btCobVCancelarClick();
    void btSimularPagBBClick();
    void btSimularPagPagSeguroClick();
    void btQREGerarClick();
    void btQREAnalisarClick();
    void btQRDGerarClick();
    void btQRDAnalisarClick();
    void btItauGerarChavePrivadaClick();
    void btItauSolicitarCertificadoClick();
    void btItauRenovarCertificadoClick();
    void btSantanderExtrairCertificadoPEMClick();
    void btSicoobExtrairClick();
    void btSicrediGerarChavePrivadaClick();
    void btSicrediGerarCSRClick();
    // Banco do Brasil's answers: the payer's text put into each payment of
    // a "/pix" consultation (also in the payment flow).
    void ZvPSPBancoDoBrasil1QuandoReceberRespostaHttp(const std::string& url, const std::string& method,
                                                      int code, std::string& body);

    // The QR window of the current charge (nullptr when none is open).
    TFrmPIXGerado* qrWindow() const;
    const zv::pix::PixSale& sale() const { return sale_; }
    // The settings as the page's controls hold them.
    zv::pix::PixSettings settingsFromControls() const;

    // The status panel and the flow's buttons for a charge and refund
    // status (an error shown stays).
    void MostrarStatusFluxo(zv::TZvPIXStatusCobranca cobranca, zv::TZvPIXStatusDevolucao devolucao);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- Flow steps
    void ReiniciarFluxo();
    void ConsultarCobrancaFluxo(bool fromPoll = false);
    void ConsultarDevolucaoFluxo();
    // What a refund names the paid payment by (the endToEndId, or Shipay's order).
    std::string chavePagamento() const;
    void EstornarPagamentoFluxo();
    void AtualizarBotoesFluxo();
    void HabilitarInclusaoItem();
    void CalcularTotalFluxo();
    void LimparDadosItem();
    void IniciarGradeItens();
    void RemoverLinhaGrade(int row);
    void AdicionarItemGrade(const QString& ean, const QString& descricao, Currency valor);
    // The charge of the flow as the QR code and the copy-and-paste text.
    void MostrarQRCode();
    void AbrirJanelaQRCode();
    // The sale's charge still pending: taken up instead of a new one. True
    // when it was (the flow then stands on it).
    bool RetomarCobrancaPendente();
    void RegistrarConsulta();
    void waitSettle();

    // ---- Test console steps
    void bindTestConsole();
    // The settings check, the memo emptied; false when the test stops.
    bool prepararTeste(QPlainTextEdit* memo);
    // A payment simulation: the flow's poll waits, an error goes to the memo.
    void simular(QPlainTextEdit* memo, const std::function<QStringList()>& call);
    void mostrarGerarChaveItau();
    void mostrarChaveCSRSicredi();
    // False, after its warning, while the Itaú private key is not usable.
    bool exigirChaveItau();

    // ---- Settings steps
    void controlsFromSettings(const zv::pix::PixSettings& s);
    void atualizarPaineisBB();
    void conferirArquivosProvedor(int provider);
    void pageChanged(int index);
    void bindControls();
    void fillLists();

    // Runs a handler: an error goes to the exception handler (shown to the
    // operator when `show`).
    void guarded(const std::function<void()>& f, bool show = true);
    void message(const QString& text);

    zv::pix::PixSale sale_;
    QPointer<TFrmPIXGerado> qrWindow_;
    bool changingPage_ = false;
    bool consultando_ = false;
    int falhasSeguidas_ = 0;
};

// The newest PIX form (nullptr when none is left).
extern QPointer<TFrmPix> FrmPix;

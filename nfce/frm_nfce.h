// The NFC-e console screen "QUELTA - INTEGRAÇÃO ---> Nota Fiscal do
// consumidor Eletrônica (65)" ("Config. NFCE"): the station's fiscal
// settings in their pages (certificate, general, web service, issuer,
// files, e-mail, DANFE), the offline-contingency switch, the service status,
// the DANFCe print of a note and the console's send, over the station's
// console (NFCeConsole).
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFormNFCE;
}

namespace zv {
class NFCeConsole;
struct NFCeSettings;
}  // namespace zv

class TFormNFCE : public QDialog {
    Q_OBJECT
public:
    explicit TFormNFCE(QWidget* parent = nullptr);
    ~TFormNFCE() override;

    std::unique_ptr<Ui::TFormNFCE> ui;

    // The console's settings into the controls, and back.
    void mostrarConfiguracoes();
    void lerControles(zv::NFCeSettings& s) const;

    // "Salvar Configurações": the controls written to the settings file,
    // read back and applied; the controls show what the component took.
    void btnSalvarConfigClick();
    // "ENTRAR EM CONTINGÊNCIA OFFLINE".
    void ChOffClick();
    // "Status do Serviço".
    void btnStatusServClick();
    // "Imprimir DANFE NFCE (65)": the note chosen.
    void btnImprimirClick();
    // "Criar e Enviar": the note chosen, sent.
    void btnCriarEnviarClick();
    // "Ampliar": one more in "Início da NFE:" (nothing stored); "OK": that
    // number recorded as skipped, so the next NFC-e takes the one after it.
    void BtAmpliarClick();
    void Button2Click();
    // "Inutilizar Numeração": the numbers kept for voiding (or a range the
    // operator types) voided at the authority, the voiding receipt printed.
    void btnInutilizarClick();
    // "Enviar notas em contingência": the sales issued offline whose notes
    // this station holds, sent now; the others are named, left to their
    // stations.
    void btnEnviarContingenciaClick();
    // "Verificar impostos": the note stored for the current sale in the
    // document tree (reached from the issuing screen's "Chave de acesso").
    void ButImpostosClick();
    // The notes of the component in the tree of page "NFe".
    void MostrarNFeEmArvore();
    // The library boxes show what the component accepted.
    void AtualizaSSLLibsCombo();
    // Pickers of the certificate file, the logo and the logs folder.
    void sbtnCaminhoCertClick();
    void sbtnLogoMarcaClick();
    void sbtnPathSalvarClick();

    // Tests choose the file the pickers return; empty: the file dialogs.
    std::function<QString(const QString& title)> escolherArquivo;

protected:
    void showEvent(QShowEvent* event) override;

private:
    zv::NFCeConsole& console() const;
    // An operation that talks to the authority or spends NFC-e numbers: the
    // operator's own NFE right, or the password of an administrator who has
    // it.
    bool permitido();
    QString escolher(const QString& titulo, const QString& filtro, const QString& pasta,
                     bool pastaSomente = false);
    // A note's XML, from the folder of the saved files.
    QString escolherNota();
    void mostrarRespostas();
};

// The instance created at start-up; null before.
extern TFormNFCE* FormNFCE;

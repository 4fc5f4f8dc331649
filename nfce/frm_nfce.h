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
    QString escolher(const QString& titulo, const QString& filtro, const QString& pasta,
                     bool pastaSomente = false);
    void mostrarRespostas();
};

// The instance created at start-up; null before.
extern TFormNFCE* FormNFCE;

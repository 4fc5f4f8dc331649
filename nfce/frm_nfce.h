// The NFC-e console screen "QUELTA - INTEGRAÇÃO ---> Nota Fiscal do
// consumidor Eletrônica (65)" ("Config. NFCE"): the station's fiscal
// settings in their pages (certificate, general, web service, issuer,
// files, e-mail, DANFE), the offline-contingency switch, the service status,
// the DANFCe print of a note, the console's send, consult and TXT export,
// the answers shown as text, as an XML document and as a tree, over the
// station's console (NFCeConsole).
#pragma once

#include <QDialog>
#include <memory>

#include "platform/screen_instance.h"

namespace Ui {
class TFormNFCE;
}

namespace zv {
class NFCeConsole;
struct NFCeSettings;
struct ResultadoEnvio;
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
    // The settings of the screen written to the console's file (a failure
    // is told); true when written.
    bool salvarConfiguracoes();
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
    // "Consultar carregando XML": the authority's situation of the note in
    // `arquivo` (the file dialog's when empty); the protocol shown, the note
    // with it written back; the answer in the answer views and tree.
    zv::ResultadoEnvio btnConsultarClick(const QString& arquivo = {});
    // "Adicionar protocolo NFCE": the consult, then "Arquivo gravado em: "
    // shown and logged.
    void ButProtClick(const QString& arquivo);
    // "Gerar TXT": the notes loaded (and the note `arquivo`, when given)
    // written in the TXT layout to a file chosen in the save dialog.
    void btnGerarTXTClick(const QString& arquivo = {});
    // An XML answer on the page "XML Resposta" (through "temp.xml" in the
    // station folder), and as a tree on "RetornoConsulta NFe 2.01".
    void MostrarRetornoNoNavegador(const QString& texto);
    void MostrarRetornoEmArvore(const QString& texto);
    // "Subject Name": the parameters posted when they are being edited.
    void Button3Click();
    // "SHA256+RSA" ("Mens. Erro"): the last line of the log in a box.
    void Button5Click();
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

    // Tests choose the file the pickers return (the save dialog's too);
    // empty: the file dialogs.
    std::function<QString(const QString& title)> escolherArquivo;

protected:
    void showEvent(QShowEvent* event) override;

private:
    zv::NFCeConsole& console() const;
    // An operation that talks to the authority or spends NFC-e numbers: the
    // operator's own NFE right, or the password of an administrator who has
    // it.
    bool permitido();
    enum class Dialogo { Abrir, Salvar, Pasta };
    QString escolher(const QString& titulo, const QString& filtro, const QString& pasta,
                     Dialogo dialogo = Dialogo::Abrir);
    // A note's XML, from the folder of the saved files.
    QString escolherNota();
    void mostrarRespostas();
};

// The instance created at start-up; null before.
extern zv::ScreenInstance<TFormNFCE> FormNFCE;

// The NFC-e console's working part (the screen TFormNFCE shows it): the NF-e
// component with the station's fiscal settings, the DANFCe renderers, and
// the console operations the issuing relies on: save and reload the
// settings, the offline-contingency switch, the send of a note's file with
// the authority's answer sorted out, the consult of a note, the service
// status and the DANFCe print in the configured format.
//
//   NFCeConsole& c = nfceConsole();        // the station's console
//   ResultadoEnvio r = c.enviarArquivo(c.settings ... path of a note);
//   if (r.desfecho == DesfechoEnvio::Autorizada) c.imprimirArquivo(r.arquivo);
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "nfce/nfce_settings.h"

namespace zv {

class TZvNFe;
class NotaFiscal;
class TNFeConsulta;
class TZvNFeDANFCeFortes;
class TZvNFeDANFeESCPOS;
class TZvNFeDANFeRL;
class TZvPosPrinter;
class TZvDFeDANFeReport;
class TZvMailSmtp;

// What became of a note sent to the authority.
enum class DesfechoEnvio {
    Autorizada,   // authorised (100, 150): the note carries its protocol
    Denegada,     // use denied (110, 301, 302, 303): the number is spent
    Rejeitada,    // refused by the authority
    FalhaLocal,   // it never left the station (the note could not be read,
                  // signed or checked against the schema): nothing was sent
    SemResposta,  // no answer (down, time-out, service paused) and the consult
                  // did not find it: the note may go in offline contingency
};

struct ResultadoEnvio {
    DesfechoEnvio desfecho = DesfechoEnvio::SemResposta;
    int cStat = 0;
    QString motivo;     // the authority's reason, or the failure
    QString chave;      // the key of the note that holds the answer
    QString protocolo;  // authorisation (or denial) protocol
    QString arquivo;    // the note's file, holding the processed XML when answered
    QString xml;        // that file's text
    // No answer, and no consult said the authority does not hold the note:
    // it went out and may have been authorised under its key.
    bool talvezNaSefaz = false;
    // Authorised under another key than the note sent: the authority held
    // an earlier note of the same number (a duplicate with a different key,
    // 539), which is the one answered for.
    bool outraChave = false;
    // Refused with 539 for a note of another sale: the key the authority
    // holds under the number.
    QString chaveDoNumero;
    // "cStat - motivo", or the failure alone.
    QString textoMotivo() const;
};

// What the authority answered to a cancellation event.
struct ResultadoEvento {
    int cStat = 0;
    QString motivo;
    QString protocolo;
    QString arquivo;  // the processed event (procEventoNFe) beside the note
    QString xml;
    // The authority's record was read by a consult of the note (the answer
    // to the event itself was lost or was a duplicate-event refusal).
    bool consultado = false;
    // The event is registered but its file could not be written (why).
    QString erroArquivo;
    // 135, 155: the event is registered and the note cancelled.
    bool registrado() const { return cStat == 135 || cStat == 155; }
};

// What the authority answered to a number-range voiding.
struct ResultadoInutilizacao {
    int cStat = 0;
    QString motivo;
    QString protocolo;
    QString arquivo;  // the processed voiding (ProcInutNFe)
    bool inutilizada() const { return cStat == 102; }
};

class NFCeConsole {
public:
    // The component as the console sets it up, with the settings file of
    // the station read and applied ("Erro na leitura da configuração" when
    // it cannot be).
    explicit NFCeConsole(QString arquivoConfig = nfceSettingsFile());
    ~NFCeConsole();
    NFCeConsole(const NFCeConsole&) = delete;
    NFCeConsole& operator=(const NFCeConsole&) = delete;

    TZvNFe& nfe() { return *nfe_; }
    NFCeSettings& settings() { return settings_; }
    const QString& arquivoConfig() const { return arquivo_; }

    // What keeps this station from signing and sending a note, found
    // before a number is taken: a settings value that could not be read,
    // the certificate not named, unreadable, refused or out of date, the
    // CSC missing, the schemas or the authorities' file not there, the
    // shop's state, city code and authority in disagreement. Empty
    // when nothing does. The message names the value to mend in the
    // console ("Certificado digital não informado (Config. NFCE)").
    QString impedimentoLocal();

    // "Salvar Configurações": write the file, read it back and apply it.
    // A value the component cannot take throws NFCeSettingsError.
    void salvarConfig();
    // Reads the file again (the console's creation).
    void recarregar();
    // The offline-contingency switch and the emission form, for this
    // station's issuing; the settings file is written only by salvarConfig.
    void alternarContingencia(bool offline);
    bool contingencia() const { return settings_.geral.offline; }
    // The issuer of the Empresa row into the issuer fields (not written to
    // the file; the settings applied to the component again), when the
    // row has all of CNPJ, state registration, names, postal code, address,
    // number, district, city code, city and state; false otherwise (the
    // fields keep what the file holds).
    bool copiarEmitenteDaEmpresa();

    // The note the component holds is the one just built and written to
    // `arquivo`: the next signing or send of that file takes it from memory
    // instead of reading it again, as long as neither the file nor the note
    // changed meanwhile (the writer gives the same text from either). A
    // print, and any other use, reads the file: what it shows is what the
    // file holds (in homologation the first item's description, a trimmed
    // complement), which the note built in memory does not.
    void notaGravada(const QString& arquivo);

    // The console's send of the note in `arquivo` (batch "1", synchronous):
    // signed, validated and sent; a duplicate (204, 539) or a send without
    // answer is consulted and takes what the authority holds. An answered
    // note's processed XML is written back to `arquivo` (or, for a 539
    // resolved by the earlier note, to that note's file).
    ResultadoEnvio enviarArquivo(const QString& arquivo);
    // Signs the note in `arquivo` and writes the signed note (with its QR
    // code) back to it; validates it against the schema when asked. Errors
    // reach the caller.
    void assinarArquivo(const QString& arquivo, bool validar);
    // The status of the authority's service ("107 - Serviço em Operação");
    // MemoDados gets the answer's lines.
    QString statusServico();
    // "Consultar carregando XML": the authority's situation of the note in
    // `arquivo`; a protocol it holds is attached and written into the same
    // file. Errors of the call reach the caller.
    ResultadoEnvio consultarArquivo(const QString& arquivo);
    // The authority's situation of the note of `chave` alone (no file): the
    // answer's code and reason, and the note's protocol when it holds one
    // (authorised, denied, cancelled). Errors of the call reach the caller.
    ResultadoEnvio consultarChave(const QString& chave);
    // "Cancelamento NFe por evento": the cancellation of the note in
    // `arquivo` with the reason (batch: the date and time "yymmddhhmm").
    // The answer decides: a registered event (135, 155) is written beside
    // the note as its processed event; any other answer changes nothing.
    // Errors of the call (no answer, a note that cannot be read) reach the
    // caller.
    ResultadoEvento cancelarArquivo(const QString& arquivo, const QString& justificativa);
    // The cancellation as the authority holds it, by a consult of the note
    // in `arquivo`: registered (with the event's protocol, its processed
    // event written beside the note) or not. Errors of the call reach the
    // caller.
    ResultadoEvento consultarCancelamento(const QString& arquivo);
    // The cancellation of the note whose outcome is never left unknown: the
    // event is sent; when its answer is lost (no answer, time-out) or is
    // the duplicate-event refusal (573), the note is consulted and the
    // authority's record is what comes back. Throws only when neither the
    // event nor the consult got an answer.
    ResultadoEvento cancelarNota(const QString& arquivo, const QString& justificativa);
    // "Inutilizar Numeração": voids the numbers `inicio` to `fim` of the
    // issuer's series; a voided range is written to the voiding folder.
    ResultadoInutilizacao inutilizar(int serie, int inicio, int fim, const QString& justificativa);
    // The event receipt of the note in `arquivo` (its last event, the one
    // of cancelarArquivo) by the configured format: "A4" the event report,
    // "Cupom" the DANFCe's cancelled receipt (report form, or PDF),
    // "Direta" the receipt-printer markup. The voiding receipt of the last
    // voiding: the A4 report ("Cupom": as a PDF, never on the roll), or the
    // receipt-printer markup.
    void imprimirEvento(const QString& arquivo);
    void imprimirInutilizacao();
    // Mails the note in `arquivo` (its XML and its DANFCe as PDF) to `para`
    // through the e-mail settings (TLS always: implicit on port 465,
    // STARTTLS otherwise). Errors reach the caller.
    void enviarEmail(const QString& arquivo, const QString& para);

    // "Gerar TXT": the note in `arquivo` added to the notes loaded (none
    // when `arquivo` is empty) and every loaded note written in the TXT
    // layout to `destino`. Errors reach the caller.
    void gerarTXT(const QString& arquivo, const QString& destino);

    // The DANFCe of the note in `arquivo` by the format of the settings:
    // "A4" the A4 DANFE, "Cupom" the report form on the printer named in
    // Impressora.txt ("PDF", or none while the system has no printer: a PDF
    // in the station's "DANFCe" folder), anything else the receipt-printer
    // markup to the printer of "Local:" (a device, host:port, a CUPS queue or
    // a file of the print folder: platform/raw_port.h).
    // Errors reach the caller.
    void imprimirArquivo(const QString& arquivo);
    // The same DANFCe for the processed note that this console's last send
    // or consult wrote into `arquivo`, read from the text it wrote there
    // (held since) rather than from the file: the note read once, as the
    // file gives it, without its XML written again to be compared. Any
    // other note (another file, or one whose size or time changed since)
    // is printed from its file.
    void imprimirNotaProcessada(const QString& arquivo);
    // The PDF written by the last print, when it went to PDF; and whether it
    // went there only because the system has no printer (not by the
    // station's choice, "PDF" in Impressora.txt).
    const QString& ultimoPdf() const { return ultimoPdf_; }
    bool pdfPorFaltaDeImpressora() const { return pdfSemImpressora_; }

    // What the console shows of the last call: the answer, the whole SOAP
    // answer and the lines of the send.
    QString memoResp, memoRespWS;
    QStringList memoDados;
    // The last answer's word on the station's clock, when it is more than
    // five minutes off the authority's (empty otherwise).
    QString avisoDoRelogio;

private:
    void configurarRenderizadores();
    // The settings applied to the component; values it refuses were named
    // when the settings were read.
    void aplicar();
    // Where a report-form print goes: true for a PDF in the station's
    // DANFCe folder.
    bool paraPdf();
    void prepararPortaDireta();
    // The processed event of a registered cancellation beside the note; a
    // file that cannot be written is said in erroArquivo.
    void gravarEvento(const QString& arquivo, ResultadoEvento& r);
    // The note of a file as the only note of the collection; for a signing
    // or a send, the one held since notaGravada when it is still that
    // file's note.
    void carregarNota(const QString& arquivo, bool paraAssinar = false);
    // The component's emission form from the note's text (its tpEmis).
    void formaDeEmissaoDaNota(const QByteArray& bytes);
    // The DANFCe of the collection's note, loaded already.
    void imprimirNotaCarregada();
    // The note in `arquivo` consulted at the authority; the answer shown.
    const TNFeConsulta& consultarNota(const QString& arquivo);
    ResultadoEnvio consultar(NotaFiscal& nota, const QString& arquivo);
    ResultadoEnvio desfechoDaNota(NotaFiscal& nota, const QString& arquivo);

    QString arquivo_;
    NFCeSettings settings_;
    std::unique_ptr<TZvNFe> nfe_;
    std::unique_ptr<TZvPosPrinter> pos_;
    std::unique_ptr<TZvNFeDANFCeFortes> danfceRelatorio_;
    std::unique_ptr<TZvNFeDANFeESCPOS> danfceEscPos_;
    std::unique_ptr<TZvNFeDANFeRL> danfeA4_;
    std::unique_ptr<TZvMailSmtp> mail_;
    QString ultimoPdf_;
    bool pdfSemImpressora_ = false;
    // What notaGravada saw: the file, its bytes and the note's XML then.
    struct NotaEmMemoria {
        QString arquivo;
        QByteArray bytes;
        std::string xml;
    } notaEmMemoria_;
    // The processed note desfechoDaNota wrote: its file, the bytes
    // written there and the file's time then.
    struct NotaProcessada {
        QString arquivo;
        QByteArray bytes;
        QDateTime gravadaEm;
    } notaProcessada_;
};

// The console screen was opened: what the issuing screen does then (its
// chosen note goes back to "Local do arquivo", so that no sale's note is
// current after the console).
void aoAbrirConsole(std::function<void()> acao);
void consoleAberto();

// The station's console (made on first use; the start-up makes it).
NFCeConsole& nfceConsole();
// Drops the station's console (the next use makes a new one, reading the
// settings file again).
void descartarNfceConsole();

}  // namespace zv

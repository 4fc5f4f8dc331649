// Issuing the NFC-e of a sale: the work of the issuing screen
// TFrmImportaNFCE ("GERAR NFC-E (MOD. 65)"), on the current sale of the data
// module (DM1->Venda), driving the station's console (NFCeConsole).
//
//   NFCeEmissao e(nfceConsole());
//   if (e.selecionarVenda()) outcome = e.gerar();   // what the finish does
//
// The road: the sale's fiscal fields are completed (tax text, defaults,
// destination); what keeps the station from signing and sending (no
// certificate, settings it could not read ...) is told before anything
// else, and the sale stays pending its NFC-e; the note is built with a
// number taken under the numbering's lock; then either it is issued offline
// (contingency on) or sent:
//   - authorised: "NFCE ENVIADA" with key, protocol, XML and number; the
//     number "AUTORIZADA"; receivables and history; the DANFCe printed;
//   - use denied: "NFCE DENEGADA" with the denial's protocol and reason; the
//     number is spent ("DENEGADA"); nothing printed;
//   - refused: "NFCE REJEITADA" with code and reason; the number kept for
//     voiding ("INUTILIZAR");
//   - the note never left the station (it could not be signed or checked):
//     the reason told as what it is; the number stays the sale's, for the
//     note built again later;
//   - no answer (and the consult did not find it): issued offline under the
//     same number ("NFCE OFFLINE", tpEmis 9), its contingency DANFCe printed,
//     to be sent later ("Enviar Nota para a Receita"; its authorisation then
//     prints nothing again).
// A duplicate or an unanswered send is consulted first and takes the
// protocol the authority already holds. The operator is told each outcome
// that is not an authorisation.
#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "nfce/nfce_console.h"
#include "nfce/nfce_numbering.h"
#include "payment/finish_sale.h"
#include "platform/db/dataset.h"

namespace zv {

inline const QString kLocalDoArquivo = QStringLiteral("Local do arquivo");

// What the issuing screen keeps between its steps.
struct EstadoEmissao {
    QString lblocal = kLocalDoArquivo;  // the selected sale's note file
    bool gerar = true;                  // "Gerar NFe"
    bool validar = false;               // "Validar XML"
    bool assinar = false;               // "Assinar XML"
    bool enviar = false;                // "Enviar Nota para a Receita"
    bool imprimir = false;              // "Visualizar/Imprimir - NFE"
    bool tudo = true;                   // "Gerar, Validar e Assinar tudo de uma vez"
    bool pedirNumero = false;           // "Pedir número de NFC-e"
    QString origem = QStringLiteral("oeNacional");
    bool avisoNcm = false;        // an item's NCM is not in the NCM table
    QString impostos;             // approximate taxes of the sale
    bool cfopEmVermelho = false;  // the CFOP or its description is missing
};

class NFCeEmissao {
public:
    explicit NFCeEmissao(NFCeConsole& console);

    EstadoEmissao estado;
    // The authority's answer of the last send.
    ResultadoEnvio ultimo;
    // The last send found the sale's note authorised under another key than
    // the contingency note printed (the note sent before the contingency,
    // or an earlier note of its number): the sale took that note and its
    // DANFCe was printed again.
    bool substituida = false;

    // Selects the current sale of DM1->Venda: reloads it with its items and
    // customer and completes its fiscal fields. False (message shown) when
    // the customer is not found.
    bool selecionarVenda();
    // "Gerar NFe": builds the note of the selected sale and issues it,
    // offline or online. Errors of the build reach the caller.
    NfceOutcome gerar();
    // "Enviar Nota para a Receita": sends the note of `estado.lblocal` and
    // records the answer; without answer, the offline issue of the sale.
    NfceOutcome enviar();
    // "Validar XML", "Assinar XML": the note of `estado.lblocal`.
    void validar();
    void assinar();
    // "Visualizar/Imprimir - NFE".
    void imprimir();

private:
    NfceOutcome emitirOffline(const QString& arquivo);
    // Before a contingency note is sent: the notes the sale sent before it
    // whose answer was lost, consulted by their keys. One found authorised
    // is the sale's note (the outcome returned); one the authority does not
    // hold leaves its number for voiding; without an answer the contingency
    // note waits (Offline). None left to consult: nothing returned.
    std::optional<NfceOutcome> consultarNotasAnteriores();
    void tomarNotaAnterior(int numeroAnterior, const ResultadoEnvio& c);
    // The number of the note just sent, whose answer was lost, kept for the
    // consult by its key ("A CONSULTAR"); the number.
    int guardarParaConsulta();
    // Whether the database gives the note of `chave` to another sale.
    bool notaDeOutraVenda(const QString& chave) const;
    // The sale's contingency note refused because the authority holds
    // another note (`chaveDoNumero`) under its number: the number is that
    // note's, the sale is left without a note to be issued anew, and the
    // cashier is told the printed DANFCe is void.
    NfceOutcome numeroDeOutraNota(const QString& chaveDoNumero);
    // The sale's online note refused because the authority holds another
    // note under its number (a database restored from an older copy): the
    // number is that note's, and the sale's note is built and sent again
    // under the next number, as many times as the authority says so, up to
    // a bound past which the cashier is told to set the series' number.
    NfceOutcome emitirComOutroNumero(const ResultadoEnvio& r);
    // A failure of this station (`e`) after the note's number was taken and
    // before the note went anywhere: the number is kept for voiding with the
    // reason, the sale says it; throws the failure with the number named.
    // Without a number taken, `e` goes on as it is.
    [[noreturn]] void numeroSemNota(const std::exception& e);
    void registrarAutorizacao(const ResultadoEnvio& r, bool imprimirDanfce);
    void registrarDenegacao(const ResultadoEnvio& r);
    void registrarRejeicao(const ResultadoEnvio& r);
    void registrarFalhaLocal(const ResultadoEnvio& r, bool temNumero);
    int numeroDaNota(const QString& xml) const;
    // The DANFCe of the note in `arquivo`, once what this station committed
    // is on disk. For the note the authority has just authorised
    // (`autorizada`), printed from the processed note the send holds, and
    // without that sync: the authority holds the note and its number went
    // to disk before the send, so a cut before the end of the finish
    // leaves the sale where a cut during the send would.
    void imprimirNota(const QString& arquivo, bool autorizada = false);

    NFCeConsole& console_;
    int numero_ = 0;  // the number of the note built last
    // The numbers found held by other notes in the issue going on.
    int primeiroDeOutraNota_ = 0, ultimoDeOutraNota_ = 0, numerosDeOutraNota_ = 0;
};

// Whether this station holds the note of the sale `venda` (a row on Venda):
// its file (LocalXML2) can be read here and is the note of the sale's key.
bool notaDaVendaNestaEstacao(Dataset& venda);

// A sale whose contingency note is in its number's row ("CONTINGENCIA")
// but whose own record of it failed: the sale takes it (number, key, XML,
// file, receivables) as the offline issue would have written it. True when
// the sale is in contingency now; false for a sale with nothing to
// complete (or that holds an answer of the authority).
bool completarVendaEmContingencia(qint64 venda);

// The station's NFC-e series: the issuer (Empresa.Codigo), the series of
// "Serie.txt" (1 without it), model 65.
SerieNFCe serieNFCeDaEstacao();

// The issuing of the finish: the sale `codigo`, current in DM1->Venda,
// selected and issued; every failure is shown and gives NotSent.
NfceOutcome emitirNfceDaVenda(qint64 codigo);

}  // namespace zv

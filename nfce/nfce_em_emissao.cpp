/*
 * Takes the NFC-e numbers a stopped station left in issue and finds out from the tax authority
 * what became of them. The entry point checks cheaply whether one waits; the numbers past the send
 * deadline then go one by one through a single routine, which finds the note's access key,
 * consults it, and records the answer or voids the number. The rows in the database carry the
 * state between runs, so a number whose outcome stays unknown is met again later. The key must be
 * on the number's row before the voiding, which may read it back.
 */
#include "nfce/nfce_em_emissao.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include "books/sale_state.h"
#include "nfce/nfce_inutilizacao.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_issuing_partes.h"
#include "nfce/nfce_numbering.h"
#include "nfe/model/access_key.h"
#include "nfe/transport/zv_nfe.h"
#include "payment/finish_sale.h"
#include "platform/clock.h"
#include "platform/core/br_states.h"
#include "platform/core/date_time.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"
#include "station/dm1.h"

namespace zv {

using namespace emissao_nfce;

namespace {

// Sent as the reason of the voiding, which inutilizarNumeros requires to have at least 15
// characters.
const QString kJustificativa = QStringLiteral("Numeracao nao utilizada: a emissao foi interrompida na estacao");

// The note of `numero` in the file `arquivo` of this station: its access
// key; empty when the file is not here or holds another number's note.
QString chaveDoArquivo(const QString& arquivo, int numero) {
    if (arquivo.trimmed().isEmpty()) return {};
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Reads at most 4 MiB; a tag beyond that is not seen and the file counts as holding no note.
    const QString xml = QString::fromUtf8(f.read(4 * 1024 * 1024));
    static const QRegularExpression nNF(QStringLiteral("<nNF>(\\d+)</nNF>"));
    static const QRegularExpression id(QStringLiteral("Id=\"NFe(\\d{44})\""));
    const QRegularExpressionMatch n = nNF.match(xml);
    const QRegularExpressionMatch k = id.match(xml);
    // The sale's file may hold a note of another number: asked for 120, a file whose nNF is 121
    // gives an empty key, so the answer for 121 is not recorded under 120.
    if (!n.hasMatch() || n.captured(1).toInt() != numero || !k.hasMatch()) return {};
    return k.captured(1);
}

// The key a normal (online) note of the number carries, made from what its
// row keeps and the issuer's data; empty when something is missing.
QString chaveCalculada(Database& db, NFCeConsole& console, const SerieNFCe& serie, const NumeroEmEmissao& n) {
    bool ok = false;
    const int cNF = n.codigoNumerico.toInt(&ok);
    // The access key carries the year and month of this date, so the moment the number was taken
    // is preferred and the row's plain date stands in only when that moment is not valid.
    const QDate dia = n.tomadoEm.isValid() ? n.tomadoEm.date() : n.data;
    if (!ok || !dia.isValid()) return {};
    // The console's settings are the fallback: the Empresa row replaces each of the two
    // separately, and a blank column keeps the setting.
    QString cnpj = console.settings().emitente.cnpj, uf = console.settings().emitente.uf;
    QSqlQuery q = db.run(QStringLiteral("select CNPJ, UF from Empresa where Codigo = :PAR1"),
                         {{"PAR1", serie.idEmpresa.toLongLong()}});
    if (q.next()) {
        if (!q.value(0).toString().trimmed().isEmpty()) cnpj = q.value(0).toString();
        if (!q.value(1).toString().trimmed().isEmpty()) uf = q.value(1).toString();
    }
    // SP, for example, has the IBGE code 35; a result of zero or less is taken as an unknown
    // state, and no key is made.
    const int cUF = UFToIbgeCode(uf.trimmed().toUpper().toStdString());
    if (cUF <= 0 || cnpj.trimmed().isEmpty()) return {};
    // An exception leaving here would end the whole run at this number; an empty key only gets it
    // the message that it cannot be consulted.
    try {
        return QString::fromStdString(ComporChaveNFe(cUF, cnpj.toStdString(), serie.serie,
                                                     EncodeDate(dia.year(), dia.month(), dia.day()), n.numero, 1,
                                                     cNF, serie.modelo));
    } catch (const std::exception&) {
        return {};
    }
}

QString quando(const NumeroEmEmissao& n) {
    return n.tomadoEm.isValid() ? n.tomadoEm.toString(QStringLiteral("dd/MM/yyyy hh:mm"))
                                : n.data.toString(QStringLiteral("dd/MM/yyyy"));
}

// The sale that waited for the note goes back to be received, without one.
void vendaSemNota(Dataset& venda, const QString& motivo) {
    venda.edit();
    // A sale with a table in Mesa goes back as open, one without a table as kEfetuada.
    venda["Status"].setString(venda["Mesa"].asString().trimmed().isEmpty() ? status::kEfetuada : status::kAberta);
    // The file belongs to a number that will carry no note; a path left here would be taken as the
    // sale's note when it is selected again.
    venda["LocalXML2"].clear();
    venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", motivo));
    venda.post();
}

// Settles one number and returns the text for the cashier. A consult or voiding that throws is not
// caught here: the number stays in issue and the caller words the failure.
AcertoDeNumero acertar(NFCeConsole& console, Database& db, const SerieNFCe& serie, const NumeroEmEmissao& n) {
    AcertoDeNumero a{n.numero, n.venda, {}};
    const QString daVenda = n.venda > 0 ? QStringLiteral("da venda %1").arg(n.venda) : QStringLiteral("sem venda");
    Dataset venda(&db, QStringLiteral("select * from venda where codigo = :PAR1"));
    venda.open(venda.sql(), {{"PAR1", n.venda}});
    // Only a sale still waiting for this note takes what became of it.
    const bool aguarda = !venda.isEmpty() &&
                         saleStateOfRow(venda["Status"].asString(), venda["Transmitido"].asString()) ==
                             SaleState::NoteBuilt &&
                         (venda["NumNFCE"].isNull() || venda["NumNFCE"].asInt() == 0);
    QString arquivo = venda.isEmpty() ? QString() : venda["LocalXML2"].asString().trimmed();
    QString chave = chaveDoArquivo(arquivo, n.numero);
    // Without a key from it, the file is not this number's note, so the consult below must go by
    // key and not by file.
    if (chave.isEmpty()) arquivo.clear();
    // The file's key comes first, then the one stored on the row if it has the full 44 digits, and
    // the computed one last.
    if (chave.isEmpty() && n.chave.size() == 44) chave = n.chave;
    if (chave.isEmpty()) chave = chaveCalculada(db, console, serie, n);
    // Nothing has been written at this point, so the number stays in issue and comes up again in
    // the next run.
    if (chave.isEmpty()) {
        a.texto = QStringLiteral("A NFC-e nº %1 %2 está em emissão desde %3 e não pode ser consultada na SEFAZ "
                                 "(falta o código da sua chave): confira-a pela tela \"Gerar NFCE\".")
                      .arg(n.numero)
                      .arg(daVenda, quando(n));
        return a;
    }
    // The key on the number's row: a voiding the authority answers 241 for
    // consults it.
    registrarNumeroNFCe(db, serie, n.numero, {kNumeroEmEmissao, chave, {}, {}, {}});
    ResultadoEnvio c = arquivo.isEmpty() ? console.consultarChave(chave) : console.consultarArquivo(arquivo);
    // gravarNotaNaVenda writes this path over LocalXML2; an answer without a file would otherwise
    // blank the one the sale has.
    if (c.arquivo.isEmpty() && !venda.isEmpty()) c.arquivo = venda["LocalXML2"].asString();
    switch (c.desfecho) {
        case DesfechoEnvio::Autorizada:
        case DesfechoEnvio::Denegada: {
            const bool denegada = c.desfecho == DesfechoEnvio::Denegada;
            // A cancelled note also arrives as Autorizada, so the status code is what separates it
            // from a valid one.
            const QString situacao = denegada                          ? kNumeroDenegado
                                     : TZvNFe::CstatCancelada(c.cStat) ? kNumeroCancelado
                                                                       : kNumeroAutorizado;
            // The number's row and the sale change in one transaction, so neither can say the note
            // exists while the other does not.
            runTransaction(db, [&] {
                registrarNumeroNFCe(db, serie, n.numero, {situacao, chave, c.protocolo, c.textoMotivo(), c.xml});
                // Leaves only the lambda: the number's row is already written and the message
                // below is still built.
                if (!aguarda) return;
                if (venda.isEditing()) venda.cancel();
                gravarNotaNaVenda(venda, denegada ? status::kNfceDenegada : status::kNfceEnviada,
                                  n.numero, c);
                // A denied note is no valid document, so its number does not go to the
                // receivables.
                if (!denegada) receber(n.venda, n.numero);
                // A history line that cannot be written is dropped without undoing the record; a
                // conflict or lost connection still ends the whole transaction.
                gravarSePossivel([&] {
                    historico(QStringLiteral(" %1 SOBRE A VENDA Nº %2 Nº da NFE: %3 (CONSULTADA NA SEFAZ)")
                                  .arg(denegada ? QStringLiteral("TEVE A NFCE DENEGADA") : QStringLiteral("GEROU NFCE"))
                                  .arg(n.venda)
                                  .arg(n.numero));
                });
            });
            a.texto = QStringLiteral("A NFC-e nº %1 %2 estava em emissão quando a estação parou, e a SEFAZ %3 "
                                     "(protocolo %4).")
                          .arg(n.numero)
                          .arg(daVenda,
                               denegada ? QStringLiteral("denegou o seu uso") : QStringLiteral("a autorizou"),
                               c.protocolo);
            // Taking the note does not register a payment, so the cashier is told to finish that
            // step by hand.
            if (aguarda && !denegada)
                a.texto += QStringLiteral(" A venda fica com ela; o pagamento da venda %1 ainda não foi registrado: "
                                          "continue-a em \"Vendas não finalizadas\" e receba-a, e imprima o DANFCe "
                                          "pela tela \"Gerar NFCE\".")
                               .arg(n.venda);
            return a;
        }
        case DesfechoEnvio::SemResposta:
            break;  // not at the authority (217): voided below
        // Neither outcome tells whether the note exists, so the number is not voided; its row
        // keeps the key recorded before the consult.
        case DesfechoEnvio::Rejeitada:
        case DesfechoEnvio::FalhaLocal:
            a.texto = QStringLiteral("A NFC-e nº %1 %2 está em emissão desde %3 e a SEFAZ não disse o que é dela "
                                     "(%4): ela fica em emissão e é consultada de novo na próxima vez.")
                          .arg(n.numero)
                          .arg(daVenda, quando(n), c.textoMotivo());
            return a;
    }
    const QString motivo = QStringLiteral("NFC-e nº %1 não chegou à SEFAZ: a estação parou durante a emissão")
                               .arg(n.numero);
    // A range of one number, so the answer concerns this number alone. If the call throws, the
    // sale has not been touched.
    const ResultadoDaInutilizacao v = inutilizarNumeros(console, db, serie, n.numero, n.numero, kJustificativa);
    // A refused voiding changes no row, so the number is moved out of issue here; otherwise each
    // run would consult it and ask for the voiding again.
    if (v.cStatRecusa != 0)
        registrarNumeroNFCe(db, serie, n.numero,
                            {kNumeroInutilizar, chave, {},
                             motivo + QStringLiteral(" (inutilização recusada: %1 - %2)").arg(v.cStatRecusa).arg(v.motivoRecusa),
                             {}});
    // A number the authority says is used took its note's state already
    // (nfce_inutilizacao.h): its sale is told there.
    const QString situacao =
        db.scalar(QStringLiteral("select Situacao from NFCEletr where IDEmpresa = :E and Numero = :N and "
                                 "(Serie = :S or Serie is null)"),
                  {{"E", serie.idEmpresa}, {"N", n.numero}, {"S", serie.serie}})
            .toString();
    // Decided from the stored state and not from the voiding's result: an answer of 241 may have
    // made the number authorised, denied or another note's, and then the sale is not reopened.
    const bool semNota = situacao == kNumeroInutilizado || situacao == kNumeroInutilizar;
    if (semNota && aguarda) {
        // The sale was read before the calls to the authority; it is read again so that the edit
        // starts from its current row and Mesa.
        if (venda.isEditing()) venda.cancel();
        venda.requery();
        vendaSemNota(venda, motivo);
    }
    // Three endings: voided now, refused, or settled by a 256 or 241 answer, where neither flag is
    // set and the text comes from resolvidos.
    if (v.inutilizou)
        a.texto = QStringLiteral("A NFC-e nº %1 %2 estava em emissão quando a estação parou e não chegou à SEFAZ: o "
                                 "número foi inutilizado (protocolo %3).")
                      .arg(n.numero)
                      .arg(daVenda, v.protocolo);
    else if (v.cStatRecusa != 0)
        a.texto = QStringLiteral("A NFC-e nº %1 %2 estava em emissão quando a estação parou e não chegou à SEFAZ. A "
                                 "SEFAZ recusou agora a inutilização do número (%3 - %4): ele fica para inutilizar "
                                 "(Config. NFCE, \"Inutilizar Numeração\").")
                      .arg(n.numero)
                      .arg(daVenda)
                      .arg(v.cStatRecusa)
                      .arg(v.motivoRecusa);
    else
        a.texto = QStringLiteral("A NFC-e nº %1 %2: ").arg(n.numero).arg(daVenda) + v.resolvidos.join(u' ');
    if (semNota && aguarda)
        a.texto += QStringLiteral(" A venda %1 continua em aberto, sem nota: continue-a em \"Vendas não "
                                  "finalizadas\" e receba-a de novo.")
                       .arg(n.venda);
    return a;
}

}  // namespace

// The result is in milliseconds. A wait of 5000 with 3 tries gives 5000 * 5 + 60000 = 85000; with
// both settings blank it is 15000 * 3 + 60000 = 105000.
qint64 prazoDoEnvioMs(const NFCeSettings& s) {
    bool ok = false;
    qint64 espera = s.webService.timeOut.trimmed().toLongLong(&ok);
    // Text that is no number, zero or a negative wait takes the default; a zero would cut the
    // deadline to the extra minute alone.
    if (!ok || espera <= 0) espera = 15000;
    int tentativas = s.webService.tentativas.trimmed().toInt(&ok);
    if (!ok || tentativas < 1) tentativas = 1;
    // Every try of the send and of its consult, then a minute more.
    return espera * (tentativas + 2) + 60000;
}

std::vector<AcertoDeNumero> acertarNumerosEmEmissao(NFCeConsole& console, const QDateTime& agora) {
    std::vector<AcertoDeNumero> feitos;
    Database& db = *DM1->Database;
    const SerieNFCe serie = serieNFCeDaEstacao();
    // A number taken after this limit may belong to a send still running, and settling it could
    // void a live note. At 14:00:00 with 85 seconds the limit is 13:58:35.
    const QDateTime limite = agora.addMSecs(-prazoDoEnvioMs(console.settings()));
    for (const NumeroEmEmissao& n : numerosEmEmissao(db, serie, limite)) {
        try {
            feitos.push_back(acertar(console, db, serie, n));
        } catch (const std::exception& e) {
            // The failed number gets a text too, while those after it get none; what was settled
            // before it stays recorded.
            feitos.push_back({n.numero, n.venda,
                              QStringLiteral("A NFC-e nº %1 da venda %2 está em emissão desde %3 e não pôde ser "
                                             "consultada na SEFAZ agora (%4): ela é consultada de novo na próxima "
                                             "vez.")
                                  .arg(n.numero)
                                  .arg(n.venda)
                                  .arg(quando(n), textoDoErro(e))});
            // Without an answer now, the others wait for the next time too.
            break;
        }
    }
    return feitos;
}

void acertarNumerosEmEmissaoEAvisar() {
    if (!DM1 || !nfceIssuerPlugged()) return;
    try {
        // Nothing to settle: no console is made for it.
        const QDateTime agora = currentDateTime();
        // The deadline depends on the console's settings, so this check uses the present moment
        // and lets more through. A number taken ten seconds ago passes here, is left out of the
        // second list, and no box is shown.
        if (numerosEmEmissao(*DM1->Database, serieNFCeDaEstacao(), agora).empty()) return;
        QStringList textos;
        for (const AcertoDeNumero& a : acertarNumerosEmEmissao(nfceConsole(), agora)) textos << a.texto;
        if (!textos.isEmpty()) dialogs::warning(textos.join(QStringLiteral("\n\n")));
    } catch (const std::exception& e) {
        dialogs::error(QStringLiteral("As NFC-e que ficaram em emissão não puderam ser conferidas: ") + textoDoErro(e));
    }
}

}  // namespace zv

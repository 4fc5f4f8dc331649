/*
 * Asks the authority to void a range in one request and turns its answer into number states and
 * lines for the operator. When the answer says a number of the range is already voided or used,
 * the same function calls itself for each number, so every one gets its own answer. A used number
 * is then checked by the key on its row, to tell this station's note from another. Other refusals
 * go back to the caller with no row changed.
 */
#include "nfce/nfce_inutilizacao.h"

#include "nfe/transport/zv_nfe.h"
#include "platform/db/database.h"

namespace zv {

namespace {

// These two answers speak of a number's state, not of a faulty request, so they are the ones that
// lead to settling numbers singly.
constexpr int kJaInutilizada = 256;
constexpr int kJaUtilizada = 241;

QString faixa(int de, int ate) {
    return de == ate ? QStringLiteral("nº %1").arg(de) : QStringLiteral("%1 a %2").arg(de).arg(ate);
}

// A number the authority says is used: whose note it holds there.
QString numeroUsado(NFCeConsole& console, Database& db, const SerieNFCe& serie, int numero,
                    const ResultadoInutilizacao& r) {
    const QString resposta = QString::number(r.cStat) + QStringLiteral(" - ") + r.motivo;
    // The key must already be on the number's row; without 44 characters there is nothing to
    // consult and the number is put down to another note.
    const QString chave = chaveDoNumero(db, serie, numero);
    if (chave.size() == 44) {
        const ResultadoEnvio c = console.consultarChave(chave);
        if (c.desfecho == DesfechoEnvio::Autorizada || c.desfecho == DesfechoEnvio::Denegada) {
            const QString situacao = c.desfecho == DesfechoEnvio::Denegada ? kNumeroDenegado
                                     : TZvNFe::CstatCancelada(c.cStat)    ? kNumeroCancelado
                                                                          : kNumeroAutorizado;
            // Only the number's row is written; the sale is left as it is, and the text sends the
            // operator to it.
            registrarNumeroNFCe(db, serie, numero, {situacao, chave, c.protocolo, c.textoMotivo(), {}});
            return QStringLiteral("nº %1: a SEFAZ tem a NFC-e desta estação com esse número (chave %2, %3): ele não "
                                  "é inutilizado. Confira a venda dessa nota na tela \"Gerar NFCE\".")
                .arg(numero)
                .arg(chave, c.textoMotivo());
        }
    }
    registrarNumeroNFCe(db, serie, numero,
                        {kNumeroDeOutraNota, {}, {},
                         resposta + QStringLiteral(": a SEFAZ tem outra NFC-e com este número"), {}});
    return QStringLiteral("nº %1: a SEFAZ já tem outra NFC-e com esse número (%2); ele fica como usado por ela e não "
                          "é mais oferecido para inutilização.")
        .arg(numero)
        .arg(resposta);
}

}  // namespace

// Needs de not above ate. The recursion goes one level deep, since a call for a single number
// never reaches the loop.
ResultadoDaInutilizacao inutilizarNumeros(NFCeConsole& console, Database& db, const SerieNFCe& serie, int de,
                                          int ate, const QString& justificativa) {
    ResultadoDaInutilizacao out;
    const ResultadoInutilizacao r = console.inutilizar(serie.serie, de, ate, justificativa);
    if (r.inutilizada()) {
        registrarInutilizacao(db, serie, de, ate, r.protocolo);
        out.inutilizou = true;
        out.faixaInteira = true;
        out.protocolo = r.protocolo;
        out.arquivo = r.arquivo;
        out.resolvidos << QStringLiteral("%1: inutilizados (protocolo %2).").arg(faixa(de, ate), r.protocolo);
        return out;
    }
    if (r.cStat != kJaInutilizada && r.cStat != kJaUtilizada) {
        out.cStatRecusa = r.cStat;
        out.motivoRecusa = r.motivo;
        return out;
    }
    // For 7 to 9 with 8 used, the first request fails, 7 and 9 are voided singly and 8 goes to
    // numeroUsado: three lines, the protocol of 9, and faixaInteira false.
    if (de < ate) {
        // Which number of the range: each one asked on its own.
        for (int n = de; n <= ate; ++n) {
            const ResultadoDaInutilizacao um = inutilizarNumeros(console, db, serie, n, n, justificativa);
            out.resolvidos << um.resolvidos;
            // A refusal does not stop the loop, and a later one replaces it; refusal and
            // inutilizou can both be set on return.
            if (um.cStatRecusa != 0) {
                out.cStatRecusa = um.cStatRecusa;
                out.motivoRecusa = QStringLiteral("nº %1: ").arg(n) + um.motivoRecusa;
            }
            if (um.inutilizou) {
                out.inutilizou = true;
                out.protocolo = um.protocolo;
                out.arquivo = um.arquivo;
            }
        }
        return out;
    }
    if (r.cStat == kJaInutilizada) {
        // No protocol is recorded, only the answer's text, and inutilizou stays false because this
        // call voided nothing.
        registrarInutilizacao(db, serie, de, de, {},
                              QString::number(r.cStat) + QStringLiteral(" - ") + r.motivo);
        out.resolvidos << QStringLiteral("nº %1: já estava inutilizado na SEFAZ (%2 - %3).")
                              .arg(de)
                              .arg(r.cStat)
                              .arg(r.motivo);
        return out;
    }
    out.resolvidos << numeroUsado(console, db, serie, de, r);
    return out;
}

}  // namespace zv

/*
 * Turns technical texts about a note into sentences for the operator. A local failure is tried
 * against fixed patterns; when it is a failed layout check, its lines are read one by one, the
 * field names go through a table, and the distinct reasons are joined into a short list. A
 * consult's answer is worded by its status code instead. Nothing is kept between calls except the
 * compiled patterns, and a failure text that fits no pattern comes back unchanged.
 */
#include "nfce/nfce_mensagens.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/support_log.h"

namespace zv {

namespace {

// The fields a cashier can mend, by element and group; the first row
// whose element and group fit (an empty group fits any).
struct Campo {
    const char* elemento;
    const char* grupo;
    // Holds UTF-8 with accents, hence fromUtf8 when it is returned; the element and group are
    // plain ASCII and are compared as Latin-1.
    const char* palavras;
};
// Order matters, since the first fit wins: a row with an empty group placed above "emit" or "dest"
// rows of the same element would hide them.
constexpr Campo kCampos[] = {
    {"xProd", "", "descrição do produto"},
    {"cProd", "", "código do produto"},
    {"NCM", "", "NCM do produto"},
    {"uCom", "", "unidade do produto"},
    {"uTrib", "", "unidade do produto"},
    {"cEAN", "", "código de barras (GTIN) do produto"},
    {"cEANTrib", "", "código de barras (GTIN) do produto"},
    {"CFOP", "", "CFOP do item"},
    {"qCom", "", "quantidade do item"},
    {"vUnCom", "", "valor unitário do item"},
    {"vProd", "", "valor do item"},
    {"xNome", "emit", "razão social da empresa"},
    {"xFant", "emit", "nome fantasia da empresa"},
    {"IE", "emit", "inscrição estadual da empresa"},
    {"xNome", "dest", "nome do cliente"},
    {"CPF", "dest", "CPF do cliente"},
    {"CNPJ", "dest", "CNPJ do cliente"},
    {"enderDest", "dest", "endereço do cliente (rua, número, bairro, código da cidade, cidade e UF)"},
    {"xLgr", "dest", "rua do cliente"},
    {"nro", "dest", "número do endereço do cliente"},
    {"xBairro", "dest", "bairro do cliente"},
    {"cMun", "dest", "código da cidade (IBGE) do cliente"},
    {"xMun", "dest", "cidade do cliente"},
    {"UF", "dest", "UF do cliente"},
    {"CEP", "dest", "CEP do cliente"},
    {"fone", "dest", "telefone do cliente"},
    {"enderEmit", "emit", "endereço da empresa"},
    {"xLgr", "emit", "endereço da empresa"},
    {"xBairro", "emit", "bairro da empresa"},
    {"cMun", "emit", "código da cidade (IBGE) da empresa"},
    {"xMun", "emit", "cidade da empresa"},
    {"CEP", "emit", "CEP da empresa"},
    {"fone", "emit", "telefone da empresa"},
    {"infCpl", "", "observação da venda (informações complementares)"},
    {"dhEmi", "", "data e hora de emissão"},
    {"vPag", "", "valor de um pagamento"},
    {"tPag", "", "forma de pagamento"},
};

// Drops repeats, keeps the first five and starts each with a line break and a dash, ready to
// follow a heading. Seven reasons with one repeated pair are six distinct ones, and five are
// shown. An empty list would still give one bare dash, so the caller tests for that first.
QString lista(const QStringList& itens) {
    QStringList unicos;
    for (const QString& i : itens)
        if (!unicos.contains(i)) unicos << i;
    while (unicos.size() > 5) unicos.removeLast();
    return QStringLiteral("\n- ") + unicos.join(QStringLiteral("\n- "));
}

}  // namespace

// A name that exists only in grouped rows needs its group: "xMun" with "dest" gives "cidade do
// cliente", but with no group it comes back as "xMun".
QString campoEmPalavras(const QString& campo, const QString& grupo) {
    for (const Campo& c : kCampos)
        if (campo == QLatin1String(c.elemento) && (!*c.grupo || grupo == QLatin1String(c.grupo)))
            return QString::fromUtf8(c.palavras);
    return campo;
}

QString falhaLocalEmPalavras(const QString& erro) {
    static const QRegularExpression validacao(QStringLiteral("^Falha na validação dos dados da nota: (\\d+)"));
    static const QRegularExpression tamanho(QStringLiteral("^Tamanho do XML de Dados superior a 500 Kbytes"));
    static const QRegularExpression vencido(QStringLiteral("Data de Validade do Certificado já expirou: ([0-9/]+)"));
    // A writer's alert: "TAG:... ID:I04/xProd(Descrição do Produto) - Nenhum valor informado."
    static const QRegularExpression alerta(QStringLiteral("ID:[^/]*/\\w*\\((.+)\\) - (.+?)\\.?$"));
    // A validator's line: "Campo xProd do item 3 (linha 1): tamanho fora do permitido."
    static const QRegularExpression campo(
        QStringLiteral("^Campo (\\w+)(?: do item (\\d+)| em (emit|dest))?(?: \\(linha \\d+\\))?: (.+?)\\.?$"));

    if (tamanho.match(erro).hasMatch())
        return QStringLiteral("A NFC-e passou de 500 KB, o tamanho que a SEFAZ aceita numa nota: divida a venda em "
                              "duas ou mais vendas e receba cada uma com a sua NFC-e.");
    if (const auto m = vencido.match(erro); m.hasMatch())
        return QStringLiteral("O certificado digital da empresa venceu em %1: instale o certificado novo na Config. "
                              "NFCE.")
            .arg(m.captured(1));
    const auto v = validacao.match(erro);
    if (!v.hasMatch()) return erro;
    // The full text is logged first, because the cashier's version keeps five reasons at most and
    // skips lines it cannot read.
    supportLog(QStringLiteral("NFC-e não conferiu com o leiaute: ") + erro);
    // Kept apart because the validator's lines say which item or group is wrong; the alerts are
    // used only when no validator line was understood.
    QStringList doValidador, dosAlertas;
    for (const QString& linha : erro.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const auto c = campo.match(linha.trimmed()); c.hasMatch()) {
            // "Campo xProd do item 3 (linha 1): tamanho fora do permitido." becomes "descrição do
            // produto do item 3: tamanho fora do permitido". No table row has the group "item", so
            // an item's field finds only rows with an empty group.
            QString onde = campoEmPalavras(c.captured(1), c.captured(2).isEmpty() ? c.captured(3) : QStringLiteral("item"));
            if (!c.captured(2).isEmpty()) onde += QStringLiteral(" do item %1").arg(c.captured(2));
            doValidador << onde + QStringLiteral(": ") + c.captured(4);
        } else if (const auto a = alerta.match(linha.trimmed()); a.hasMatch()) {
            dosAlertas << a.captured(1).toLower() + QStringLiteral(": ") + a.captured(2).toLower();
        }
    }
    const QStringList motivos = doValidador.isEmpty() ? dosAlertas : doValidador;
    // The number is filled in before the reasons are appended, so a percent sign inside a reason
    // is not taken for a placeholder.
    return QStringLiteral("A NFC-e nº %1 tem dados que a SEFAZ não aceita (conferidos nesta estação, nada foi "
                          "enviado):")
               .arg(v.captured(1)) +
           (motivos.isEmpty() ? QStringLiteral("\n- dados fora do padrão da nota") : lista(motivos)) +
           QStringLiteral("\nCorrija o cadastro indicado e emita a nota de novo.");
}

QString textoDaConsulta(int cStat, const QString& motivo, const QString& protocolo) {
    const QString resposta = QStringLiteral("%1 - %2").arg(cStat).arg(motivo);
    switch (cStat) {
        case 101:
        case 135:
        case 151:
        case 155:
            // Both texts go in one arg call, which replaces them in a single pass: a "%2" inside
            // the authority's reason stays as it is.
            return QStringLiteral("NFC-e CANCELADA na SEFAZ (%1).\nProtocolo do cancelamento: %2")
                .arg(resposta, protocolo);
        case 110:
        case 205:
        case 301:
        case 302:
        case 303:
            return QStringLiteral("NFC-e com uso DENEGADO pela SEFAZ (%1).\nProtocolo da Receita: %2").arg(resposta, protocolo);
        // Covers every other code, found or not, so it shows the answer without judging it. An
        // empty protocol reads "(nenhum)" here.
        default:
            return QStringLiteral("Protocolo da Receita: %1\n%2")
                .arg(protocolo.isEmpty() ? QStringLiteral("(nenhum)") : protocolo, resposta);
    }
}

}  // namespace zv

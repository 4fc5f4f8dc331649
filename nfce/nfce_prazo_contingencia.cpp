/*
 * Picks out the series' contingency notes whose time for reaching the authority is running out and
 * words them as one warning. The issue time is read from the head of each note's stored XML;
 * contingenciasPertoDoPrazo adds the deadline, filters and sorts, and avisoDoPrazoDaContingencia
 * builds the text without touching the database. avisarPrazoDaContingencia runs both and shows the
 * result.
 */
#include "nfce/nfce_prazo_contingencia.h"

#include <QRegularExpression>

#include <algorithm>

#include "nfce/nfce_issuing.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/dm1.h"

namespace zv {

namespace {

// The issue of a note, read from the beginning of its XML (its "ide"
// group comes first): dhEmi with its offset.
QDateTime emissaoDaNota(const QString& inicio) {
    // A date and time without an offset takes 19 characters, one ending in -03:00 takes 25.
    static const QRegularExpression dhEmi(QStringLiteral("<dhEmi>([^<]{19,40})</dhEmi>"));
    const QRegularExpressionMatch m = dhEmi.match(inicio);
    if (!m.hasMatch()) return {};
    const QDateTime t = QDateTime::fromString(m.captured(1).trimmed(), Qt::ISODate);
    return t.isValid() ? t : QDateTime();
}

// Shown in the machine's own zone, whatever offset the note carries.
QString quando(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
}

}  // namespace

std::vector<ContingenciaNoPrazo> contingenciasPertoDoPrazo(Database& db, const SerieNFCe& s,
                                                           const QDateTime& agora) {
    std::vector<ContingenciaNoPrazo> r;
    const QDateTime limite = agora.addSecs(qint64(kAvisoDaContingenciaHoras) * 3600);
    // The head of each note's XML, where its "ide" group is.
    for (const NumeroEmContingencia& n : numerosEmContingencia(db, s, 3000)) {
        ContingenciaNoPrazo c;
        c.numero = n.numero;
        c.venda = n.nf.toLongLong();
        c.emitida = emissaoDaNota(n.inicioDoXml);
        if (!c.emitida.isValid()) continue;
        c.prazo = c.emitida.addSecs(qint64(kPrazoDaContingenciaHoras) * 3600);
        // With agora at 20:00 the limit is 08:00 tomorrow: a note issued today at 07:30 is due at
        // 07:30 tomorrow and is listed, one issued at 09:00 is not yet.
        if (c.prazo <= limite) r.push_back(c);
    }
    // Stable, so notes with the same deadline stay in number order.
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.prazo < b.prazo; });
    return r;
}

QString avisoDoPrazoDaContingencia(const std::vector<ContingenciaNoPrazo>& notas, const QDateTime& agora) {
    if (notas.empty()) return {};
    QStringList linhas;
    for (const ContingenciaNoPrazo& c : notas) {
        const QString venda = c.venda > 0 ? QStringLiteral(" (venda %1)").arg(c.venda) : QString();
        linhas
            << (c.prazo <= agora
                    ? QStringLiteral(
                          "NFC-e nº %1%2, emitida em %3: o prazo de %4 h para chegar à SEFAZ acabou em %5.")
                          .arg(c.numero)
                          .arg(venda, quando(c.emitida))
                          .arg(kPrazoDaContingenciaHoras)
                          .arg(quando(c.prazo))
                    : QStringLiteral("NFC-e nº %1%2, emitida em %3: deve chegar à SEFAZ até %4.")
                          .arg(c.numero)
                          .arg(venda, quando(c.emitida), quando(c.prazo)));
    }
    return QStringLiteral(
               "NFC-e em contingência perto do prazo da SEFAZ para o envio (%1 h depois da emissão):\n")
               .arg(kPrazoDaContingenciaHoras) +
           linhas.join(u'\n') +
           QStringLiteral(
               "\nEnvie-as agora: Config. NFCE, \"Enviar notas em contingência\" (com a internet de volta).");
}

QString avisarPrazoDaContingencia() {
    if (!DM1 || !DM1->Database) return {};
    QString aviso;
    try {
        // One reading of the clock serves both calls, so the choice of notes and the "late
        // already" wording cannot disagree.
        const QDateTime agora = currentDateTime();
        aviso = avisoDoPrazoDaContingencia(
            contingenciasPertoDoPrazo(*DM1->Database, serieNFCeDaEstacao(), agora), agora);
    } catch (const std::exception&) {
        // Any failure, in the reading or the wording, ends silently here; the dialog stands
        // outside the try, so its own errors are not swallowed.
        return {};
    }
    if (!aviso.isEmpty()) dialogs::warning(aviso);
    return aviso;
}

}  // namespace zv

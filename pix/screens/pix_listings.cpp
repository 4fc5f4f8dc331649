/*
 * Turns PIX charges, payments, refunds and BR Codes into flat lists of "path: value" lines. The
 * listings nest through their prefix: a complete charge lists its base fields, then hands each
 * payment to MostrarPix, which hands each refund to MostrarDevolucao, and the prefix grows at each
 * of these hand-overs so that a line carries its whole path. The two BR Code analyses put the
 * fields of their own kind first and end with the same shared lines. Nothing is kept between
 * calls, so the functions can be used in any order.
 */
#include "pix/screens/pix_listings.h"

#include "pix/pix_brcode.h"
#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cob.h"
#include "platform/core/date_time.h"

namespace zv::pix {

namespace {

QString qListagem(const std::string& s) { return QString::fromStdString(s); }
QString moneyLine(Currency c) { return qListagem(c.formatBR(2)); }
// In this format nn is the minutes, because mm is already taken by the month.
QString when(TDateTime dt) { return qListagem(FormatDateTime("dd/mm/yyyy hh:nn:ss", dt)); }
QString yesNo(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Appends four lines for one part of the withdrawal, or none when its value is zero, so a plain
// charge shows no empty block. With prefix "cob" and nome "saque" the first line starts
// "cob.valor.retirada.saque.valor: ".
void saqueTroco(QStringList& out, const QString& prefix, const char* nome, const TZvPIXSaqueTroco& s) {
    if (s.valor() == Currency()) return;
    const QString p = prefix + QStringLiteral(".valor.retirada.") + QLatin1String(nome);
    out << p + QStringLiteral(".valor: ") + moneyLine(s.valor())
        << p + QStringLiteral(".modalidadeAlteracao: ") + yesNo(s.modalidadeAlteracao())
        << p + QStringLiteral(".modalidadeAgente: ") + qListagem(ModalidadeAgenteToTexto(s.modalidadeAgente()))
        << p + QStringLiteral(".prestadorDoServicoDeSaque: ") +
               QString::number(s.prestadorDoServicoDeSaque());
}

}  // namespace

QStringList MostrarCobranca(const QString& prefix, const TZvPIXCobGerada& cob) {
    QStringList out;
    out << prefix + QStringLiteral(".calendario.criacao: ") + when(cob.calendario().criacao())
        << prefix + QStringLiteral(".calendario.expiracao: ") + QString::number(cob.calendario().expiracao())
        << prefix + QStringLiteral(".txId: ") + qListagem(cob.txId())
        << prefix + QStringLiteral(".revisao: ") + QString::number(cob.revisao());
    // The name decides whether a payer is listed at all: a document without a name is not shown.
    if (!cob.devedor().nome().empty()) {
        out << prefix + QStringLiteral(".devedor.nome: ") + qListagem(cob.devedor().nome());
        // One document line is written for a named payer: the CPF when there is one, otherwise the
        // CNPJ, even if that is empty too.
        if (!cob.devedor().cpf().empty())
            out << prefix + QStringLiteral(".devedor.cpf: ") + qListagem(cob.devedor().cpf());
        else
            out << prefix + QStringLiteral(".devedor.cnpj: ") + qListagem(cob.devedor().cnpj());
    }
    out << prefix + QStringLiteral(".loc.id: ") + QString::number(cob.loc().id())
        << prefix + QStringLiteral(".loc.txId: ") + qListagem(cob.loc().txId())
        << prefix + QStringLiteral(".loc.location: ") + qListagem(cob.loc().location())
        << prefix + QStringLiteral(".loc.criacao: ") + when(cob.loc().criacao())
        << prefix + QStringLiteral(".location: ") + qListagem(cob.location())
        << prefix + QStringLiteral(".status: ") + qListagem(StatusCobrancaToTexto(cob.status()))
        << prefix + QStringLiteral(".valor.original: ") + moneyLine(cob.valor().original())
        << prefix + QStringLiteral(".valor.modalidadeAlteracao: ") + yesNo(cob.valor().modalidadeAlteracao());
    // Both calls may add nothing, since saqueTroco skips a part whose value is zero.
    saqueTroco(out, prefix, "saque", cob.valor().retirada().saque());
    saqueTroco(out, prefix, "troco", cob.valor().retirada().troco());
    if (!cob.pixCopiaECola().empty())
        out << prefix + QStringLiteral(".pixCopiaECola: ") + qListagem(cob.pixCopiaECola());
    return out;
}

QStringList MostrarCobranca(const QString& prefix, const TZvPIXCobCompleta& cob) {
    // The cast picks the overload for the base charge. Without it the call would resolve to this
    // same function and recurse without end. It casts to a reference, so the charge is not copied.
    QStringList out = MostrarCobranca(prefix, static_cast<const TZvPIXCobGerada&>(cob));
    // The two leading blanks become part of the prefix, so the lines of a payment and of its
    // refunds are all indented. With prefix "cob" the first payment starts "
    // cob.Pix[0].endToEndId: ". The arg call applies to the literal alone, so a percent sign in
    // the prefix is left as it is.
    for (int i = 0; i < cob.pix().Count(); ++i)
        out << MostrarPix(QStringLiteral("  ") + prefix + QStringLiteral(".Pix[%1]").arg(i), cob.pix()[i]);
    return out;
}

QStringList MostrarPix(const QString& prefix, const TZvPIX& pix) {
    QStringList out;
    out << prefix + QStringLiteral(".endToEndId: ") + qListagem(pix.endToEndId())
        << prefix + QStringLiteral(".TxId: ") + qListagem(pix.txid())
        << prefix + QStringLiteral(".valor: ") + moneyLine(pix.valor());
    const TZvPIXComponentesValor& c = pix.componentesValor();
    // The original amount is listed whenever the breakdown holds something, even at zero; the
    // other parts must be above zero to appear.
    if (!c.IsEmpty()) {
        const QString p = prefix + QStringLiteral(".componentesValor.");
        out << p + QStringLiteral("original.valor: ") + moneyLine(c.original().valor());
        // The names double as path segments: a juros of 1,50 under prefix "p" reads
        // "p.componentesValor.juros.valor: 1,50".
        const std::pair<const char*, Currency> parts[] = {
            {"saque", c.saque().valor()},           {"troco", c.troco().valor()},
            {"juros", c.juros().valor()},           {"multa", c.multa().valor()},
            {"abatimento", c.abatimento().valor()}, {"desconto", c.desconto().valor()}};
        for (const auto& [nome, valor] : parts)
            if (valor > Currency())
                out << p + QLatin1String(nome) + QStringLiteral(".valor: ") + moneyLine(valor);
    }
    out << prefix + QStringLiteral(".chave: ") + qListagem(pix.chave())
        << prefix + QStringLiteral(".horario: ") + when(pix.horario())
        << prefix + QStringLiteral(".infoPagador: ") + qListagem(pix.infoPagador())
        << prefix + QStringLiteral(".devolucoes: ") + QString::number(pix.devolucoes().Count());
    // The count line above is written even for zero refunds, in which case this loop adds nothing.
    // Indexes start at 0, so two refunds appear as devolucoes[0] and devolucoes[1].
    for (int i = 0; i < pix.devolucoes().Count(); ++i)
        out << MostrarDevolucao(prefix + QStringLiteral(".devolucoes[%1]").arg(i), pix.devolucoes()[i]);
    return out;
}

// The list has a fixed shape of nine lines: empty fields keep their line with nothing after the
// colon, unlike the optional blocks of a charge.
QStringList MostrarDevolucao(const QString& prefix, const TZvPIXDevolucao& d) {
    return {prefix + QStringLiteral(".valor: ") + moneyLine(d.valor()),
            prefix + QStringLiteral(".natureza: ") + qListagem(NaturezaDevolucaoToTexto(d.natureza())),
            prefix + QStringLiteral(".descricao: ") + qListagem(d.descricao()),
            prefix + QStringLiteral(".id: ") + qListagem(d.id()),
            prefix + QStringLiteral(".rtrId: ") + qListagem(d.rtrId()),
            prefix + QStringLiteral(".horario.solicitacao: ") + when(d.horario().solicitacao()),
            prefix + QStringLiteral(".horario.liquidacao: ") + when(d.horario().liquidacao()),
            prefix + QStringLiteral(".status: ") + qListagem(StatusDevolucaoToTexto(d.status())),
            prefix + QStringLiteral(".motivo: ") + qListagem(d.motivo())};
}

namespace {

// The lines that static and dynamic codes have in common, read through their shared base type.
// Both analyses append them last, so a field added here shows up in both.
QStringList common(const TZvBRCode& qr) {
    return {QStringLiteral("NomeRecebedor: ") + qListagem(qr.MerchantName()),
            QStringLiteral("CidadeRecebedor: ") + qListagem(qr.MerchantCity()),
            QStringLiteral("CEPRecebedor: ") + qListagem(qr.PostalCode()),
            QStringLiteral("Valor: ") + qListagem(qr.TransactionAmount().formatBR(2, false)),
            QStringLiteral("TxId: ") + qListagem(qr.TxId())};
}

}  // namespace

QStringList AnalisarBRCode(const TZvPIXQRCodeEstatico& qr) {
    // The empty first entry gives a blank line that sets the analysis apart from whatever was
    // printed before it.
    QStringList out{QString(),
                    QStringLiteral("----- Analise do QRCode Estático -----"),
                    QStringLiteral("ChavePix: ") + qListagem(qr.PixKey()),
                    QStringLiteral("TipoChavePix: ") + qListagem(TipoChaveToNome(qr.PixKeyType())),
                    QStringLiteral("infoAdicional: ") + qListagem(qr.AdditionalInfo()),
                    QStringLiteral("pss: ") + QString::number(qr.pss())};
    return out + common(qr);
}

QStringList AnalisarBRCode(const TZvPIXQRCodeDinamico& qr) {
    // A dynamic code is described by its URL where a static one shows its key, key type and
    // additional information.
    QStringList out{QString(), QStringLiteral("----- Analise do QRCode Dinâmico -----"),
                    QStringLiteral("URL: ") + qListagem(qr.URL())};
    return out + common(qr);
}

}  // namespace zv::pix

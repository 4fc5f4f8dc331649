#include "pix/screens/pix_listings.h"

#include "pix/pix_brcode.h"
#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cob.h"
#include "platform/core/date_time.h"

namespace zv::pix {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString money(Currency c) { return q(c.formatBR(2)); }
QString when(TDateTime dt) { return q(FormatDateTime("dd/mm/yyyy hh:nn:ss", dt)); }
QString yesNo(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

void saqueTroco(QStringList& out, const QString& prefix, const char* nome, const TZvPIXSaqueTroco& s) {
    if (s.valor() == Currency()) return;
    const QString p = prefix + QStringLiteral(".valor.retirada.") + QLatin1String(nome);
    out << p + QStringLiteral(".valor: ") + money(s.valor())
        << p + QStringLiteral(".modalidadeAlteracao: ") + yesNo(s.modalidadeAlteracao())
        << p + QStringLiteral(".modalidadeAgente: ") + q(ModalidadeAgenteToTexto(s.modalidadeAgente()))
        << p + QStringLiteral(".prestadorDoServicoDeSaque: ") +
               QString::number(s.prestadorDoServicoDeSaque());
}

}  // namespace

QStringList MostrarCobranca(const QString& prefix, const TZvPIXCobGerada& cob) {
    QStringList out;
    out << prefix + QStringLiteral(".calendario.criacao: ") + when(cob.calendario().criacao())
        << prefix + QStringLiteral(".calendario.expiracao: ") + QString::number(cob.calendario().expiracao())
        << prefix + QStringLiteral(".txId: ") + q(cob.txId())
        << prefix + QStringLiteral(".revisao: ") + QString::number(cob.revisao());
    if (!cob.devedor().nome().empty()) {
        out << prefix + QStringLiteral(".devedor.nome: ") + q(cob.devedor().nome());
        if (!cob.devedor().cpf().empty())
            out << prefix + QStringLiteral(".devedor.cpf: ") + q(cob.devedor().cpf());
        else
            out << prefix + QStringLiteral(".devedor.cnpj: ") + q(cob.devedor().cnpj());
    }
    out << prefix + QStringLiteral(".loc.id: ") + QString::number(cob.loc().id())
        << prefix + QStringLiteral(".loc.txId: ") + q(cob.loc().txId())
        << prefix + QStringLiteral(".loc.location: ") + q(cob.loc().location())
        << prefix + QStringLiteral(".loc.criacao: ") + when(cob.loc().criacao())
        << prefix + QStringLiteral(".location: ") + q(cob.location())
        << prefix + QStringLiteral(".status: ") + q(StatusCobrancaToTexto(cob.status()))
        << prefix + QStringLiteral(".valor.original: ") + money(cob.valor().original())
        << prefix + QStringLiteral(".valor.modalidadeAlteracao: ") + yesNo(cob.valor().modalidadeAlteracao());
    saqueTroco(out, prefix, "saque", cob.valor().retirada().saque());
    saqueTroco(out, prefix, "troco", cob.valor().retirada().troco());
    if (!cob.pixCopiaECola().empty())
        out << prefix + QStringLiteral(".pixCopiaECola: ") + q(cob.pixCopiaECola());
    return out;
}

QStringList MostrarCobranca(const QString& prefix, const TZvPIXCobCompleta& cob) {
    QStringList out = MostrarCobranca(prefix, static_cast<const TZvPIXCobGerada&>(cob));
    for (int i = 0; i < cob.pix().Count(); ++i)
        out << MostrarPix(QStringLiteral("  ") + prefix + QStringLiteral(".Pix[%1]").arg(i), cob.pix()[i]);
    return out;
}

QStringList MostrarPix(const QString& prefix, const TZvPIX& pix) {
    QStringList out;
    out << prefix + QStringLiteral(".endToEndId: ") + q(pix.endToEndId())
        << prefix + QStringLiteral(".TxId: ") + q(pix.txid())
        << prefix + QStringLiteral(".valor: ") + money(pix.valor());
    const TZvPIXComponentesValor& c = pix.componentesValor();
    if (!c.IsEmpty()) {
        const QString p = prefix + QStringLiteral(".componentesValor.");
        out << p + QStringLiteral("original.valor: ") + money(c.original().valor());
        const std::pair<const char*, Currency> parts[] = {
            {"saque", c.saque().valor()},           {"troco", c.troco().valor()},
            {"juros", c.juros().valor()},           {"multa", c.multa().valor()},
            {"abatimento", c.abatimento().valor()}, {"desconto", c.desconto().valor()}};
        for (const auto& [nome, valor] : parts)
            if (valor > Currency())
                out << p + QLatin1String(nome) + QStringLiteral(".valor: ") + money(valor);
    }
    out << prefix + QStringLiteral(".chave: ") + q(pix.chave())
        << prefix + QStringLiteral(".horario: ") + when(pix.horario())
        << prefix + QStringLiteral(".infoPagador: ") + q(pix.infoPagador())
        << prefix + QStringLiteral(".devolucoes: ") + QString::number(pix.devolucoes().Count());
    for (int i = 0; i < pix.devolucoes().Count(); ++i)
        out << MostrarDevolucao(prefix + QStringLiteral(".devolucoes[%1]").arg(i), pix.devolucoes()[i]);
    return out;
}

QStringList MostrarDevolucao(const QString& prefix, const TZvPIXDevolucao& d) {
    return {prefix + QStringLiteral(".valor: ") + money(d.valor()),
            prefix + QStringLiteral(".natureza: ") + q(NaturezaDevolucaoToTexto(d.natureza())),
            prefix + QStringLiteral(".descricao: ") + q(d.descricao()),
            prefix + QStringLiteral(".id: ") + q(d.id()),
            prefix + QStringLiteral(".rtrId: ") + q(d.rtrId()),
            prefix + QStringLiteral(".horario.solicitacao: ") + when(d.horario().solicitacao()),
            prefix + QStringLiteral(".horario.liquidacao: ") + when(d.horario().liquidacao()),
            prefix + QStringLiteral(".status: ") + q(StatusDevolucaoToTexto(d.status())),
            prefix + QStringLiteral(".motivo: ") + q(d.motivo())};
}

namespace {

QStringList common(const TZvBRCode& qr) {
    return {QStringLiteral("NomeRecebedor: ") + q(qr.MerchantName()),
            QStringLiteral("CidadeRecebedor: ") + q(qr.MerchantCity()),
            QStringLiteral("CEPRecebedor: ") + q(qr.PostalCode()),
            QStringLiteral("Valor: ") + q(qr.TransactionAmount().formatBR(2, false)),
            QStringLiteral("TxId: ") + q(qr.TxId())};
}

}  // namespace

QStringList AnalisarBRCode(const TZvPIXQRCodeEstatico& qr) {
    QStringList out{QString(),
                    QStringLiteral("----- Analise do QRCode Estático -----"),
                    QStringLiteral("ChavePix: ") + q(qr.PixKey()),
                    QStringLiteral("TipoChavePix: ") + q(TipoChaveToNome(qr.PixKeyType())),
                    QStringLiteral("infoAdicional: ") + q(qr.AdditionalInfo()),
                    QStringLiteral("pss: ") + QString::number(qr.pss())};
    return out + common(qr);
}

QStringList AnalisarBRCode(const TZvPIXQRCodeDinamico& qr) {
    QStringList out{QString(), QStringLiteral("----- Analise do QRCode Dinâmico -----"),
                    QStringLiteral("URL: ") + q(qr.URL())};
    return out + common(qr);
}

}  // namespace zv::pix

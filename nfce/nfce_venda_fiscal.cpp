/*
 * Supplies the fiscal fields of a sale: the choices offered for them, a readable label for a
 * choice, and the read and write of the sale's row in Venda. The tax choices are names made of a
 * prefix and a code, and rotuloFiscal splits them again by the same prefix, so both sides must
 * agree on it. Fields can be written only until the sale reaches one of the final statuses.
 * ajustarStatusFaturadas moves sales into such a status, so any change to their fields has to be
 * saved before it runs.
 */
#include "nfce/nfce_venda_fiscal.h"

#include "books/sale_state.h"
#include "nfe/model/code_tables_tax.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv {

namespace {

// Casts each index from 0 to kEnumCount - 1 to E, so the enum's values must be consecutive and
// start at 0. The list keeps the enum's order.
template <typename E, typename F>
QStringList nomes(const char* prefixo, F codigo) {
    QStringList r;
    for (int i = 0; i < kEnumCount<E>; ++i)
        r << QLatin1String(prefixo) + QString::fromStdString(codigo(static_cast<E>(i)));
    return r;
}

// The statuses of a sale whose note the authority holds or that went out
// offline: its fields are the note's.
const QStringList& statusFinais() {
    // gravarCamposFiscais binds these by position, [0] to [3]. A status added here also needs its
    // own placeholder in that update, or sales holding it stay writable.
    static const QStringList s{status::kNfceEnviada, status::kNfceCancelada, status::kNfceDenegada,
                               status::kNfceOffline};
    return s;
}

}  // namespace

QStringList opcoesCSOSN() {
    QStringList r;
    // Walks only the stretch from csosn101 to csosn900, which relies on the enumerators between
    // them being consecutive and in order.
    for (int i = csosn101; i <= csosn900; ++i)
        r << QStringLiteral("csosn") +
                 QString::fromStdString(CSOSNIcmsToCodigo(static_cast<TpcnCSOSNIcms>(i)));
    return r << QStringLiteral("csosnVazio");
}

// rotuloFiscal has no table for these names and returns them unchanged.
QStringList opcoesCRT() {
    return {QStringLiteral("crtRegimeNormal"), QStringLiteral("crtSimplesExcessoReceita"),
            QStringLiteral("crtSimplesNacional")};
}

// The prefixes "pis", "cof" and "ipi" are the ones rotuloFiscal looks for; changing one here alone
// would make its labels fall back to the raw names.
QStringList opcoesCstPis() { return nomes<TpcnCstPis>("pis", CstPisToCodigo); }
QStringList opcoesCstCofins() { return nomes<TpcnCstCofins>("cof", CstCofinsToCodigo); }
QStringList opcoesCstIpi() { return nomes<TpcnCstIpi>("ipi", CstIpiToCodigo); }
// Turns a choice's name into its label: "pis01" loses its prefix, "01" is found in the table, and
// the result is "01 - Tributável, alíquota básica". A name that matches nothing, an empty one
// included, comes back as it was.
QString rotuloFiscal(const QString& nome) {
    struct Codigo {
        const char* codigo;
        const char* descricao;
    };
    static const Codigo csosn[] = {
        {"101", "Tributada com permissão de crédito"},
        {"102", "Tributada sem permissão de crédito"},
        {"103", "Isenção para faixa de receita bruta"},
        {"201", "Com permissão de crédito e com ICMS-ST"},
        {"202", "Sem permissão de crédito e com ICMS-ST"},
        {"203", "Isenção para faixa de receita e com ICMS-ST"},
        {"300", "Imune"},
        {"400", "Não tributada pelo Simples Nacional"},
        {"500", "ICMS cobrado antes por ST ou antecipação"},
        {"900", "Outros"}};
    // PIS and COFINS share one table of situations.
    static const Codigo pisCofins[] = {
        {"01", "Tributável, alíquota básica"},
        {"02", "Tributável, alíquota diferenciada"},
        {"03", "Tributável, alíquota por unidade"},
        {"04", "Monofásica, revenda a alíquota zero"},
        {"05", "Tributável por substituição tributária"},
        {"06", "Tributável a alíquota zero"},
        {"07", "Isenta da contribuição"},
        {"08", "Sem incidência da contribuição"},
        {"09", "Com suspensão da contribuição"},
        {"49", "Outras operações de saída"},
        {"50", "Crédito: receita tributada no mercado interno"},
        {"51", "Crédito: receita não tributada no mercado interno"},
        {"52", "Crédito: receita de exportação"},
        {"53", "Crédito: receitas tributadas e não tributadas"},
        {"54", "Crédito: receitas tributadas e de exportação"},
        {"55", "Crédito: receitas não tributadas e de exportação"},
        {"56", "Crédito: receitas de todos os tipos"},
        {"60", "Crédito presumido: receita tributada no mercado interno"},
        {"61", "Crédito presumido: receita não tributada no mercado interno"},
        {"62", "Crédito presumido: receita de exportação"},
        {"63", "Crédito presumido: receitas tributadas e não tributadas"},
        {"64", "Crédito presumido: receitas tributadas e de exportação"},
        {"65", "Crédito presumido: receitas não tributadas e de exportação"},
        {"66", "Crédito presumido: receitas de todos os tipos"},
        {"67", "Crédito presumido: outras operações"},
        {"70", "Aquisição sem direito a crédito"},
        {"71", "Aquisição com isenção"},
        {"72", "Aquisição com suspensão"},
        {"73", "Aquisição a alíquota zero"},
        {"74", "Aquisição sem incidência da contribuição"},
        {"75", "Aquisição por substituição tributária"},
        {"98", "Outras operações de entrada"},
        {"99", "Outras operações"}};
    // IPI needs its own table because the same code means something else there: "ipi01" is a
    // zero-rate entry, while "pis01" is the basic rate.
    static const Codigo ipi[] = {
        {"00", "Entrada com recuperação de crédito"},
        {"01", "Entrada tributada com alíquota zero"},
        {"02", "Entrada isenta"},
        {"03", "Entrada não tributada"},
        {"04", "Entrada imune"},
        {"05", "Entrada com suspensão"},
        {"49", "Outras entradas"},
        {"50", "Saída tributada"},
        {"51", "Saída tributada com alíquota zero"},
        {"52", "Saída isenta"},
        {"53", "Saída não tributada"},
        {"54", "Saída imune"},
        {"55", "Saída com suspensão"},
        {"99", "Outras saídas"}};
    // Must come before the lookup: the name has the "csosn" prefix, but "Vazio" is no code in the
    // table, so the raw name would be shown.
    if (nome == QLatin1String("csosnVazio")) return QStringLiteral("Sem CSOSN");
    auto procurar = [&nome](const QString& prefixo, const auto& tabela) -> QString {
        // An empty result stands for both a different prefix and an unknown code. A match is never
        // empty, since it holds at least the code and the dash.
        if (!nome.startsWith(prefixo)) return {};
        const QString codigo = nome.mid(prefixo.size());
        for (const Codigo& c : tabela)
            if (codigo == QLatin1String(c.codigo))
                return codigo + QStringLiteral(" - ") + QString::fromUtf8(c.descricao);
        return {};
    };
    // No prefix here begins another, so at most one of the four lookups gives a text and their
    // order does not matter.
    for (const QString& r :
         {procurar(QStringLiteral("csosn"), csosn), procurar(QStringLiteral("pis"), pisCofins),
          procurar(QStringLiteral("cof"), pisCofins), procurar(QStringLiteral("ipi"), ipi)})
        if (!r.isEmpty()) return r;
    return nome;
}

QStringList opcoesTagPgto() { return {QStringLiteral("A PRAZO"), QStringLiteral("A VISTA")}; }
QStringList opcoesDestino() {
    return {QStringLiteral("Exterior"), QStringLiteral("Interestadual"), QStringLiteral("Interna")};
}
QStringList opcoesPresenca() {
    return {QStringLiteral("Não se aplica"),
            QStringLiteral("NFC-e com entrega a domicílio"),
            QStringLiteral("Operação não presencial, outros"),
            QStringLiteral("Operação pela internet"),
            QStringLiteral("Operação por teleatendimento"),
            QStringLiteral("Operação presencial")};
}

// The values fill the struct by position, so this order must follow the order of its members. All
// come from the same lambda with one type, and a swapped pair would still compile.
CamposFiscaisVenda lerCamposFiscais(Dataset& v) {
    auto t = [&](const char* coluna) { return v[QLatin1String(coluna)].asString(); };
    return {t("CFOP"),    t("CFOP1"),           t("CSOSN"),           t("CRN"),
            t("PISCST"),  t("COFINSCST"),       t("IPICST"),          t("NFE"),
            t("TagPgto"), t("DestinoOperacao"), t("VendaPresencial"), t("Observacao")};
}

// Only the first character after trimming decides: " 6102" gives "Interestadual", "5102" gives
// "Interna". Any text not starting with 2 or 6, an empty one included, gives "Interna".
QString destinoDoCfop(const QString& cfop) {
    const QString c = cfop.trimmed();
    return c.startsWith(QLatin1Char('2')) || c.startsWith(QLatin1Char('6')) ? QStringLiteral("Interestadual")
                                                                            : QStringLiteral("Interna");
}

// The status test sits in the update itself, so no other station can finalise the sale between a
// check and the write. "Status is null" is tested apart because in SQL a null compared with "not
// in" is not true, and a sale without status would be skipped. Longer texts are cut without
// notice, and only the CFOP is trimmed first.
bool gravarCamposFiscais(Database& db, qint64 venda, const CamposFiscaisVenda& c) {
    // The columns' widths bound what is kept.
    const int alterados = db.execute(
        QStringLiteral(
            "update Venda set CFOP = :PAR1, CFOP1 = :PAR2, CSOSN = :PAR3, CRN = :PAR4, PISCST = :PAR5, "
            "COFINSCST = :PAR6, IPICST = :PAR7, NFE = :PAR8, TagPgto = :PAR9, DestinoOperacao = :PAR10, "
            "VendaPresencial = :PAR11, Observacao = :PAR12 where Codigo = :PAR13 and (Status is null or "
            "Status not in (:PAR14, :PAR15, :PAR16, :PAR17))"),
        {{"PAR1", c.cfop.trimmed().left(10)},
         {"PAR2", c.cfop1.left(180)},
         {"PAR3", c.csosn.left(15)},
         {"PAR4", c.crn.left(40)},
         {"PAR5", c.pisCst.left(20)},
         {"PAR6", c.cofinsCst.left(20)},
         {"PAR7", c.ipiCst.left(20)},
         {"PAR8", c.nfe.left(300)},
         {"PAR9", c.tagPgto.left(20)},
         {"PAR10", c.destinoOperacao.left(30)},
         {"PAR11", c.vendaPresencial.left(60)},
         {"PAR12", c.observacao.left(1000)},
         {"PAR13", venda},
         {"PAR14", statusFinais()[0]},
         {"PAR15", statusFinais()[1]},
         {"PAR16", statusFinais()[2]},
         {"PAR17", statusFinais()[3]}});
    // False means that no row matched: the sale does not exist or already has a final status.
    return alterados == 1;
}

// Marks as sent the sales that are still billed and already have an NFC-e number; a null or zero
// number leaves the sale alone. Each sale is its own statement and no transaction is opened here,
// so a failure midway keeps the earlier changes unless the caller holds one. Repeating a sale is
// harmless: for {7, 7} the second update no longer finds the billed status, and the count is 1.
int ajustarStatusFaturadas(Database& db, const QList<qint64>& vendas) {
    int ajustadas = 0;
    for (qint64 v : vendas)
        ajustadas += db.execute(
            QStringLiteral("update Venda set Status = :PAR1 where Codigo = :PAR2 and "
                           "Status = :PAR3 and NumNFCE > 0"),
            {{"PAR1", status::kNfceEnviada}, {"PAR2", v}, {"PAR3", status::kFaturada}});
    return ajustadas;
}

}  // namespace zv

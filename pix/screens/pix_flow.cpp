/*
 * Holds the rules of the PIX flow apart from the form: what the panel shows, which buttons apply,
 * how amounts and the payer are read, and how a charge is put together and its answer judged.
 * prepararCobranca fills the provider's request, and lerCobranca later turns the answer into a
 * reading that callers may use only when `valida` is true. The functions keep no state of their
 * own; the request they fill belongs to the provider object passed in.
 */
#include "pix/screens/pix_flow.h"

#include <QDateTime>

#include <algorithm>

#include "pix/psp/zv_psp.h"

namespace zv::pix {

namespace {

// A row tests one thing only: the error flag if `erro` is set, else the refund if it names one,
// else the charge status.
struct StatusRow {
    bool erro;
    TZvPIXStatusDevolucao devolucao;  // stdNENHUM: any
    TZvPIXStatusCobranca cobranca;    // stcNENHUM: any
    const char* caption;
    QRgb color;  // 0: the highlight colour
};

// The panel's rows, checked in order; the last one is the free flow.
constexpr StatusRow kRows[] = {
    {true, stdNENHUM, stcNENHUM, kErro, 0xFF0000},
    {false, stdEM_PROCESSAMENTO, stcNENHUM, "DEVOLUÇAO PENDENTE", 0x303C52},
    {false, stdDEVOLVIDO, stcNENHUM, "PAGAMENTO DEVOLVIDO", 0x9A9A9A},
    {false, stdNAO_REALIZADO, stcNENHUM, "DEVOLUÇÃO NÃO REALIZADA", 0x303C52},
    {false, stdNENHUM, stcATIVA, kAguardando, 0xE3DA1A},
    {false, stdNENHUM, stcCONCLUIDA, kFinalizado, 0x1FE309},
    {false, stdNENHUM, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, "PAGAMENTO CANCELADO", 0xEA0006},
    {false, stdNENHUM, stcREMOVIDA_PELO_PSP, "CANCELADO PELO PSP", 0xEA0006},
};

// The unsigned char parameter matters, since tolower is undefined for negative char values.
std::string semTracos(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Refund rows stand before charge rows because a refunded charge may still be stcCONCLUIDA: with
// stdDEVOLVIDO it shows "PAGAMENTO DEVOLVIDO", not the finished caption. An error hides both.
FluxoVisual visualDoFluxo(bool emErro, TZvPIXStatusCobranca cobranca, TZvPIXStatusDevolucao devolucao) {
    for (const StatusRow& r : kRows) {
        const bool fits = r.erro                     ? emErro
                          : r.devolucao != stdNENHUM ? devolucao == r.devolucao
                                                     : cobranca == r.cobranca;
        if (fits) return {QString::fromUtf8(r.caption), QColor(r.color)};
    }
    // The invalid QColor marks a flow with no colour of its own.
    return {QString::fromLatin1(kVendendo), QColor()};
}

FluxoBotoes botoesDoFluxo(const TFluxoPagtoDados& d) {
    FluxoBotoes b;
    const bool livre = d.StatusCobranca == stcNENHUM && d.StatusDevolucao == stdNENHUM;
    b.grupos = livre;
    b.gerarVisivel = livre;
    b.gerarHabilitado = livre && d.Total > Currency();
    b.qrVisivel = d.StatusCobranca == stcATIVA;
    // Any refund state hides the refund button, stdNAO_REALIZADO included.
    b.estornarVisivel = d.StatusCobranca == stcCONCLUIDA && d.StatusDevolucao == stdNENHUM;
    b.novaVendaVisivel = d.StatusCobranca != stcNENHUM || d.StatusDevolucao == stdDEVOLVIDO;
    b.incluirHabilitado = d.StatusCobranca == stcNENHUM ||
                          d.StatusCobranca == stcREMOVIDA_PELO_USUARIO_RECEBEDOR ||
                          d.StatusCobranca == stcREMOVIDA_PELO_PSP;
    return b;
}

QString totalTexto(Currency total) { return QStringLiteral("R$ ") + valorCelula(total); }

QString valorCelula(Currency valor) { return QString::fromStdString(valor.formatBR(2)); }

// Dots are thousands marks here, so "1.234,50" is parsed as "1234,50". Text that does not parse
// counts as zero.
Currency valorDaCelula(const QString& cell) {
    QString t = cell;
    t.remove(QLatin1Char('.'));
    return Currency::parseBR(t.trimmed().toStdString()).value_or(Currency());
}

// Unlike valorDaCelula, text that does not parse gives nullopt, so the caller can tell a typing
// error from a typed zero.
std::optional<Currency> valorDigitado(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char('.'));
    return Currency::parseBR(t.toStdString());
}

// The all-zero document or a blank name gives a default Devedor. A name without digits in the
// document gives SemDocumento, which prepararCobranca does not send. Otherwise the digit count
// decides: 11 go to cpf, 14 to cnpj.
Devedor devedorDoFluxo(const QString& documento, const QString& nome) {
    Devedor d;
    if (documento == QLatin1String("00000000000")) return d;
    const QString n = nome.trimmed();
    if (n.isEmpty()) return d;
    QString digitos;
    for (const QChar c : documento)
        if (c.isDigit()) digitos += c;
    d.nome = n.toStdString();
    if (digitos.isEmpty()) {
        d.situacao = Devedor::Situacao::SemDocumento;
        return d;
    }
    d.situacao = Devedor::Situacao::Informado;
    (digitos.size() < 12 ? d.cpf : d.cnpj) = digitos.toStdString();
    return d;
}

// The price loses its thousands dots but keeps the comma: "1.234,50" goes out as "1234,50".
std::string itemShipay(const ItemFluxo& item) {
    QString preco = item.valor;
    preco.remove(QLatin1Char('.'));
    return "ean=" + item.ean.toStdString() + "\nitem_title=" + item.descricao.toStdString() +
           "\nquantity=1\nsku=" + item.ean.toStdString() + "\nunit_price=" + preco.toStdString();
}

void prepararCobranca(TZvPSP& psp, bool shipay, Currency total, int expiracao, const Devedor& devedor,
                      const std::vector<ItemFluxo>& itens, const std::string& orderRef) {
    TZvPIXCobSolicitada& cob = psp.epCob().CobSolicitada();
    // The request object lives in the provider and is used again, so what an earlier charge left,
    // such as its payer or items, has to go first.
    cob.Clear();
    if (!psp.ChavePIX().empty()) cob.setChave(psp.ChavePIX());
    cob.calendario().setExpiracao(expiracao);
    if (devedor.situacao == Devedor::Situacao::Informado) {
        cob.devedor().setNome(devedor.nome);
        if (!devedor.cpf.empty())
            cob.devedor().setCpf(devedor.cpf);
        else
            cob.devedor().setCnpj(devedor.cnpj);
    }
    if (shipay) {
        auto& ref = cob.infoAdicionais().New();
        ref.setNome("order_ref");
        ref.setValor(orderRef);
        // Items are numbered from 1, in the order given: item_1, item_2 and so on.
        int n = 0;
        for (const ItemFluxo& item : itens) {
            auto& info = cob.infoAdicionais().New();
            info.setNome("item_" + std::to_string(++n));
            info.setValor(itemShipay(item));
        }
    }
    cob.valor().setOriginal(total.rounded(4));
}

LeituraCobranca lerCobranca(TZvPIXCobCompleta& cob, const std::string& txid, bool shipay, Currency cobrado) {
    LeituraCobranca l;
    if (cob.status() == stcNENHUM || cob.txId().empty()) {
        l.erro = QStringLiteral("Resposta do provedor sem a situação da cobrança.");
        return l;
    }
    if (!mesmoTxid(cob.txId(), txid)) {
        l.erro = QStringLiteral("O provedor respondeu sobre outra cobrança (%1).")
                     .arg(QString::fromStdString(cob.txId()));
        return l;
    }
    l.valida = true;
    l.status = cob.status();
    // The e2e and the refund state come from the first payment listed, while `pago` below adds up
    // all of them.
    if (cob.pix().Count() > 0) {
        const TZvPIX& p = cob.pix()[0];
        l.e2e = p.endToEndId();
        if (p.devolucoes().Count() > 0) l.devolucao = p.devolucoes()[0].status();
    }
    for (int i = 0; i < cob.pix().Count(); ++i) l.pago += cob.pix()[i].valor();
    // A charge read as paid must show the payment it was paid with, of its
    // whole amount, whatever the provider: an answer that says "paid" and
    // lists no payment says nothing of what was paid.
    if (l.status == stcCONCLUIDA && (cob.pix().Count() == 0 || l.e2e.empty())) {
        l.valida = false;
        l.erro = QStringLiteral("O provedor deu a cobrança como concluída sem o pagamento.");
        return l;
    }
    // The provider's own amount is used only when the caller has none above zero to compare with.
    const Currency devido = cobrado > Currency() ? cobrado : cob.valor().original();
    // Compared in whole cents: for a charge of 10,00, payments of 6,00 and 4,00 pass and 9,99 is
    // refused. Other statuses are not held to the amount.
    if (l.status == stcCONCLUIDA && l.pago.rounded(2) < devido.rounded(2)) {
        l.valida = false;
        l.erro = QStringLiteral("O provedor deu a cobrança de %1 como paga com %2: o pagamento não cobre a cobrança.")
                     .arg(totalTexto(devido), totalTexto(l.pago));
        return l;
    }
    // The e2e names the payment unless a shipay answer carries an order_id, which then replaces
    // it.
    l.chavePagamento = l.e2e;
    if (shipay)
        if (auto* id = cob.infoAdicionais().Find("order_id")) l.chavePagamento = id->valor();
    return l;
}

// Without a txid the charge could not be followed: mesmoTxid refuses an empty one in each later
// answer.
bool cobrancaCriadaLegivel(const TZvPIXCobGerada& cob) { return !cob.txId().empty(); }

TZvPIXStatusDevolucao devolucaoPedida(const TZvPIX& pix) {
    if (pix.devolucoes().Count() == 0) return stdNAO_REALIZADO;
    return pix.devolucoes()[0].status();
}

// Each capital E is replaced, not just the leading one: "E12E3" gives "D12D3". The same payment
// gives the same id each time.
std::string idDevolucao(const std::string& e2e) {
    std::string id = e2e;
    std::replace(id.begin(), id.end(), 'E', 'D');
    return id;
}

// Dashes and letter case are ignored, so "AB-12" matches "ab12". The test on `a` keeps two empty
// txids from counting as the same charge.
bool mesmoTxid(const std::string& a, const std::string& b) {
    return !a.empty() && semTracos(a) == semTracos(b);
}

}  // namespace zv::pix

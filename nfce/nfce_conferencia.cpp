#include "nfce/nfce_conferencia.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "app/dm1.h"
#include "nfe/model/gerador.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// What a note carries besides its own text when it is sent: the signature
// (its fixed part, the digest and the signature value of a key of up to
// 4096 bits) beside the signer's certificate, the QR code group and the
// batch around the note.
constexpr std::size_t kAssinaturaSemCertificado = 2400;
constexpr std::size_t kCertificadoPresumido = 4096;
constexpr std::size_t kQrCodeELote = 1400;

// The code the shop knows a product by (Cad_prod.Codigo) for an item's
// product index; the index itself when the catalogue does not say.
QString codigoDoProduto(const std::string& indice) {
    bool ok = false;
    const qint64 i = q(indice).trimmed().toLongLong(&ok);
    if (!ok || !DM1) return q(indice);
    try {
        const QVariant c = DM1->Database->scalar(QStringLiteral("select Codigo from Cad_prod where Indice = :PAR1"),
                                                 {{"PAR1", i}});
        if (c.isValid() && !c.isNull() && !c.toString().trimmed().isEmpty()) return c.toString().trimmed();
    } catch (const std::exception&) {
    }
    return q(indice);
}

// "o item 3 ("X-BURGUER")", or with a capital letter.
QString oItem(const TProd& p, bool inicio = false) {
    const QString descricao = q(p.xProd).trimmed();
    const QString artigo = inicio ? QStringLiteral("O") : QStringLiteral("o");
    return descricao.isEmpty() ? QStringLiteral("%1 item %2").arg(artigo).arg(p.nItem)
                               : QStringLiteral("%1 item %2 (\"%3\")").arg(artigo).arg(p.nItem).arg(descricao);
}

// What an item may take of the message at most: its elements and values
// with every text escaped at its widest ("&quot;" for one character).
std::size_t limiteDoItem(const TDetCollectionItem& d) {
    const TProd& p = d.Prod;
    std::size_t textos = p.cProd.size() + p.cEAN.size() + p.cEANTrib.size() + p.xProd.size() + p.NCM.size() +
                         p.CFOP.size() + p.uCom.size() + p.uTrib.size() + d.infAdProd.size();
    for (int i = 0; i < p.rastro.Count(); ++i) textos += p.rastro.Items(i).nLote.size() + 120;
    for (int i = 0; i < p.med.Count(); ++i)
        textos += p.med.Items(i).cProdANVISA.size() + p.med.Items(i).xMotivoIsencao.size() + 120;
    return 1600 + 6 * textos;
}

[[noreturn]] void recusar(const QString& motivo) { throw NFCeNotaRecusada(motivo.toStdString()); }

// The sale split so that each part's note fits: how many parts, and about
// how many items each.
QString dividir(int itens, double partes) {
    const int n = std::max(2, static_cast<int>(std::ceil(partes)));
    return QStringLiteral("Divida a venda em %1 vendas de até %2 itens cada (tire itens desta venda e registre-os "
                          "em outra) e receba cada uma com a sua NFC-e.")
        .arg(n)
        .arg(std::max(1, itens / n));
}

void conferirItens(TZvNFe& componente, const TNFe& nfe, const std::vector<ItemSemProduto>& semProduto) {
    const auto& geral = componente.Configuracoes().Geral();
    if (!semProduto.empty()) {
        const ItemSemProduto& i = semProduto.front();
        recusar(QStringLiteral("O item %1 (\"%2\") não corresponde a nenhum produto do cadastro: a NFC-e precisa "
                               "dos dados fiscais do produto. Troque o item por um produto cadastrado (ou, num "
                               "pedido on-line, indique o produto que o representa em ProdutoZP.txt).")
                    .arg(i.nItem)
                    .arg(i.descricao.trimmed()));
    }
    static const QRegularExpression ncmValido(QStringLiteral("^([0-9]{2}|[0-9]{8})$"));
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const TProd& p = nfe.Det.Items(i).Prod;
        const QString produto = QStringLiteral("Corrija o produto %1 no cadastro de produtos e receba a venda de novo.")
                                    .arg(codigoDoProduto(p.cProd));
        if (!textoAceitoNaNota(p.xProd, geral.RetirarAcentos, geral.RetirarEspacos))
            recusar(QStringLiteral("A descrição d%1 não serve para a NFC-e: sem letras nem números que a nota aceite "
                                   "(ela fica vazia). ")
                        .arg(oItem(p)) +
                    produto);
        if (!textoAceitoNaNota(p.cProd, geral.RetirarAcentos, geral.RetirarEspacos))
            recusar(QStringLiteral("%1 está sem código de produto. ").arg(oItem(p, true)) + produto);
        if (!ncmValido.match(q(p.NCM).trimmed()).hasMatch())
            recusar(QStringLiteral("%1 está sem NCM válido (\"%2\"): a NFC-e exige o NCM de 8 dígitos do produto. ")
                        .arg(oItem(p, true), q(p.NCM)) +
                    produto);
        if (!textoAceitoNaNota(p.uCom, geral.RetirarAcentos, geral.RetirarEspacos))
            recusar(QStringLiteral("%1 está sem unidade de medida (UN). ").arg(oItem(p, true)) + produto);
    }
}

// The recipient as the writer writes it: only with a document, and its
// address only with a street.
void conferirCliente(TZvNFe& componente, const TNFe& nfe) {
    if (nfe.Dest.CNPJCPF.empty() && nfe.Dest.idEstrangeiro.empty()) return;
    const auto& geral = componente.Configuracoes().Geral();
    auto aceito = [&](const std::string& t) { return textoAceitoNaNota(t, geral.RetirarAcentos, geral.RetirarEspacos); };
    const QString nome = q(nfe.Dest.xNome).trimmed();
    // The customer as the register names them: the note's name, else the
    // sale's customer.
    QString registro = nome;
    if (registro.isEmpty() && DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty())
        registro = DM1->Venda["Cliente"].asString().trimmed();
    const QString cliente = registro.isEmpty() ? QStringLiteral("do CPF/CNPJ %1").arg(q(nfe.Dest.CNPJCPF)) : registro;
    const QString mendar = QStringLiteral(" Complete o cadastro do cliente %1 (Clientes) e receba a venda de novo.")
                               .arg(cliente);
    if (!nfe.Dest.xNome.empty() && (!aceito(nfe.Dest.xNome) || nome.size() < 2))
        recusar(QStringLiteral("O nome do cliente (\"%1\") não serve para a NFC-e.").arg(nome) + mendar);
    const TEndereco& e = nfe.Dest.EnderDest;
    if (e.xLgr.empty()) return;
    QStringList faltam;
    if (!aceito(e.xLgr) || q(e.xLgr).trimmed().size() < 2) faltam << QStringLiteral("endereço");
    if (!aceito(e.nro)) faltam << QStringLiteral("número");
    if (!aceito(e.xBairro) || q(e.xBairro).trimmed().size() < 2) faltam << QStringLiteral("bairro");
    if (e.cMun < 1000000 || e.cMun > 9999999) faltam << QStringLiteral("código da cidade (IBGE)");
    if (!aceito(e.xMun) || q(e.xMun).trimmed().size() < 2) faltam << QStringLiteral("cidade");
    if (e.UF.size() != 2) faltam << QStringLiteral("UF");
    if (!faltam.isEmpty())
        recusar(QStringLiteral("O endereço do cliente %1 está incompleto para a NFC-e: falta %2.")
                    .arg(cliente, faltam.join(QStringLiteral(", "))) +
                mendar);
}

}  // namespace

bool textoAceitoNaNota(const std::string& texto, bool retirarAcentos, bool retirarEspacos) {
    TGerador g;
    g.Opcoes.RetirarAcentos = retirarAcentos;
    g.Opcoes.RetirarEspacos = retirarEspacos;
    const QString escrito = QString::fromStdString(g.TratarTextoXML(texto));
    if (escrito.trimmed().isEmpty()) return false;
    // The layout's texts: blanks and the characters from "!" to "ÿ".
    return std::all_of(escrito.begin(), escrito.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0xFF; });
}

std::size_t tamanhoDoEnvio(TZvNFe& componente, NotaFiscal& nota) {
    // A copy of the note written apart: the note itself keeps its state.
    NotaFiscal rascunho(componente.NotasFiscais());
    rascunho.NFe().Assign(nota.NFe());
    rascunho.NFe().Ide.nNF = 999999999;
    rascunho.NFe().Ide.cNF = 99999999;
    const std::size_t escrito = rascunho.GerarXML().size();
    std::size_t certificado = kCertificadoPresumido;
    try {
        certificado = std::max<std::size_t>(componente.SSL().CertificadoBase64().size(), 1);
    } catch (const std::exception&) {
        // The send says what is wrong with the certificate.
    }
    return escrito + kAssinaturaSemCertificado + certificado + kQrCodeELote;
}

void conferirNotaAntesDoNumero(TZvNFe& componente, NotaFiscal& nota, const std::vector<ItemSemProduto>& semProduto) {
    const TNFe& nfe = nota.NFe();
    const int itens = nfe.Det.Count();
    if (itens > kMaximoDeItensNFCe)
        recusar(QStringLiteral("A venda tem %1 itens: uma NFC-e leva no máximo %2. ").arg(itens).arg(kMaximoDeItensNFCe) +
                dividir(itens, static_cast<double>(itens) / kMaximoDeItensNFCe));
    conferirItens(componente, nfe, semProduto);
    conferirCliente(componente, nfe);
    // A note that cannot reach the limit at its widest is not written
    // twice to know it (the common sale of some items).
    std::size_t limite = 40000 + kCertificadoPresumido + 6 * (nfe.InfAdic.infCpl.size() + nfe.InfAdic.infAdFisco.size());
    for (int i = 0; i < itens && limite <= kMaximoDoEnvio; ++i) limite += limiteDoItem(nfe.Det.Items(i));
    if (limite <= kMaximoDoEnvio) return;
    const std::size_t tamanho = tamanhoDoEnvio(componente, nota);
    if (tamanho <= kMaximoDoEnvio) return;
    recusar(QStringLiteral("A NFC-e desta venda de %1 itens teria cerca de %2 KB, e a SEFAZ aceita até 500 KB por "
                           "nota. ")
                .arg(itens)
                .arg(tamanho / 1024) +
            dividir(itens, static_cast<double>(tamanho) / (kMaximoDoEnvio * 0.95)));
}

}  // namespace zv

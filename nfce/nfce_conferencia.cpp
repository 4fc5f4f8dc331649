#include "nfce/nfce_conferencia.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "nfce/nfce_settings.h"
#include "nfe/model/access_key.h"
#include "nfe/model/code_tables.h"
#include "nfe/model/field_checks.h"
#include "nfe/model/gerador.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"
#include "station/dm1.h"

namespace zv {

namespace {

QString qConf(const std::string& s) { return QString::fromStdString(s); }

// What the message carries besides the note: the batch around it.
constexpr std::size_t kLote = 400;
// The placeholder signature: a digest of SHA-1, a signature value of a key
// of 4096 bits and, when the station's certificate cannot be read, a
// certificate of 4096 characters.
constexpr int kBytesDoDigest = 20;
constexpr int kBytesDaAssinatura = 512;
constexpr std::size_t kCertificadoPresumido = 4096;
// The layout's longest item description and customer's name.
constexpr int kMaximoDaDescricao = 120;
constexpr int kMaximoDoNome = 60;
// The widest number and numeric code.
constexpr int kNumeroMaisLargo = 999999999;
constexpr int kCodigoMaisLargo = 99999999;

// The code the shop knows a product by (Cad_prod.Codigo) for an item's
// product index; the index itself when the catalogue does not say.
QString codigoDoProduto(const std::string& indice) {
    bool ok = false;
    const qint64 i = qConf(indice).trimmed().toLongLong(&ok);
    if (!ok || !DM1) return qConf(indice);
    try {
        const QVariant c = DM1->Database->scalar(QStringLiteral("select Codigo from Cad_prod where Indice = :PAR1"),
                                                 {{"PAR1", i}});
        if (c.isValid() && !c.isNull() && !c.toString().trimmed().isEmpty()) return c.toString().trimmed();
    } catch (const std::exception&) {
    }
    return qConf(indice);
}

// "o item 3 ("X-BURGUER")", or with a capital letter.
QString oItem(const TProd& p, bool inicio = false) {
    const QString descricao = qConf(p.xProd).trimmed();
    const QString artigo = inicio ? QStringLiteral("O") : QStringLiteral("o");
    return descricao.isEmpty() ? QStringLiteral("%1 item %2").arg(artigo).arg(p.nItem)
                               : QStringLiteral("%1 item %2 (\"%3\")").arg(artigo).arg(p.nItem).arg(descricao);
}

// Where to mend an item's product. The item keeps the description it was
// rung up with: that one is mended on the sale too, the item registered
// again.
QString corrijaOProduto(const TProd& p, bool descricao = false) {
    if (descricao)
        return QStringLiteral(
                   "Corrija o produto %1 no cadastro de produtos, tire o item %2 da venda e registre-o de "
                   "novo (o item leva a descrição que o produto tinha quando foi registrado), e receba a "
                   "venda de novo.")
            .arg(codigoDoProduto(p.cProd))
            .arg(p.nItem);
    return QStringLiteral("Corrija o produto %1 no cadastro de produtos e receba a venda de novo.")
        .arg(codigoDoProduto(p.cProd));
}

// The customer as the register names them: the note's name, else the
// sale's customer, else the document.
QString oCliente(const TNFe& nfe) {
    QString registro = qConf(nfe.Dest.xNome).trimmed();
    if (registro.isEmpty() && DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty())
        registro = DM1->Venda["Cliente"].asString().trimmed();
    return registro.isEmpty() ? QStringLiteral("do CPF/CNPJ %1").arg(qConf(nfe.Dest.CNPJCPF)) : registro;
}

QString corrijaOCliente(const TNFe& nfe) {
    return QStringLiteral(" Complete o cadastro do cliente %1 (Clientes) e receba a venda de novo.")
        .arg(oCliente(nfe));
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
        const QString produto = corrijaOProduto(p);
        if (!textoAceitoNaNota(p.xProd, geral.RetirarAcentos, geral.RetirarEspacos))
            recusar(QStringLiteral(
                        "A descrição d%1 não serve para a NFC-e: sem letras nem números que a nota aceite "
                        "(ela fica vazia). ")
                        .arg(oItem(p)) +
                    corrijaOProduto(p, true));
        // The description as it goes in production (homologation writes
        // its own text in the first item).
        if (const int n = tamanhoNaNota(p.xProd, geral.RetirarAcentos, geral.RetirarEspacos);
            n > kMaximoDaDescricao)
            recusar(QStringLiteral("%1: a descrição tem %2 caracteres, e a NFC-e aceita no máximo %3. ")
                        .arg(oItem(p, true))
                        .arg(n)
                        .arg(kMaximoDaDescricao) +
                    corrijaOProduto(p, true));
        if (!textoAceitoNaNota(p.cProd, geral.RetirarAcentos, geral.RetirarEspacos))
            recusar(QStringLiteral("%1 está sem código de produto. ").arg(oItem(p, true)) + produto);
        if (!ncmValido.match(qConf(p.NCM).trimmed()).hasMatch())
            recusar(QStringLiteral("%1 está sem NCM válido (\"%2\"): a NFC-e exige o NCM de 8 dígitos do produto. ")
                        .arg(oItem(p, true), qConf(p.NCM)) +
                    produto);
        if (!textoAceitoNaNota(p.uCom, geral.RetirarAcentos, geral.RetirarEspacos))
            recusar(QStringLiteral("%1 está sem unidade de medida (UN). ").arg(oItem(p, true)) + produto);
        // The bar code: a GTIN, whose check digit the authority checks, or
        // none ("SEM GTIN").
        for (const std::string* gtin : {&p.cEAN, &p.cEANTrib}) {
            if (*gtin == "SEM GTIN" || gtin->empty()) continue;
            if (!TZvValidador::GTINValido(*gtin))
                recusar(QStringLiteral(
                            "O código de barras (EAN) \"%1\" d%2 não é um GTIN que a NFC-e aceite: ele "
                            "tem 8, 12, 13 ou 14 dígitos, o último o dígito verificador (deixe-o vazio "
                            "se o produto não tem código de barras). ")
                            .arg(qConf(*gtin), oItem(p)) +
                        produto);
        }
    }
}

// The recipient as the writer writes it: only with a document, and its
// address only with a street.
void conferirCliente(TZvNFe& componente, const TNFe& nfe) {
    if (nfe.Dest.CNPJCPF.empty() && nfe.Dest.idEstrangeiro.empty()) return;
    const auto& geral = componente.Configuracoes().Geral();
    auto aceito = [&](const std::string& t) { return textoAceitoNaNota(t, geral.RetirarAcentos, geral.RetirarEspacos); };
    const QString nome = qConf(nfe.Dest.xNome).trimmed();
    const QString cliente = oCliente(nfe);
    const QString mendar = corrijaOCliente(nfe);
    if (!nfe.Dest.xNome.empty() && (!aceito(nfe.Dest.xNome) || nome.size() < 2))
        recusar(QStringLiteral("O nome do cliente (\"%1\") não serve para a NFC-e.").arg(nome) + mendar);
    // The name as it goes in production (homologation writes its own).
    if (const int n = tamanhoNaNota(nfe.Dest.xNome, geral.RetirarAcentos, geral.RetirarEspacos);
        n > kMaximoDoNome)
        recusar(QStringLiteral("O cliente %1: o nome tem %2 caracteres, e a NFC-e aceita no máximo %3.")
                    .arg(cliente)
                    .arg(n)
                    .arg(kMaximoDoNome) +
                mendar);
    const TEndereco& e = nfe.Dest.EnderDest;
    if (e.xLgr.empty()) return;
    QStringList faltam;
    if (!aceito(e.xLgr) || qConf(e.xLgr).trimmed().size() < 2) faltam << QStringLiteral("endereço");
    if (!aceito(e.nro)) faltam << QStringLiteral("número");
    if (!aceito(e.xBairro) || qConf(e.xBairro).trimmed().size() < 2) faltam << QStringLiteral("bairro");
    if (e.cMun < 1000000 || e.cMun > 9999999) faltam << QStringLiteral("código da cidade (IBGE)");
    if (!aceito(e.xMun) || qConf(e.xMun).trimmed().size() < 2) faltam << QStringLiteral("cidade");
    if (e.UF.size() != 2) faltam << QStringLiteral("UF");
    if (!faltam.isEmpty())
        recusar(QStringLiteral("O endereço do cliente %1 está incompleto para a NFC-e: falta %2.")
                    .arg(cliente, faltam.join(QStringLiteral(", "))) +
                mendar);
    // The city's code is one of the customer's state, its check digit right.
    const int estado = SiglaUFToCodigoUF(str::UpperCase(str::Trim(e.UF)));
    if (!CodigoMunicipioValido(e.cMun) || estado <= 0 || e.cMun / 100000 != estado)
        recusar(QStringLiteral(
                    "O código da cidade (IBGE) %1 do cliente %2 não é o de uma cidade de %3: confira o "
                    "código (7 dígitos, os dois primeiros do estado) e a UF.")
                    .arg(e.cMun)
                    .arg(cliente, qConf(e.UF).trimmed()) +
                mendar);
}

QString finalidade(TpcnFinalidadeNFe f) {
    switch (f) {
        case fnComplementar:
            return QStringLiteral("complementar");
        case fnAjuste:
            return QStringLiteral("de ajuste");
        case fnDevolucao:
            return QStringLiteral("devolução");
        default:
            return QStringLiteral("normal");
    }
}

// The note's identification as the settings and the sale give it: an
// emission form the authority takes NFC-e in (its QR code says which:
// normal, or the contingencies 3, 4 and offline), and referenced notes
// that name their note.
void conferirIdentificacao(TZvNFe& componente, const TNFe& nfe) {
    const TpcnTipoEmissao forma = componente.Configuracoes().Geral().FormaEmissao;
    if (forma != teNormal && forma != teSCAN && forma != teDPEC && forma != teOffLine)
        recusar(QStringLiteral(
                    "A forma de emissão da Config. NFCE (%1) não serve para NFC-e: a SEFAZ recebe NFC-e "
                    "emitidas normalmente ou em contingência offline. Escolha \"Normal\" (ou ligue a "
                    "contingência offline) na Config. NFCE e receba a venda de novo.")
                    .arg(rotulosFormaEmissao().value(str::StrToIntDef(TipoEmissaoToCodigo(forma), 0) - 1)));
    for (int i = 0; i < nfe.Ide.NFref.Count(); ++i) {
        const TNFrefCollectionItem& r = nfe.Ide.NFref.Items(i);
        const bool outra = !r.refNFeSig.empty() || !r.refCTe.empty() || r.RefNF.nNF > 0 || r.RefNFP.nNF > 0 ||
                           !r.RefECF.nCOO.empty();
        if (outra) continue;
        if (!ChaveNFeConfere(r.refNFe))
            recusar(QStringLiteral(
                        "A venda é de finalidade %1 e a nota que ela referencia não tem chave de acesso "
                        "válida (\"%2\"): informe a chave (44 dígitos) da nota referenciada, ou mude a "
                        "finalidade da venda, na tela Gerar NFCE (Impostos), e gere a nota de novo.")
                        .arg(finalidade(nfe.Ide.finNFe), qConf(r.refNFe)));
    }
}

// ------------------------------------------------------------ the draft

// The note written whole as it would be sent, but under the widest number
// and code, with a placeholder signature as long as the station's and its
// QR code and consult address: its text while it lives; the note is put
// back as it was when it goes.
class NotaProvisoria {
public:
    NotaProvisoria(TZvNFe& componente, NotaFiscal& nota) : nota_(nota), nfe_(nota.NFe()) {
        TIde& ide = nfe_.Ide;
        TSignature& s = nfe_.signature;
        antes_ = {ide.nNF,
                  ide.cNF,
                  s.DigestValue,
                  s.SignatureValue,
                  s.X509Certificate,
                  s.URI,
                  nfe_.infNFeSupl.qrCode,
                  nfe_.infNFeSupl.urlChave,
                  nfe_.infNFe.ID,
                  nota.XMLOriginal()};
        ide.nNF = kNumeroMaisLargo;
        ide.cNF = kCodigoMaisLargo;
        std::string certificado;
        try {
            certificado = componente.SSL().CertificadoBase64();
        } catch (const std::exception&) {
            // The send says what is wrong with the certificate.
        }
        if (certificado.empty()) certificado = std::string(kCertificadoPresumido, 'A');
        s.DigestValue = QByteArray(kBytesDoDigest, '\0').toBase64().toStdString();
        s.SignatureValue = QByteArray(kBytesDaAssinatura, '\0').toBase64().toStdString();
        s.X509Certificate = std::move(certificado);
        if (ide.modelo == 65 || componente.Configuracoes().Geral().ModeloDF == moNFCe) {
            // The key the writer will compose, for the QR code that repeats it.
            const auto& conf = componente.Configuracoes();
            const std::string cnpjCpf =
                str::Trim(nfe_.Avulsa.CNPJ).empty() ? nfe_.Emit.CNPJCPF : nfe_.Avulsa.CNPJ;
            const TpcnTipoAmbiente ambiente = conf.WebServices().Ambiente;
            const double versao = VersaoDFToNumero(conf.Geral().VersaoDF);
            const std::string chave = ComporChaveNFe(
                ide.cUF, cnpjCpf, ide.serie, ide.dEmi, ide.nNF,
                str::StrToIntDef(TipoEmissaoToCodigo(conf.Geral().FormaEmissao), 0), ide.cNF, 65);
            const std::string destinatario = !nfe_.Dest.idEstrangeiro.empty()
                                                 ? nfe_.Dest.idEstrangeiro
                                                 : str::Trim(str::OnlyNumber(nfe_.Dest.CNPJCPF));
            nfe_.infNFeSupl.qrCode = componente.GetURLQRCode(ide.cUF, ambiente, chave, destinatario, ide.dEmi,
                                                             nfe_.Total.ICMSTot.vNF, nfe_.Total.ICMSTot.vICMS,
                                                             s.DigestValue, versao);
            if (versao >= 4)
                nfe_.infNFeSupl.urlChave = componente.GetURLConsultaNFCe(ide.cUF, ambiente, versao);
        }
        xml_ = nota.GerarXML();
    }
    ~NotaProvisoria() {
        TIde& ide = nfe_.Ide;
        TSignature& s = nfe_.signature;
        ide.nNF = antes_.nNF;
        ide.cNF = antes_.cNF;
        s.DigestValue = antes_.digest;
        s.SignatureValue = antes_.assinatura;
        s.X509Certificate = antes_.certificado;
        s.URI = antes_.uri;
        nfe_.infNFeSupl.qrCode = antes_.qrCode;
        nfe_.infNFeSupl.urlChave = antes_.urlChave;
        nfe_.infNFe.ID = antes_.id;
        nota_.SetXMLOriginal(antes_.xml);
    }
    NotaProvisoria(const NotaProvisoria&) = delete;
    NotaProvisoria& operator=(const NotaProvisoria&) = delete;

    const std::string& xml() const { return xml_; }
    // The NFe element alone, as the schema takes it.
    std::string documento() const {
        const std::size_t inicio = xml_.find("<NFe");
        return inicio == std::string::npos ? xml_ : xml_.substr(inicio);
    }

private:
    NotaFiscal& nota_;
    TNFe& nfe_;
    struct {
        int nNF, cNF;
        std::string digest, assinatura, certificado, uri, qrCode, urlChave, id, xml;
    } antes_;
    std::string xml_;
};

// ----------------------------------------------- a field the schema refuses

// What a field of the layout is, in the cashier's words, by its group and
// name; the first row that fits wins (an empty group fits any).
struct NomeDoCampo {
    const char* grupo;
    const char* campo;
    const char* nome;
};
constexpr NomeDoCampo kNomesDosCampos[] = {
    {"prod", "cProd", "o código"},
    {"prod", "cEAN", "o código de barras (EAN)"},
    {"prod", "cEANTrib", "o código de barras (EAN)"},
    {"prod", "xProd", "a descrição"},
    {"prod", "NCM", "o NCM"},
    {"prod", "CEST", "o CEST"},
    {"prod", "CFOP", "o CFOP"},
    {"prod", "uCom", "a unidade (UN)"},
    {"prod", "uTrib", "a unidade (UN)"},
    {"prod", "qCom", "a quantidade"},
    {"prod", "qTrib", "a quantidade"},
    {"prod", "vUnCom", "o preço unitário"},
    {"prod", "vUnTrib", "o preço unitário"},
    {"prod", "vProd", "o valor"},
    {"rastro", "nLote", "o lote"},
    {"med", "cProdANVISA", "o código ANVISA"},
    {"med", "xMotivoIsencao", "o motivo da isenção da ANVISA"},
    {"det", "infAdProd", "a informação adicional"},
    {"", "CNPJ", "o CNPJ"},
    {"", "CPF", "o CPF"},
    {"", "xNome", "o nome"},
    {"emit", "xNome", "a razão social"},
    {"emit", "xFant", "o nome fantasia"},
    {"", "IE", "a inscrição estadual"},
    {"", "email", "o e-mail"},
    {"", "xLgr", "o endereço"},
    {"", "nro", "o número do endereço"},
    {"", "xCpl", "o complemento do endereço"},
    {"", "xBairro", "o bairro"},
    {"", "cMun", "o código da cidade (IBGE)"},
    {"", "cMunFG", "o código da cidade (IBGE)"},
    {"", "xMun", "a cidade"},
    {"", "UF", "a UF"},
    {"", "CEP", "o CEP"},
    {"", "fone", "o telefone"},
    {"ide", "serie", "a série da NFC-e (Serie.txt)"},
    {"ide", "natOp", "a natureza da operação"},
    {"ide", "xJust", "a justificativa da contingência"},
    {"detPag", "xPag", "a descrição da forma de pagamento"},
    {"infAdic", "infCpl", "a observação da venda"},
    {"infAdic", "infAdFisco", "a informação ao fisco"},
    {"infRespTec", "xContato", "o contato do responsável técnico"},
    {"infNFeSupl", "qrCode", "o QR Code (CSC: IdToken e Token)"},
    {"infNFeSupl", "urlChave", "o endereço de consulta da NFC-e"},
};

bool noGrupo(const FalhaDoEsquema& f, const char* grupo) {
    return std::find(f.grupos.begin(), f.grupos.end(), grupo) != f.grupos.end();
}

QString nomeDoCampo(const FalhaDoEsquema& f) {
    for (const NomeDoCampo& n : kNomesDosCampos)
        if (f.campo == n.campo && (!*n.grupo || noGrupo(f, n.grupo))) return QString::fromUtf8(n.nome);
    return QStringLiteral("o campo %1").arg(qConf(f.campo));
}

// What is wrong with the value, as the schema says it.
QString oQueHa(const FalhaDoEsquema& f) {
    QString valor = qConf(f.valor).trimmed();
    const qsizetype tamanho = valor.size();
    if (valor.size() > 60) valor = valor.left(57) + QStringLiteral("...");
    const QString dito = valor.isEmpty() ? QStringLiteral("(vazio)") : QStringLiteral("\"%1\"").arg(valor);
    if (f.tipo == FalhaDoEsquema::Tipo::Tamanho && f.maximo >= 0 && tamanho > f.maximo)
        return QStringLiteral("%1 tem %2 caracteres, e a NFC-e aceita no máximo %3")
            .arg(dito)
            .arg(tamanho)
            .arg(f.maximo);
    if (f.tipo == FalhaDoEsquema::Tipo::Tamanho && f.minimo >= 0)
        return QStringLiteral("%1 tem %2 caracteres, e a NFC-e pede ao menos %3")
            .arg(dito)
            .arg(tamanho)
            .arg(f.minimo);
    if (f.tipo == FalhaDoEsquema::Tipo::Estrutura)
        return QStringLiteral("não está como a NFC-e exige (falta um dado ou sobra um)");
    return QStringLiteral("%1 não está num formato que a NFC-e aceite").arg(dito);
}

// The refusal of the first field the schema refuses: whose it is, what it
// is and what is wrong, and where to mend it.
QString recusaDoEsquema(const TNFe& nfe, const FalhaDoEsquema& f) {
    const QString campo = nomeDoCampo(f);
    const QString problema = oQueHa(f);
    if (f.nItem > 0 && f.nItem <= nfe.Det.Count()) {
        const TProd& p = nfe.Det.Items(f.nItem - 1).Prod;
        return QStringLiteral("%1: %2 %3. ").arg(oItem(p, true), campo, problema) +
               corrijaOProduto(p, f.campo == "xProd");
    }
    if (noGrupo(f, "dest"))
        return QStringLiteral("O cliente %1: %2 %3.").arg(oCliente(nfe), campo, problema) +
               corrijaOCliente(nfe);
    if (noGrupo(f, "emit") || f.campo == "cMunFG")
        return QStringLiteral(
                   "Os dados da loja (emitente): %1 %2. Corrija-os no cadastro da empresa (ou na Config. "
                   "NFCE, Emitente) e receba a venda de novo.")
            .arg(campo, problema);
    if (noGrupo(f, "detPag")) {
        const QString forma = f.campo == "xPag" ? qConf(f.valor).trimmed() : QString();
        return QStringLiteral(
                   "A forma de pagamento%1: %2 %3. Corrija-a no cadastro de formas de pagamento e receba "
                   "a venda de novo.")
            .arg(forma.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(forma), campo, problema);
    }
    if (noGrupo(f, "infAdic"))
        return QStringLiteral("A nota da venda: %1 %2. Corrija a observação da venda e receba-a de novo.")
            .arg(campo, problema);
    return QStringLiteral(
               "A configuração da NFC-e: %1 %2. Corrija-a na Config. NFCE e receba a venda de novo.")
        .arg(campo, problema);
}

}  // namespace

int tamanhoNaNota(const std::string& texto, bool retirarAcentos, bool retirarEspacos) {
    TGerador g;
    g.Opcoes.RetirarAcentos = retirarAcentos;
    g.Opcoes.RetirarEspacos = retirarEspacos;
    QString escrito = QString::fromStdString(g.TratarTextoXML(texto));
    // The characters as the layout counts them, not their escapes.
    for (const char* entidade : {"&lt;", "&gt;", "&quot;", "&#39;", "&apos;", "&amp;"})
        escrito.replace(QLatin1String(entidade), QStringLiteral("x"));
    return static_cast<int>(escrito.size());
}

bool textoAceitoNaNota(const std::string& texto, bool retirarAcentos, bool retirarEspacos) {
    TGerador g;
    g.Opcoes.RetirarAcentos = retirarAcentos;
    g.Opcoes.RetirarEspacos = retirarEspacos;
    const QString escrito = QString::fromStdString(g.TratarTextoXML(texto));
    if (escrito.trimmed().isEmpty()) return false;
    // What the writer could not carry became "?": a text of nothing else
    // says nothing.
    if (std::all_of(escrito.begin(), escrito.end(), [](QChar c) { return c == u'?' || c.isSpace(); }))
        return false;
    // The layout's texts: blanks and the characters from "!" to "ÿ".
    return std::all_of(escrito.begin(), escrito.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0xFF; });
}

std::size_t tamanhoDoEnvio(TZvNFe& componente, NotaFiscal& nota) {
    const NotaProvisoria rascunho(componente, nota);
    return rascunho.documento().size() + kLote;
}

void conferirNotaAntesDoNumero(TZvNFe& componente, NotaFiscal& nota, const std::vector<ItemSemProduto>& semProduto) {
    const TNFe& nfe = nota.NFe();
    const int itens = nfe.Det.Count();
    if (itens > kMaximoDeItensNFCe)
        recusar(QStringLiteral("A venda tem %1 itens: uma NFC-e leva no máximo %2. ").arg(itens).arg(kMaximoDeItensNFCe) +
                dividir(itens, static_cast<double>(itens) / kMaximoDeItensNFCe));
    conferirIdentificacao(componente, nfe);
    conferirItens(componente, nfe, semProduto);
    conferirCliente(componente, nfe);

    std::vector<FalhaDoEsquema> falhas;
    std::string mensagem;
    bool valida = false;
    std::size_t tamanho = 0;
    try {
        const NotaProvisoria rascunho(componente, nota);
        const std::string documento = rascunho.documento();
        tamanho = documento.size() + kLote;
        if (tamanho <= kMaximoDoEnvio)
            valida = componente.SSL().ValidarCampos(documento, nota.ArquivoDoEsquema(), falhas, mensagem);
    } catch (const NFCeNotaRecusada&) {
        throw;
    } catch (const std::exception& e) {
        // The note cannot even be written as it would go (the state's QR
        // address, the settings): nothing can be sent as things stand.
        const auto* zv = dynamic_cast<const EZvException*>(&e);
        recusar(QStringLiteral(
                    "A NFC-e não pôde ser montada para conferência: %1. Confira a Config. NFCE e receba a "
                    "venda de novo.")
                    .arg(zv ? qConf(zv->Message()) : QString::fromUtf8(e.what())));
    }
    if (tamanho > kMaximoDoEnvio)
        recusar(QStringLiteral(
                    "A NFC-e desta venda de %1 itens teria cerca de %2 KB, e a SEFAZ aceita até 500 KB por "
                    "nota. ")
                    .arg(itens)
                    .arg(tamanho / 1024) +
                dividir(itens, static_cast<double>(tamanho) / (kMaximoDoEnvio * 0.95)));
    if (valida) return;
    // A field named, in the cashier's words; a fault of the station
    // (schema files, a text that does not parse) as it is.
    for (const FalhaDoEsquema& f : falhas)
        if (!f.campo.empty()) recusar(recusaDoEsquema(nfe, f));
    recusar(QStringLiteral("A NFC-e desta venda não passa na conferência do leiaute: %1").arg(qConf(mensagem)));
}

}  // namespace zv

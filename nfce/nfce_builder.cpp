#include "nfce/nfce_builder.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "books/tab_money_rules.h"
#include "nfce/nfce_conferencia.h"
#include "nfce/nfce_settings.h"
#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/zv_nfe.h"
#include "payment/finish_sale.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"
#include "platform/db/dialect.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "station/dm1.h"

namespace zv {

namespace {

std::string u8(const QString& s) { return s.toStdString(); }

TDateTime toTDateTime(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// A text that must be an integer; the build ends otherwise.
int integerOf(const QString& text, const QString& what) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw NFCeBuildError(u8(QStringLiteral("'%1' não é um número válido (%2).").arg(text, what)));
    return v;
}

// The situation codes named "pis01" ... "pis99" / "cof01" ... "cof99", in the
// order of the layout's values; code 05 is not offered.
constexpr std::array<const char*, 33> kCodigosPisCofins{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
    "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};

int situacaoPisCofins(const QString& nome, const char* prefixo) {
    for (std::size_t i = 0; i < kCodigosPisCofins.size(); ++i) {
        if (QLatin1String(kCodigosPisCofins[i]) == QLatin1String("05")) continue;
        if (nome == QLatin1String(prefixo) + QLatin1String(kCodigosPisCofins[i])) return static_cast<int>(i);
    }
    return 0;  // 01
}

// The sale's amount `restante` laid on an item worth `vProd`.
Currency alocar(Currency restante, Currency vProd, Currency& dado) {
    if (restante <= Currency(0)) return Currency(0);
    const Currency parte = vProd >= restante ? restante : vProd;
    dado += parte;
    return parte;
}

bool cpfCnpjValido(const QString& doc) { return CPFouCNPJConfere(u8(doc)); }

const QString kCpfIncorreto = QStringLiteral("CPF/CNPJ incorreto. Verifique antes de enviar");

// The recipient's CPF/CNPJ by the customer row, the document asked at
// payment, or the operator's answer.
void destinatarioCpfCnpj(TNFe& nfe) {
    auto& cli = DM1->CadCliFornec;
    auto& venda = DM1->Venda;
    const QString docCliente = cli.isOpen() && !cli.isEmpty() ? cli["CPF-CNPJ"].asString() : QString();
    if (!docCliente.isEmpty()) {
        if (cpfCnpjValido(docCliente))
            nfe.Dest.CNPJCPF = u8(docCliente);
        else
            dialogs::error(kCpfIncorreto);
        return;
    }
    const QString fax = venda["FaxCliente"].asString();
    if (venda["Status2"].asString() == QLatin1String("Venda Externa") || !fax.isEmpty()) {
        if (fax.isEmpty()) return;
        if (!cpfCnpjValido(fax)) dialogs::error(kCpfIncorreto);
        const QString confirmado =
            dialogs::input(QStringLiteral("CPF/CNPJ"), QStringLiteral("Confirme o CPF/CNPJ"), fax, InputKeys::Number);
        if (cpfCnpjValido(confirmado)) {
            nfe.Dest.CNPJCPF = u8(confirmado);
            return;
        }
    }
    // The question loop: ends with no document or an accepted one.
    for (;;) {
        nfe.Dest.CNPJCPF.clear();
        if (dialogs::ask(DialogKind::Confirmation, QStringLiteral("Deseja CNPJ/CPF na nota?"), {},
                         DialogButtons::YesNo) == DialogButton::Yes)
            nfe.Dest.CNPJCPF = u8(dialogs::input(QStringLiteral("CNPJ/CPF"),
                                                 QStringLiteral("Indique o CPF ou o CNPJ desejado"), {},
                                                 InputKeys::Number));
        if (nfe.Dest.CNPJCPF.empty() || CPFouCNPJConfere(nfe.Dest.CNPJCPF)) return;
        dialogs::error(kCpfIncorreto);
    }
}

// Whether a city (name and state) is the issuer's: the same letters,
// whatever the accents, case and blanks.
bool cidadeDoEmitente(const TEndereco& emitente, const QString& cidade, const QString& uf) {
    auto dobrar = [](const std::string& t) { return QString::fromStdString(str::RemoveAccents(t)).simplified().toUpper(); };
    return emitente.cMun > 0 && !cidade.trimmed().isEmpty() && dobrar(u8(cidade)) == dobrar(emitente.xMun) &&
           uf.trimmed().toUpper() == QString::fromStdString(emitente.UF).trimmed().toUpper();
}

void destinatario(TNFe& nfe) {
    try {
        destinatarioCpfCnpj(nfe);
        auto& cli = DM1->CadCliFornec;
        if (!cli.isOpen() || cli.isEmpty()) return;
        auto s = [&](const char* f) { return cli[QLatin1String(f)].asString(); };
        auto& end = nfe.Dest.EnderDest;
        if (!s("CEP").isEmpty()) {
            bool ok = false;
            const int cep = s("CEP").toInt(&ok);
            if (ok) end.CEP = cep;
        }
        auto primeiro = [&](const char* a, const char* b, std::string& destino) {
            if (!s(a).isEmpty())
                destino = u8(s(a));
            else if (!s(b).isEmpty())
                destino = u8(s(b));
        };
        primeiro("EnderecoEntrega", "Endereco", end.xLgr);
        primeiro("NumEntrega", "Numero", end.nro);
        end.xCpl.clear();
        primeiro("BairroEntrega", "Bairro", end.xBairro);
        if (!s("CodCidade").isEmpty() && !s("Cidade").isEmpty() && !s("UF").isEmpty()) {
            end.cMun = s("CodCidade").toInt();
            end.xMun = u8(s("Cidade"));
            end.UF = u8(s("UF"));
        } else if (s("CodCidade").isEmpty() && cidadeDoEmitente(nfe.Emit.EnderEmit, s("Cidade"), s("UF"))) {
            // A customer of the shop's own city (a delivery, an online
            // order's customer) whose register lacks the city's code.
            end.cMun = nfe.Emit.EnderEmit.cMun;
            end.xMun = u8(s("Cidade"));
            end.UF = u8(s("UF"));
        } else {
            // What the register gives: the check before the number names
            // what is missing.
            end.xMun = u8(s("Cidade"));
            end.UF = u8(s("UF"));
        }
        end.fone = u8(s("Fone1"));
        const QString isento = s("IsentoIE");
        if (isento.isEmpty() || isento == QStringLiteral("Não"))
            nfe.Dest.indIEDest = inNaoContribuinte;
        else if (isento == QLatin1String("Sim"))
            nfe.Dest.indIEDest = inIsento;
        // The consumer's name when the register has one: a consumer
        // identified by the CPF alone needs none on an NFC-e.
        if (!s("RazaoSocial").isEmpty()) nfe.Dest.xNome = u8(s("RazaoSocial"));
        end.cPais = kCodigoPaisBrasil;
        end.xPais = kNomePaisBrasil;
    } catch (const std::exception&) {
        // A customer row that cannot be read leaves the recipient as it is.
    }
}

// The issuer from the console's boxes; false (message shown) when one that
// is required is empty.
bool emitente(TNFe& nfe, const NFCeSettings::Emitente& e, const QString& crn) {
    struct Campo {
        const QString& valor;
        std::string* destino;
        const char* mensagem;
    };
    const Campo campos[] = {
        {e.cnpj, &nfe.Emit.CNPJCPF, "Verifique o CNPJ do EMISSOR."},
        {e.ie, &nfe.Emit.IE, "Verifique a Insc. Estadual do EMISSOR."},
        {e.razaoSocial, &nfe.Emit.xNome, "Verifique a Razão Social do EMISSOR."},
        {e.fantasia, &nfe.Emit.xFant, "Verifique o Nome Fantasia do EMISSOR."},
        {e.fone, &nfe.Emit.EnderEmit.fone, nullptr},
    };
    for (const Campo& c : campos) {
        if (c.mensagem && c.valor.isEmpty()) {
            dialogs::error(QString::fromUtf8(c.mensagem));
            return false;
        }
        *c.destino = u8(c.valor);
    }
    bool ok = false;
    const int cep = e.cep.toInt(&ok);
    if (!ok) {
        dialogs::error(QStringLiteral("Verifique o CEP do EMISSOR."));
        return false;
    }
    auto& end = nfe.Emit.EnderEmit;
    end.CEP = cep;
    const Campo endereco[] = {
        {e.logradouro, &end.xLgr, "Verifique o endereço do EMISSOR."},
        {e.numero, &end.nro, "Verifique o número do endereço do EMISSOR."},
        {e.complemento, &end.xCpl, nullptr},
        {e.bairro, &end.xBairro, "Verifique o bairro do EMISSOR."},
    };
    for (const Campo& c : endereco) {
        if (c.mensagem && c.valor.isEmpty()) {
            dialogs::error(QString::fromUtf8(c.mensagem));
            return false;
        }
        *c.destino = u8(c.valor);
    }
    end.cMun = e.codCidade.toInt();
    if (e.cidade.isEmpty()) {
        dialogs::error(QStringLiteral("Verifique a cidade do EMISSOR."));
        return false;
    }
    end.xMun = u8(e.cidade);
    if (e.uf.isEmpty()) {
        dialogs::error(QStringLiteral("Verifique a UF do EMISSOR."));
        return false;
    }
    end.UF = u8(e.uf);
    end.cPais = kCodigoPaisBrasil;
    end.xPais = kNomePaisBrasil;
    if (crn == QLatin1String("crtRegimeNormal"))
        nfe.Emit.CRT = crtRegimeNormal;
    else if (crn == QLatin1String("crtSimplesExcessoReceita"))
        nfe.Emit.CRT = crtSimplesExcessoReceita;
    else
        nfe.Emit.CRT = crtSimplesNacional;
    return true;
}

}  // namespace

void abrirProdutosDosItens(Dataset& produtos, const Dataset& itens) {
    const int coluna = itens.fieldIndex(QStringLiteral("CodigoProduto"));
    std::set<qint64> codigos;
    for (int linha = 0; coluna >= 0 && linha < itens.recordCount(); ++linha) {
        bool ok = false;
        const qint64 indice = itens.valueAt(linha, coluna).toString().trimmed().toLongLong(&ok);
        if (ok) codigos.insert(indice);
    }
    QStringList marcadores;
    Params params;
    for (const qint64 c : codigos) {
        const QString nome = QStringLiteral("P%1").arg(marcadores.size());
        marcadores << QLatin1Char(':') + nome;
        params.set(nome, c);
    }
    if (marcadores.isEmpty()) marcadores << QStringLiteral("NULL");
    produtos.open(QStringLiteral("select * from Cad_prod where Indice in (%1)").arg(marcadores.join(u',')),
                  params);
}

std::optional<Currency> IndicesNcm::indice(const QString& ncm) {
    if (const auto lido = lidos_.find(ncm); lido != lidos_.end()) return lido->second;
    auto& tabela = DM1->ADONCM;
    tabela.open(QStringLiteral("select * from NCM where CODIGO_NCM = :PAR1"), {{"PAR1", ncm}});
    std::optional<Currency> r;
    if (!tabela.isEmpty()) r = tabela["Indice"].asCurrency();
    lidos_.emplace(ncm, r);
    return r;
}

void montarItensNFCe(TNFe& nfe, NFCeRunning& soma, const QString& origem) {
    auto& venda = DM1->Venda;
    auto& itens = DM1->VendaDados;
    const qint64 codigo = venda["Codigo"].asInt64();
    const bool montarNFE = DM1->TabParametros["MontarNFE"].asString() == QLatin1String("Sim");
    const bool cfopDoProduto = DM1->TabParametros["CFOPVenda"].asString() == QLatin1String("Produto");
    itens.open(montarNFE ? QStringLiteral("Select * from VendaDadosNFE where codigovenda =:PAR1")
                         : QStringLiteral("Select * from VendaDados where codigovenda =:PAR1"),
               {{"PAR1", codigo}});
    const int linhas = itens.recordCount();
    // The sale's amounts in cents: each item gets cents, and the totals are
    // the sums of what the items carry.
    const Currency descontoVenda = venda["DescontoReal"].asCurrency().rounded(2);
    const Currency seguroVenda = venda["ValorSeguro"].asCurrency().rounded(2);
    const Currency outrosVenda = venda["OutrosValores"].asCurrency().rounded(2);
    const Currency freteVenda = venda["ValorFrete"].asCurrency().rounded(2);
    // Freight in equal shares of whole cents; the last item also takes the
    // cents the division left.
    const std::int64_t centavosFrete = freteVenda.raw() / 100;
    const Currency parteFrete = Currency::fromRaw(linhas > 0 ? centavosFrete / linhas * 100 : 0);
    const QString pisCst = venda["PISCST"].asString();
    const QString cofinsCst = venda["COFINSCST"].asString();
    const QString cfopVenda = venda["CFOP"].asString();
    // The sale's products in one read; an item whose product is not there
    // is looked up on its own.
    Dataset produtos(DM1->Database);
    abrirProdutosDosItens(produtos, itens);
    IndicesNcm ncms;
    std::optional<qint64> ultimoProduto;

    for (itens.first(); !itens.eof(); itens.next()) {
        TDetCollectionItem& det = nfe.Det.Add();
        TProd& p = det.Prod;
        const QString codigoProduto = itens["CodigoProduto"].asString();
        const QString descricao = itens["Descricao"].asString();

        // The product by its index, else by its description, else the first.
        bool achou = false;
        bool ok = false;
        const qint64 indice = codigoProduto.trimmed().toLongLong(&ok);
        Dataset* linhaDoProduto = &produtos;
        if (ok) {
            achou = produtos.locate(QStringLiteral("Indice"), indice);
            ultimoProduto = indice;
        }
        if (!achou) {
            linhaDoProduto = &DM1->CadProd;
            ultimoProduto.reset();
            Dataset& prod = DM1->CadProd;
            prod.open(QStringLiteral("select * from cad_prod where ") +
                          DM1->Database->dialect().like(QStringLiteral("descricao"), QStringLiteral(":PAR1")),
                      {{"PAR1", escapeLike(descricao)}});
            if (prod.isEmpty()) {
                // Neither by its index nor by its description: the item
                // has no product, and its note is not issued.
                soma.semProduto.push_back({soma.nItem, descricao});
                prod.open(QStringLiteral("select top 50* from cad_prod"));
            }
            venda.edit();
            venda["Status2"].setString(QString());
            venda.post();
        }
        Dataset& prod = *linhaDoProduto;
        auto ps = [&](const char* f) { return prod[QLatin1String(f)].asString(); };

        p.nItem = soma.nItem;
        p.cProd = u8(codigoProduto);
        p.xProd = u8(descricao);

        QString cfop = cfopDoProduto ? ps("CFOP") : cfopVenda;
        DM1->CFOP.locate(QStringLiteral("Codigo"), cfop);
        const bool saida = !DM1->CFOP.isEmpty() && DM1->CFOP["Codigo"].asString() == cfop &&
                           DM1->CFOP["Estoque"].asString() == QLatin1String("Saida");
        if (cfop != QLatin1String("5102") && cfop != QLatin1String("5405")) cfop = QStringLiteral("5102");
        p.CFOP = u8(cfop);

        const Currency descontoRestante = descontoVenda - soma.descontoDado;
        const Currency seguroRestante = seguroVenda - soma.seguroDado;
        const Currency outrosRestante = outrosVenda - soma.outrosDado;

        const QString ncm = itens["NCM"].asString();
        const Currency quant = itens["Quant"].asCurrency();
        const Currency valorUnit = itens["ValorUnit"].asCurrency();
        const Currency valorTotal = itens["ValorTotal"].asCurrency();
        p.NCM = u8(ncm);
        p.EXTIPI.clear();
        p.uCom = u8(ps("UN"));
        p.qCom = quant;
        p.vProd = valorTotal.rounded(2);
        if (quant.isZero())
            throw NFCeBuildError(u8(
                QStringLiteral("O item %1 (%2) está com quantidade zero.").arg(soma.nItem).arg(descricao)));
        p.vUnCom = p.vProd.toDouble() / quant.toDouble();
        p.qTrib = p.qCom;
        p.vUnTrib = p.vUnCom;
        const QString ean = ps("CodAp1");
        p.cEAN = ean.isEmpty() ? "SEM GTIN" : u8(ean);
        p.cEANTrib = p.cEAN;

        const QString lote = itens["Lote"].asString();
        if (!lote.isEmpty()) {
            auto& lotes = DM1->TabLotes;
            lotes.open(QStringLiteral("select * from lotes where ") +
                           DM1->Database->dialect().like(QStringLiteral("lote"), QStringLiteral(":PAR1")),
                       {{"PAR1", escapeLike(lote)}});
            const bool temLote = !lotes.isEmpty();
            const TDateTime hoje = Today();
            auto& r = p.rastro.Add();
            r.nLote = u8(lote);
            r.qLote = quant;
            r.dVal = itens["Validade"].isNull() ? IncDay(hoje, 15)
                                                : DateOf(toTDateTime(itens["Validade"].asDateTime()));
            r.dFab = temLote && !lotes["DataFabricacao"].isNull()
                         ? DateOf(toTDateTime(lotes["DataFabricacao"].asDateTime()))
                         : IncDay(hoje, -15);
            if (ps("TipoMedicamento") == QLatin1String("Sim")) {
                auto& m = p.med.Add();
                m.cProdANVISA = u8(ps("cProdAnvisa"));
                m.xMotivoIsencao = u8(ps("xMotivoIsencao"));
                m.vPMC = prod["vPMC"].asCurrency();
                m.nLote = u8(lote);
                m.qLote = quant;
                if (temLote && !lotes["Validade"].isNull())
                    m.dVal = DateOf(toTDateTime(lotes["Validade"].asDateTime()));
                if (temLote && !lotes["DataFabricacao"].isNull())
                    m.dFab = DateOf(toTDateTime(lotes["DataFabricacao"].asDateTime()));
            }
        }

        soma.vProd += p.vProd;
        p.vDesc = alocar(descontoRestante, p.vProd, soma.descontoDado);
        p.vSeg = alocar(seguroRestante, p.vProd, soma.seguroDado);
        p.vOutro = alocar(outrosRestante, p.vProd, soma.outrosDado);
        p.vFrete = soma.nItem == linhas ? freteVenda - soma.freteDado : parteFrete;
        soma.freteDado += p.vFrete;
        p.uTrib = p.uCom;

        // Minimum unit value of the NCM held by the data module.
        Currency minimo;
        auto& minimos = DM1->TabMinimos;
        if (minimos.isOpen() && !minimos.isEmpty() && minimos["NCM"].asString() == ncm)
            minimo = minimos["ValorMinimo"].asCurrency();

        // Approximate taxes.
        if (const std::optional<Currency> indiceNcm = ncms.indice(ncm)) {
            det.Imposto.vTotTrib = tributoAproximado(valorTotal, *indiceNcm);
            soma.vTotTrib += det.Imposto.vTotTrib;
        } else {
            det.Imposto.vTotTrib = Currency(0);
        }

        TICMS& icms = det.Imposto.ICMS;
        if (cfop == QLatin1String("5405")) {
            icms.CSOSN = csosn500;
            icms.CST = cst60;
        } else {
            icms.CSOSN = csosn102;
            icms.CST = cst00;
        }
        if (origem == QLatin1String("oeEstrangeiraAdquiridaBrasil"))
            icms.orig = oeEstrangeiraAdquiridaBrasil;
        else if (origem == QLatin1String("oeEstrangeiraImportacaoDireta"))
            icms.orig = oeEstrangeiraImportacaoDireta;
        else
            icms.orig = oeNacional;
        icms.modBC = dbiValorOperacao;
        icms.modBCST = dbisMargemValorAgregado;
        icms.vBC = icms.pICMS = icms.vICMS = icms.pRedBC = icms.pMVAST = icms.pRedBCST = icms.vBCST =
            icms.pICMSST = icms.vICMSST = Currency(0);

        // PIS and COFINS: the base uses the minimum unit value when the
        // item's is lower (COFINS shows the base without it).
        // Bases and values in cents, as the XML carries them: the totals
        // are the sums of these.
        const Currency unitBase = valorUnit >= minimo ? valorUnit : minimo;
        const Currency baseMinimo = (quant * unitBase - p.vDesc).rounded(2);
        TPIS& pis = det.Imposto.PIS;
        pis.CST = static_cast<TpcnCstPis>(situacaoPisCofins(pisCst, "pis"));
        pis.vBC = baseMinimo;
        pis.pPIS = saida ? prod["PIS"].asCurrency() : prod["PISEntrada"].asCurrency();
        pis.vPIS = (baseMinimo * pis.pPIS / Currency(100)).rounded(2);
        soma.vPIS += pis.vPIS;

        TCOFINS& cofins = det.Imposto.COFINS;
        cofins.CST = static_cast<TpcnCstCofins>(situacaoPisCofins(cofinsCst, "cof"));
        cofins.vBC = (quant * valorUnit - p.vDesc).rounded(2);
        cofins.pCOFINS = saida ? prod["COFINS"].asCurrency() : prod["COFINSEntrada"].asCurrency();
        cofins.vCOFINS = (baseMinimo * cofins.pCOFINS / Currency(100)).rounded(2);
        soma.vCOFINS += cofins.vCOFINS;

        ++soma.nItem;
    }
    // The data module's product is the last item's, as when each was read.
    if (ultimoProduto)
        DM1->CadProd.open(QStringLiteral("select * from cad_prod where indice = :PAR1"),
                          {{"PAR1", *ultimoProduto}});
}

void montarTotaisNFCe(TNFe& nfe, const NFCeRunning& soma) {
    nfe.Transp.modFrete = mfSemFrete;
    auto& t = nfe.Total.ICMSTot;
    t.vTotTrib = soma.vTotTrib;
    t.vBC = t.vICMS = t.vBCST = Currency(0);
    // Every total is the sum of what the items carry (the authority refuses
    // a note whose totals differ from its items): a discount larger than
    // the items counts only as far as it was laid on them.
    t.vFrete = soma.freteDado;
    t.vSeg = soma.seguroDado;
    t.vOutro = soma.outrosDado;
    t.vDesc = soma.descontoDado;
    t.vProd = soma.vProd;
    t.vPIS = soma.vPIS;
    t.vCOFINS = soma.vCOFINS;
    t.vNF = soma.vProd - t.vDesc + t.vST + t.vFrete + t.vSeg + t.vOutro;
}

namespace {

// The method of a payment row of type `tipo` (or, with an empty name, the
// sale's own method, on which the builder left TabFormas).
MetodoPagamento metodoDe(const QString& forma, const QString& tipo) {
    auto& formas = DM1->TabFormas;
    MetodoPagamento m;
    m.forma = forma;
    m.tipo = tipo;
    const bool achou = formas.locate(QStringLiteral("FormaPGTO"), forma);
    if ((achou || forma.isEmpty()) && !formas.isEmpty()) {
        m.codigo = formas["Desconsiderar"].asString();
        m.acao = formas["Executar"].asString();
        // A row without its own type (written before rows kept it) takes the method's.
        if (m.tipo.isEmpty()) m.tipo = formas["Tipo"].asString();
    }
    return m;
}

void linhaDePagamento(TpagCollectionItem& linha, const MetodoPagamento& m, Currency valor, bool pix17) {
    const DeclaracaoPagamento d = declararPagamento(m, pix17);
    linha.vPag = valor;
    linha.tPag = d.tPag;
    linha.indPag = d.indPag;
    linha.tpIntegra = d.tpIntegra;
    linha.xPag = u8(d.xPag);
}

}  // namespace

Currency tributoAproximado(Currency valorTotal, Currency indice) {
    return (valorTotal * indice / Currency(100)).rounded(2);
}

DeclaracaoPagamento declararPagamento(const MetodoPagamento& m, bool pixPagamentoInstantaneo) {
    DeclaracaoPagamento d;
    const QString& c = m.codigo;
    const bool prazo = m.tipo == QLatin1String("PRAZO");
    if (m.acao == QLatin1String("CHEQUE")) {
        d.tPag = fpCheque;
        if (prazo) d.indPag = ipPrazo;
    } else if (c == QLatin1String("02") || c == QLatin1String("7")) {
        d.tPag = fpCartaoCredito;
        d.tpIntegra = tiPagNaoIntegrado;
    } else if (c == QLatin1String("3") || c == QLatin1String("8")) {
        d.tPag = fpCartaoDebito;
        d.tpIntegra = tiPagNaoIntegrado;
    } else if (c == QLatin1String("04")) {
        if (pixPagamentoInstantaneo) {
            d.tPag = fpPagamentoInstantaneo;
            d.tpIntegra = tiPagNaoIntegrado;
        } else {
            d.tPag = fpOutro;
            d.xPag = QStringLiteral("PIX");
        }
    } else if (c == QLatin1String("4")) {
        d.tPag = fpOutro;
        d.xPag = m.forma;
    } else if (prazo) {
        d.tPag = fpCreditoLoja;
        d.indPag = ipPrazo;
    } else if (c == QLatin1String("2")) {
        d.tPag = fpCreditoLoja;
    }
    return d;
}

void montarPagamentosNFCe(TNFe& nfe, NFCeRunning& soma, bool pixPagamentoInstantaneo) {
    const qint64 codigo = DM1->Venda["Codigo"].asInt64();
    const Currency vNF = nfe.Total.ICMSTot.vNF;
    // What the tab received in advance, line by line with its own method:
    // paid before the note, it is part of the note's payment.
    // (A tab's advance whose goods went partly to a receipt by product is
    // declared in parts: each sale its own part of the advance's lines.)
    Currency adiantado;
    for (const AdvanceLine& a : advanceLinesOf(*DM1->Database, codigo)) {
        auto& linha = nfe.pag.Add();
        linhaDePagamento(linha, metodoDe(a.method, a.kind), a.value, pixPagamentoInstantaneo);
        soma.pagamentos += linha.vPag;
        adiantado += linha.vPag;
    }
    // The change handed back at the receipt: the cash line declares what
    // was handed over (its row keeps what the sale kept) and the change is
    // declared (vTroco = the lines less the note's total).
    Currency troco;
    auto& venda = DM1->Venda;
    if (venda.hasField(QStringLiteral("TrocoDado")) && !venda["TrocoDado"].isNull() &&
        venda["TrocoDado"].asCurrency() > Currency(0))
        troco = venda["TrocoDado"].asCurrency();
    auto valorEntregue = [&](const QString& forma, Currency valor) {
        if (troco.isZero() || !isCashLine(forma)) return valor;
        return valor + std::exchange(troco, Currency(0));
    };
    // The cash the change came from, when its line kept nothing.
    auto dinheiroDoTroco = [&] {
        if (troco.isZero()) return;
        auto& dinheiro = nfe.pag.Add();
        dinheiro.tPag = fpDinheiro;
        dinheiro.vPag = std::exchange(troco, Currency(0));
        soma.pagamentos += dinheiro.vPag;
    };
    auto& pag = DM1->TabPagamentos;
    pag.open(QStringLiteral("select * from pagamentos where numvenda =:PAR1 and valor > 0"), {{"PAR1", codigo}});
    if (pag.recordCount() >= 2) {
        for (pag.first(); !pag.eof(); pag.next()) {
            auto& linha = nfe.pag.Add();
            const QString forma = pag["FormaPGTO"].asString();
            linhaDePagamento(linha, metodoDe(forma, pag["Tipo"].asString()),
                             valorEntregue(forma, pag["Valor"].asCurrency()), pixPagamentoInstantaneo);
            soma.pagamentos += linha.vPag;
        }
        dinheiroDoTroco();
        if (soma.pagamentos > vNF) {
            nfe.pag.vTroco = soma.pagamentos - vNF;
        } else if (soma.pagamentos < vNF) {
            auto& dinheiro = nfe.pag.Add();
            dinheiro.tPag = fpDinheiro;
            dinheiro.vPag = vNF - soma.pagamentos;
        }
        return;
    }
    // One line of its own pays what the advances left of the note.
    const Currency devido = vNF > adiantado ? vNF - adiantado : Currency(0);
    if (pag.isEmpty() && adiantado > Currency(0) && devido.isZero()) {  // paid in advance whole
        if (soma.pagamentos > vNF) nfe.pag.vTroco = soma.pagamentos - vNF;
        return;
    }
    auto& linha = nfe.pag.Add();
    if (pag.isEmpty()) {
        // No payment row: the sale's own method (located by the builder).
        linhaDePagamento(linha, metodoDe(QString(), QString()), Currency(0), pixPagamentoInstantaneo);
    } else {
        const QString forma = pag["FormaPGTO"].asString();
        linhaDePagamento(linha, metodoDe(forma, pag["Tipo"].asString()),
                         valorEntregue(forma, pag["Valor"].asCurrency()), pixPagamentoInstantaneo);
    }
    if (linha.vPag < devido) linha.vPag = devido;
    soma.pagamentos += linha.vPag;
    if (!pag.isEmpty()) dinheiroDoTroco();
    if (soma.pagamentos > vNF) nfe.pag.vTroco = soma.pagamentos - vNF;
}

NFCeBuildResult gerarNFCe(TZvNFe& componente, NFCeSettings& s, const NFCeBuildOptions& o) {
    NFCeBuildResult resultado;
    auto& venda = DM1->Venda;
    auto& param = DM1->TabParametros;

    // 1. Without Vd.txt the item's CFOP comes from the product.
    if (!QFile::exists(stationPath(QStringLiteral("Vd.txt"))) && !param.isEmpty() &&
        param["CFOPVenda"].asString() == QLatin1String("Venda")) {
        param.edit();
        param["CFOPVenda"].setString(QStringLiteral("Produto"));
        param.post();
    }

    // 2. Synchronous switch.
    const QString sincrono = s.webService.sincrono.trimmed();
    if (sincrono != QLatin1String("1") && sincrono != QLatin1String("0")) {
        dialogs::error(QStringLiteral("Você deve informar se o envio é Síncrono ou não."));
        return resultado;
    }

    // 3. Reload the sale.
    try {
        venda.open(QStringLiteral("Select * from venda where codigo =:PAR1"),
                   {{"PAR1", venda["Codigo"].asInt64()}});
    } catch (const std::exception&) {
        dialogs::message(QStringLiteral("Erro na seleção da venda"));
    }
    const QString codigoVenda = venda["Codigo"].asString();
    // The advance payment of a tab is money on account, not goods sold: the
    // tab's own note declares it among its payments.
    if (DM1->Database
            ->scalar(QStringLiteral("select count(*) from PagamentoAntecipado where VendaPagamento = :PAR1"),
                     {{"PAR1", venda["Codigo"].asInt64()}})
            .toLongLong() > 0) {
        dialogs::warning(QStringLiteral("A venda nº %1 é o pagamento antecipado de uma comanda: ela não tem NFC-e "
                                        "própria. A NFC-e da comanda, emitida quando ela for recebida, declara "
                                        "este pagamento.")
                             .arg(codigoVenda));
        return resultado;
    }

    // 4. Receivables of the sale.
    DM1->Receber.open(QStringLiteral("Select * from ContasReceber where NumDocumento = :PAR1"),
                      {{"PAR1", codigoVenda}});
    // 5. The sale's payment method.
    DM1->TabFormas.locate(QStringLiteral("FormaPGTO"), venda["FormaPGTO"].asString());

    // 6. Confirmation, unless the payment form is issuing.
    if (venda["Status2"].asString() != QLatin1String("Venda Externa") &&
        dialogs::ask(DialogKind::Confirmation,
                     QStringLiteral("Você confirma a geração da NFCE para esse faturamento?")) !=
            DialogButton::Ok) {
        dialogs::message(QStringLiteral("Gere e envie a NFC-E posteriormente seguindo a legislação"));
        return resultado;
    }

    // 7. Model and version.
    auto& conf = componente.Configuracoes();
    componente.NotasFiscais().Clear();
    conf.Geral().ModeloDF = moNFCe;
    conf.Geral().VersaoDF =
        static_cast<TpcnVersaoDF>(std::clamp(s.geral.versaoDF, 0, static_cast<int>(ve400)));

    // 8. Number.
    auto& numeros = DM1->NumNFCE;
    int ultimo = 0;
    if (numeros.isOpen() && !numeros.isEmpty()) {
        numeros.last();
        ultimo = numeros["Numero"].asInt();
    }
    DM1->CFOP.locate(QStringLiteral("Codigo"), venda["CFOP"].asString());
    const bool saida = !DM1->CFOP.isEmpty() && DM1->CFOP["Codigo"].asString() == venda["CFOP"].asString() &&
                       DM1->CFOP["Estoque"].asString() == QLatin1String("Saida");
    const QString proximo = QString::number(ultimo + 1);
    const QString numVenda = venda["NumNFCE"].isNull() ? QString() : venda["NumNFCE"].asString();
    // The number chosen here (asked, or the sale's); none: the next one.
    std::optional<int> numeroPedido;
    if (o.pedirNumero) {
        const QString proposta = numVenda.isEmpty() ? proximo : numVenda;
        if (!s.offlinesAutomaticas)
            numeroPedido = integerOf(
                dialogs::input(QStringLiteral("Número"), QStringLiteral("Número da NFC-E"), proposta,
                               InputKeys::Number),
                QStringLiteral("número da NFC-e"));
        else if (!numVenda.isEmpty())
            numeroPedido = integerOf(numVenda, QStringLiteral("número da NFC-e"));
        // A number the layout cannot carry is never reserved.
        if (numeroPedido && (*numeroPedido < 1 || *numeroPedido > 999999999))
            throw NFCeNotaRecusada(
                u8(QStringLiteral("O número %1 não serve para uma NFC-e: ele vai de 1 a 999999999.")
                       .arg(*numeroPedido)));
    }

    // 9. Emission form.
    const int indice = s.geral.formaEmissao;
    enum class Emissao { Normal, Offline, Justificada, FSDA, Outras } emissao;
    if (s.geral.offline || indice == 1)
        emissao = Emissao::Offline;
    else if (indice == 0)
        emissao = Emissao::Normal;
    else if (indice == 2 || indice == 3)
        emissao = Emissao::Justificada;
    else if (indice == 4)
        emissao = Emissao::FSDA;
    else
        emissao = Emissao::Outras;
    TpcnTipoEmissao tpEmis = teNormal;
    switch (emissao) {
        case Emissao::Normal:
            tpEmis = teNormal;
            break;
        case Emissao::Offline:
            tpEmis = teOffLine;
            break;
        case Emissao::Justificada:
            tpEmis = indice == 2 ? teSCAN : teDPEC;
            break;
        case Emissao::FSDA:
            tpEmis = teFSDA;
            break;
        case Emissao::Outras:
            break;
    }
    if (emissao != Emissao::Outras) conf.Geral().FormaEmissao = tpEmis;

    // 10. The new note.
    componente.NotasFiscais().Clear();
    DM1->TabFormas.locate(QStringLiteral("FormaPGTO"), venda["FormaPGTO"].asString());
    NotaFiscal& nota = componente.NotasFiscais().Add();
    TNFe& nfe = nota.NFe();

    // 11. Identification.
    auto& ide = nfe.Ide;
    ide.natOp = "VENDA";
    ide.modelo = 65;
    ide.indFinal = cfConsumidorFinal;
    static const std::pair<const char*, TpcnPresencaComprador> presencas[] = {
        {"Não se aplica", pcNao},
        {"Operação presencial", pcPresencial},
        {"Operação pela internet", pcInternet},
        {"Operação por teleatendimento", pcTeleatendimento},
        {"NFC-e com entrega a domicílio", pcEntregaDomicilio},
        {"Operação não presencial, outros", pcOutros}};
    for (const auto& [texto, valor] : presencas)
        if (venda["VendaPresencial"].asString() == QString::fromUtf8(texto)) ide.indPres = valor;
    const QString destino = venda["DestinoOperacao"].asString();
    ide.idDest = destino == QLatin1String("Interestadual") ? doInterestadual
                 : destino == QLatin1String("Exterior")    ? doExterior
                                                           : doInterna;

    // 12. Emission type, series, dates and contingency: the clock of the
    // issuer's state, whatever zone the machine is set to. The state, its
    // code and its clock come from one place; a shop whose state, city and
    // authority disagree issues nothing.
    const EstadoDoEmitente estado = estadoDoEmitente(s);
    if (!estado.recusa.isEmpty()) throw NFCeNotaRecusada(u8(estado.recusa));
    const TDateTime agora = CurrentTimeInUF(conf.WebServices().TimeZoneConf, u8(estado.uf));
    if (emissao != Emissao::Outras) {
        ide.tpEmis = tpEmis;
        ide.serie = integerOf(o.serie.trimmed(), QStringLiteral("série da NFC-e"));
    }
    if (emissao == Emissao::Normal) ide.dEmi = agora;
    if (emissao == Emissao::Offline || emissao == Emissao::Justificada) {
        ide.dhCont = agora;
        ide.dEmi = agora;
        const QString justificativa =
            emissao == Emissao::Offline
                ? QStringLiteral("FALTA DE CONEXÃO COM INTERNET")
                : dialogs::input(QStringLiteral("Justificativa"),
                                 QStringLiteral("Digite o motivo para a contingência"));
        ide.xJust = u8(justificativa);
        venda.edit();
        venda["JustificativaContingencia"].setString(justificativa);
    }
    // 13.
    if (ide.dEmi == 0) ide.dEmi = agora;

    // 14. Purpose and references.
    const QString finalidade = venda["FinalidadeNFE"].asString();
    const QString chaveRef = venda["ChaveNFERef"].asString();
    const QString fisco = venda["InformFisco"].asString();
    if (finalidade == QLatin1String("fnComplementar") || finalidade == QLatin1String("fnAjuste")) {
        ide.finNFe = finalidade == QLatin1String("fnAjuste") ? fnAjuste : fnComplementar;
        if (!chaveRef.isEmpty()) ide.NFref.Add().refNFe = u8(chaveRef);
        if (!fisco.isEmpty()) nfe.InfAdic.infAdFisco = u8(fisco);
    } else if (finalidade == QLatin1String("fnDevolucao")) {
        ide.finNFe = fnDevolucao;
        ide.NFref.Add().refNFe = u8(chaveRef);
        nfe.InfAdic.infAdFisco = u8(fisco);
    } else {
        ide.finNFe = fnNormal;
    }

    // 15. Exit, print and payment indicator; duplicates of a credit sale.
    ide.dSaiEnt = agora;
    ide.hSaiEnt = TimeOf(agora);
    ide.tpImp = tiNFCe;
    ide.tpNF = saida ? tnSaida : tnEntrada;
    if (venda["TagPgto"].asString() == QLatin1String("A VISTA")) {
        ide.indPag = ipVista;
    } else {
        ide.indPag = ipPrazo;
        auto& receber = DM1->Receber;
        int contador = 1;
        for (receber.first(); !receber.eof(); receber.next(), ++contador) {
            auto& dup = nfe.Cobr.Dup.Add();
            dup.nDup = u8(receber["NumDocumento"].asString() + QLatin1Char('/') + QString::number(contador));
            dup.dVenc = DateOf(toTDateTime(receber["DataVencimento"].asDateTime()));
            dup.vDup = receber["Valor"].asCurrency();
        }
    }

    // 16. Codes of origin.
    ide.cUF = estado.cUF;
    ide.tpAmb = s.webService.ambiente == 1 ? taHomologacao : taProducao;
    ide.cMunFG = integerOf(s.emitente.codCidade, QStringLiteral("código da cidade do emissor"));
    if (emissao != Emissao::Outras) ide.tpEmis = tpEmis;

    // 17. Issuer.
    try {
        if (!emitente(nfe, s.emitente, venda["CRN"].asString())) return resultado;
    } catch (const std::exception&) {
        dialogs::error(QStringLiteral("Faltam informações no cadastro do Emissor."));
        return resultado;
    }

    // 18. Recipient.
    destinatario(nfe);

    // 19. Items, totals, payments.
    NFCeRunning soma;
    montarItensNFCe(nfe, soma, o.origem);
    montarTotaisNFCe(nfe, soma);
    montarPagamentosNFCe(nfe, soma, s.geral.pixPagamentoInstantaneo);

    // 20. Technical responsible (the CSRT itself comes from the settings).
    if (!s.geral.csrt.isEmpty()) {
        nfe.infRespTec.CNPJ = u8(s.respTec.cnpj);
        nfe.infRespTec.xContato = u8(s.respTec.contato);
        nfe.infRespTec.email = u8(s.respTec.email);
        nfe.infRespTec.fone = u8(s.respTec.fone);
    }

    // 21. Complementary information.
    const QString mensagem = venda["MensagemCFOP"].asString();
    nfe.InfAdic.infCpl = u8(mensagem.isEmpty() ? o.observacao : mensagem + QLatin1Char(';') + o.observacao);

    // What the authority would refuse of the note is found before its
    // number is taken: nothing is spent on a note that cannot go.
    conferirNotaAntesDoNumero(componente, nota, soma.semProduto);

    // The number, now that the note is complete: taken from the numbering
    // when the issuing gives one (under its lock), else one more than the
    // last of the number table.
    ide.nNF = o.numerar ? o.numerar(numeroPedido) : numeroPedido.value_or(ultimo + 1);
    // The random part of the access key, never the number itself.
    ide.cNF = o.codigoNumerico ? o.codigoNumerico(ide.nNF) : GerarCodigoNumerico(ide.nNF, 8);

    // 22. Generate (the check above wrote it under a placeholder number)
    // and save. The draft is not synced: it is signed and saved again
    // (synced) before it goes anywhere, and a draft lost to a power cut is
    // built again from the sale, under the same number.
    nota.GerarXML();
    if (!nota.GravarXML(nota.NomeArq(), {}, FileSync::Unsynced))
        throw NFCeBuildError(u8(QStringLiteral("Não foi possível gravar a nota em %1.")
                                    .arg(QString::fromStdString(nota.NomeArq()))));

    // 23. The sale is marked (with a contingency justification, if any)
    // and points to the note's file.
    venda.edit();
    venda["Status"].setString(QStringLiteral("NFCE FATURADA"));
    venda["LocalXML2"].setString(QString::fromStdString(nota.NomeArq()));
    venda.post();

    // 24. What the console shows: the file just saved.
    resultado.gerada = true;
    resultado.arquivo = QString::fromStdString(nota.NomeArq());
    QFile arquivo(resultado.arquivo);
    if (arquivo.open(QIODevice::ReadOnly)) resultado.xml = QString::fromUtf8(arquivo.readAll());
    return resultado;
}

}  // namespace zv

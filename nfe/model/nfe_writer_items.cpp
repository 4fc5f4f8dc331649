// The writer's items: det with its product group prod, the product-specific
// groups and the head of the item's imposto group.
#include "nfe/model/access_key.h"
#include "nfe/model/field_checks.h"
#include "nfe/model/nfe_writer.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

namespace {

// Replaces the description of item 1 in model 65 documents issued in the homologacao environment;
// see homologacao65 in GerarDetProd.
constexpr const char* kXProdHomologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// Serves both as the value written for a blank GTIN and as the marker that skips GTIN validation,
// so the two uses must keep the same text.
constexpr const char* kSemGTIN = "SEM GTIN";
// Description shared by the occurrence alerts for det and for the lists nested in it.
constexpr const char* kDescItem = "Numero do item";

}  // namespace

// Writes one det group per item. The order of the calls is the order of the output: product,
// taxes, returned tax, additional information, observations. The helpers receive the index rather
// than the item and look up NFe.Det[i] again themselves.
void TNFeW::GerarDet() {
    TGerador& g = Gerador;
    const int n = NFe.Det.Count();
    for (int i = 0; i < n; ++i) {
        const TDetCollectionItem& det = NFe.Det[i];
        // The attribute is part of the opening text, while the closing call names only the bare
        // tag. The number comes from the item's own nItem and not from the loop index, so an item
        // at index 0 with nItem 3 opens det nItem="3".
        g.wGrupo("det nItem=\"" + std::to_string(det.Prod.nItem) + "\"", "H01");
        GerarDetProd(i);
        GerarDetImposto(i);
        // The returned-tax group depends on a positive percentage; with pDevol at zero the item
        // has no such group.
        if (det.pDevol > Currency(0)) GerarDetImpostoDevol(i);
        g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto");
        GerarDetObsItem(i);
        g.wGrupo("/det");
    }
    // The limit is checked after the loop and cuts nothing off: with 991 items, all 991 are
    // written and then the excess is reported. The nested lists below follow the same pattern.
    if (n > 990) AlertaOcorrencias("H02", "nItem", 990, kDescItem);
}

// Writes a GTIN field and validates it. The value is taken by reference because a blank one is
// replaced in the document itself, so after writing a ve400 document the item's cEAN or cEANTrib
// holds the replacement text. Writing the same document again gives the same field.
void TNFeW::GerarDetProdGTIN(std::string& gtin, std::string_view ID, std::string_view TAG,
                             std::string_view Descricao) {
    // Only ve400 substitutes the text, and a value made of spaces counts as blank. In other
    // versions an empty GTIN stays empty and is still passed on as a required field.
    if (VersaoDF == ve400 && str::Trim(gtin).empty()) gtin = kSemGTIN;
    Gerador.wCampo(tcStr, ID, TAG, 0, 14, 1, gtin, Descricao);
    // Neither an empty value nor the replacement text is a barcode, so both bypass the validator.
    // Its result goes to wAlerta untested.
    if (!gtin.empty() && gtin != kSemGTIN)
        Gerador.wAlerta(ID, TAG, Descricao, TZvValidador::ValidarGTIN(gtin));
}

// Writes the prod group. Calls are made in output order, which is not the numeric order of the
// IDs: detExport (I50) comes before xPed (I30), for example. Moving a call moves the element in
// the XML. The reference to prod is not const because GerarDetProdGTIN may fill in the two
// barcodes.
void TNFeW::GerarDetProd(int i) {
    TGerador& g = Gerador;
    TProd& prod = NFe.Det[i].Prod;
    const bool v400 = VersaoDF == ve400;
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
    GerarDetProdGTIN(prod.cEAN, "I03", "cEAN", "Código de Barra do Item");
    g.wCampo(tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra, "Código de Barras próprio ou de terceiros");
    // All three conditions must hold, and the first one tests the item's nItem rather than its
    // position. The fixed text goes only to the output; prod.xProd keeps the real description.
    const bool homologacao65 = prod.nItem == 1 && NFe.Ide.modelo == 65 && NFe.Ide.tpAmb == taHomologacao;
    g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, homologacao65 ? std::string(kXProdHomologacao) : prod.xProd,
             "Descrição do Produto ou Serviço");
    g.wCampo(tcStr, "I05", "NCM", 2, 8, 1, prod.NCM, "Código NCM");
    // The field's 2 to 8 range would let through lengths in between, so the digits are counted
    // separately: "84" and "84713012" pass, while "8471" has four digits and raises the alert.
    const std::size_t digitosNCM = str::OnlyNumber(prod.NCM).size();
    if (digitosNCM != 2 && digitosNCM != 8) g.wAlerta("I05", "NCM", "Código NCM", kMsgConteudoInvalido);
    GerarDetProdNVE(i);
    // Punctuation is dropped before the length rule applies: "28.038.00" becomes "2803800", the
    // seven digits the field expects. In ve400 this stripped value also decides whether the CEST
    // block is written.
    const std::string cest = str::OnlyNumber(prod.CEST);
    const char* descCEST = "Código Identificador da Substitução Tributária";
    // The CEST has a TXT record of its own (I05c) inside the product's group.
    auto cestNoTXT = [&g](auto escrever) {
        // The level must be set before the field is written so that the field lands in the I05c
        // record.
        g.gtNivel("I05c");
        escrever();
        // Goes back to the ID of the innermost open group, or to none if the stack is empty.
        // Without this the fields that follow would stay attached to I05c instead of the product's
        // record.
        g.IDNivel = g.PilhaIDNivel.empty() ? std::string() : g.PilhaIDNivel.back();
    };
    if (v400) {
        // In ve400 the production scale and the manufacturer's CNPJ depend on the CEST: with no
        // digits in it, all three are left out. CEST can therefore be marked required inside the
        // block. cBenef and gCred lie outside the condition and do not depend on it.
        if (!cest.empty()) {
            cestNoTXT([&] { g.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, cest, descCEST); });
            g.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToCodigo(prod.indEscala),
                     "Indicador de Escala de Produção");
            g.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab, "CNPJ do Fabricante da Mercadoria");
        }
        g.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
                 "Código de Benefício Fiscal na UF aplicado ao item");
        GerarDetProdgCred(i);
    } else {
        // Other versions have no surrounding test; the field is optional instead and carries the
        // ID I05w, although its TXT record is still I05c.
        cestNoTXT([&] { g.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, cest, descCEST); });
    }
    g.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
    // Stripping the punctuation lets a CFOP typed as "5.102" fit the exact length of four.
    g.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, str::OnlyNumber(prod.CFOP), "CFOP");
    g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
    g.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
    g.wCampo(FormatoValor10ou4(), "I10a", "vUnCom", 0, 21, 1, prod.vUnCom,
             "Valor Unitário de Comercialização");
    g.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    GerarDetProdGTIN(prod.cEANTrib, "I12", "cEANTrib", "Código de Barra do Item Tributação");
    g.wCampo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib,
             "Código de Barras próprio ou de terceiros (Tributação)");
    g.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
    g.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
    g.wCampo(FormatoValor10ou4(), "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib, "Valor unitário de Tributação");
    g.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
    g.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
    g.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
    g.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
    g.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalToCodigo(prod.IndTot),
             "Indicador de soma no total da NFe");
    GerarDetProdDI(i);
    GerarDetProddetExport(i);
    g.wCampo(tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
    g.wCampo(tcStr, "I31", "nItemPed", 1, 6, 0, str::OnlyNumber(prod.nItemPed),
             "Item do Pedido de Compra da DI – adição");
    g.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
    // Lot tracing has its own group only in ve400. In other versions the lot, its quantity and its
    // dates are written by GerarDetProdMed inside med.
    if (v400) GerarDetProdRastro(i);
    // These four calls need no condition here because each method writes nothing when its data is
    // absent: a blank chassi, an empty med or arma list, or a cProdANP that is not positive. They
    // do not exclude one another, so an item with data for two of them gets both groups.
    GerarDetProdVeicProd(i);
    GerarDetProdMed(i);
    GerarDetProdArma(i);
    GerarDetProdComb(i);
    g.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
    // The field is optional, so the check runs only when a number was given.
    if (!prod.nRECOPI.empty() && !NumeroRECOPIValido(prod.nRECOPI))
        g.wAlerta("L109", "nRECOPI", "Número do RECOPI", kMsgConteudoInvalido);
    g.wGrupo("/prod");
}

// Writes the NVE codes as repeated fields directly under prod, with no group around them. Every
// entry in the list is checked, including an empty one, even though the field itself is optional.
// A ninth code is still written before the limit of 8 is reported.
void TNFeW::GerarDetProdNVE(int i) {
    TGerador& g = Gerador;
    const TNVECollection& lista = NFe.Det[i].Prod.NVE;
    const char* desc = "Nomenclatura de Valor Aduaneiro e Estatística";
    for (int j = 0; j < lista.Count(); ++j) {
        g.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, lista[j].NVE, desc);
        if (!CodigoNVEValido(lista[j].NVE)) g.wAlerta("I05a", "NVE", desc, kMsgConteudoInvalido);
    }
    if (lista.Count() > 8) AlertaOcorrencias("I05a", "NVE", 8, kDescItem);
}

// Writes one gCred group per presumed credit, with all three fields required. GerarDetProd calls
// it only for ve400.
void TNFeW::GerarDetProdgCred(int i) {
    TGerador& g = Gerador;
    const TCredPresumidoCollection& lista = NFe.Det[i].Prod.CredPresumido;
    for (int j = 0; j < lista.Count(); ++j) {
        const TCredPresumidoCollectionItem& c = lista[j];
        g.wGrupo("gCred", "I05g");
        g.wCampo(tcStr, "I05h", "cCredPresumido", 8, 10, 1, c.cCredPresumido,
                 "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
        // Format and maximum width come from a pair of helpers and must be changed together, or
        // the formatted percentage may not fit the limit.
        g.wCampo(FormatoValor4ou2(), "I05i", "pCredPresumido", 1, TamanhoValor4ou2(), 1, c.pCredPresumido,
                 "Percentual do Crédito Presumido");
        g.wCampo(tcDe2, "I05j", "vCredPresumido", 1, 15, 1, c.vCredPresumido, "Valor do Crédito Presumido");
        g.wGrupo("/gCred");
    }
    if (lista.Count() > 4) AlertaOcorrencias("I05g", "gCred", 4, kDescItem);
}

// Writes the import declarations of item i, each closing only after its additions have been nested
// inside it by GerarDetProdDIadi.
void TNFeW::GerarDetProdDI(int i) {
    TGerador& g = Gerador;
    const TDICollection& lista = NFe.Det[i].Prod.DI;
    for (int j = 0; j < lista.Count(); ++j) {
        const TDICollectionItem& di = lista[j];
        g.wGrupo("DI", "I18");
        g.wCampo(tcStr, "I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
        g.wCampo(tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
        g.wCampo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
        const char* descUF = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
        g.wCampo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, descUF);
        // The state is required here, so it is checked even when empty; UFTerceiro below is
        // optional and is checked only when filled in.
        if (!SiglaUFValida(di.UFDesemb)) g.wAlerta("I22", "UFDesemb", descUF, kMsgConteudoInvalido);
        g.wCampo(tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
        // This comparison, like the others using >=, relies on the version enumerators being
        // declared in ascending order.
        if (VersaoDF >= ve300) {
            g.wCampo(tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspToCodigo(di.tpViaTransp),
                     "Via de Transporte Internacional");
            // The occurrence argument depends on the route: tvMaritima passes 1 and makes the
            // AFRMM value required, while any other route passes 0 and leaves it optional.
            g.wCampo(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM,
                     "Valor da AFRMM");
            g.wCampo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToCodigo(di.tpIntermedio),
                     "Forma de Importação");
            g.wCampoCNPJCPF("I23d", "I23d1", di.CNPJ, false, true);
            g.wCampo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
            if (!di.UFTerceiro.empty() && !SiglaUFValida(di.UFTerceiro))
                g.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kMsgConteudoInvalido);
        }
        g.wCampo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
        GerarDetProdDIadi(i, j);
        g.wGrupo("/DI");
    }
    if (lista.Count() > 100) AlertaOcorrencias("I18", "DI", 100, kDescItem);
}

// Writes the additions of declaration j of item i. Both indices are needed because the list
// belongs to the declaration, not to the product.
void TNFeW::GerarDetProdDIadi(int i, int j) {
    TGerador& g = Gerador;
    const TAdiCollection& lista = NFe.Det[i].Prod.DI[j].adi;
    const char* descDraw = "Número do Drawback";
    for (int k = 0; k < lista.Count(); ++k) {
        const TAdiCollectionItem& adi = lista[k];
        g.wGrupo("adi", "I25");
        g.wCampo(tcInt, "I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
        g.wCampo(tcInt, "I27", "nSeqAdic", 1, 5, 1, adi.nSeqAdi,
                 "Numero seqüencial do item dentro da adição");
        g.wCampo(tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
        g.wCampo(tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI, "Valor do desconto do item da DI – adição");
        g.wCampo(tcStr, "I29a", "nDraw", 1, 20, 0, adi.nDraw, descDraw);
        // The drawback number is optional; a value of spaces counts as not given and is not
        // checked.
        if (!str::Trim(adi.nDraw).empty() && !NumeroDrawbackValido(adi.nDraw))
            g.wAlerta("I29a", "nDraw", descDraw, kMsgConteudoInvalido);
        g.wGrupo("/adi");
    }
    // Equivalent to more than 999, the limit passed to the alert: 999 additions raise nothing,
    // 1000 do.
    if (lista.Count() >= 1000) AlertaOcorrencias("I25", "adi", 999, kDescItem);
}

// Writes the export details of the item. The drawback number stands alone in detExport, while the
// indirect export data goes into a nested exportInd group.
void TNFeW::GerarDetProddetExport(int i) {
    TGerador& g = Gerador;
    const TdetExportCollection& lista = NFe.Det[i].Prod.detExport;
    const char* descDraw = "Número do Drawback";
    for (int j = 0; j < lista.Count(); ++j) {
        const TdetExportCollectionItem& e = lista[j];
        g.wGrupo("detExport", "I50");
        g.wCampo(tcStr, "I51", "nDraw", 1, 20, 0, e.nDraw, descDraw);
        if (!str::Trim(e.nDraw).empty() && !NumeroDrawbackValido(e.nDraw))
            g.wAlerta("I51", "nDraw", descDraw, kMsgConteudoInvalido);
        // Either the registration or the access key is enough to open the group, but inside it
        // both are required and checked. With only nRE filled in, chNFe is therefore still
        // processed and validated as empty. A quantity in qExport does not open the group by
        // itself.
        if (!e.nRE.empty() || !e.chNFe.empty()) {
            g.wGrupo("exportInd", "I52");
            const char* descRE = "Número do Registro de Exportação";
            g.wCampo(tcStr, "I53", "nRE", 0, 12, 1, e.nRE, descRE);
            if (!NumeroREValido(e.nRE)) g.wAlerta("I53", "nRE", descRE, kMsgConteudoInvalido);
            const char* descChave = "Chave de acesso das NF-e referenciadas";
            // The key is written as digits only, so separators between its blocks do not count
            // towards the 44 characters.
            g.wCampo(tcEsp, "I54", "chNFe", 44, 44, 1, str::OnlyNumber(e.chNFe), descChave);
            if (!ChaveNFeConfere(e.chNFe)) g.wAlerta("I54", "chNFe", descChave, kMsgConteudoInvalido);
            g.wCampo(tcDe4, "I55", "qExport", 0, 15, 1, e.qExport, "Qtde Exportada");
            g.wGrupo("/exportInd");
        }
        g.wGrupo("/detExport");
    }
    if (lista.Count() > 500) AlertaOcorrencias("I50", "detExport", 500, kDescItem);
}

// Writes the lot tracing groups, up to 500 without an alert. Everything is required except the
// aggregation code.
void TNFeW::GerarDetProdRastro(int i) {
    TGerador& g = Gerador;
    const TRastroCollection& lista = NFe.Det[i].Prod.rastro;
    for (int j = 0; j < lista.Count(); ++j) {
        const TRastroCollectionItem& r = lista[j];
        g.wGrupo("rastro", "I80");
        g.wCampo(tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
        g.wCampo(tcDe3, "I82", "qLote", 0, 11, 1, r.qLote, "Quantidade de produto no Lote do medicamento");
        g.wCampo(tcDat, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação");
        g.wCampo(tcDat, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
        g.wCampo(tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
        g.wGrupo("/rastro");
    }
    if (lista.Count() > 500) AlertaOcorrencias("I80", "rastro", 500, kDescItem);
}

void TNFeW::GerarDetProdVeicProd(int i) {
    TGerador& g = Gerador;
    const TveicProd& v = NFe.Det[i].Prod.veicProd;
    // The chassi decides whether the item is a vehicle. When it is blank the whole group is
    // skipped, even if other vehicle fields are filled in; once it is present, every field below
    // is required.
    if (str::Trim(v.chassi).empty()) return;
    g.wGrupo("veicProd", "J01");
    g.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoToCodigo(v.tpOP), "Tipo da operação");
    g.wCampo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
    g.wCampo(tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
    g.wCampo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
    g.wCampo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
    g.wCampo(tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
    // The weights are text fields, so no decimal formatting is applied here and the caller must
    // supply them already formatted.
    g.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
    g.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
    g.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
    g.wCampo(tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
    g.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
    g.wCampo(tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    g.wCampo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
    g.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
    g.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
    g.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
    g.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
    g.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
    g.wCampo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    g.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoToCodigo(v.condVeic), "Condições do Veículo");
    g.wCampo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
    g.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN");
    g.wCampo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    g.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    g.wGrupo("/veicProd");
}

// Writes the medicine groups, whose content depends on the version: ve400 identifies the product
// by its ANVISA code, while other versions carry the lot data here. The maximum price closes the
// group in both cases.
void TNFeW::GerarDetProdMed(int i) {
    TGerador& g = Gerador;
    const TmedCollection& lista = NFe.Det[i].Prod.med;
    const bool v400 = VersaoDF == ve400;
    for (int j = 0; j < lista.Count(); ++j) {
        const TmedCollectionItem& m = lista[j];
        g.wGrupo("med", "K01");
        if (v400) {
            const char* desc = "Código de Produto da ANVISA";
            g.wCampo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA, desc);
            // The minimum length of 6 exists to admit the word ISENTO. Any other value of six
            // characters raises the alert, and since the comparison is exact, "isento" does too.
            if (str::Utf8Length(m.cProdANVISA) == 6 && m.cProdANVISA != "ISENTO")
                g.wAlerta("K01a", "cProdANVISA", desc, "Valor inválido.");
            g.wCampo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao,
                     "Motivo da isenção do registro na ANVISA");
        } else {
            g.wCampo(tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
            g.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, m.qLote,
                     "Quantidade de produto no Lote do medicamento");
            g.wCampo(tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação");
            g.wCampo(tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade");
        }
        g.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
        g.wGrupo("/med");
    }
    // ve400 accepts a single med per item, the other versions 500. Two entries in ve400 are both
    // written, then reported against the limit of 1.
    const int limite = v400 ? 1 : 500;
    if (lista.Count() > limite) AlertaOcorrencias("K01", "med", limite, kDescItem);
}

// Writes one arma group per weapon, with every field required; an empty list writes nothing.
void TNFeW::GerarDetProdArma(int i) {
    TGerador& g = Gerador;
    const TarmaCollection& lista = NFe.Det[i].Prod.arma;
    for (int j = 0; j < lista.Count(); ++j) {
        const TarmaCollectionItem& a = lista[j];
        g.wGrupo("arma", "L01");
        g.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaToCodigo(a.tpArma),
                 "Indicador do tipo de arma de fogo");
        g.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série");
        g.wCampo(tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano");
        g.wCampo(tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa");
        g.wGrupo("/arma");
    }
    if (lista.Count() > 500) AlertaOcorrencias("L01", "arma", 500, kDescItem);
}

// A GLP share of exactly 100 is written with two decimals and optional; any
// other with four, required.
void TNFeW::GerarDetProdCombGLP(std::string_view ID, std::string_view TAG, Currency valor,
                                std::string_view Descricao) {
    // The two formats keep the text within seven characters: 100 with four decimals would be
    // "100.0000", eight characters, while "99.9999" fits exactly. Zero takes the second branch, so
    // a share left at zero is still treated as required.
    if (valor == Currency(100))
        Gerador.wCampo(tcDe2, ID, TAG, 1, 7, 0, valor, Descricao);
    else
        Gerador.wCampo(tcDe4, ID, TAG, 1, 7, 1, valor, Descricao);
}

// Writes the fuel group, with CIDE, encerrante and origComb nested inside it. A cProdANP that is
// not positive means the item is not fuel, and any other fuel data is then ignored.
void TNFeW::GerarDetProdComb(int i) {
    TGerador& g = Gerador;
    const TComb& c = NFe.Det[i].Prod.comb;
    if (c.cProdANP <= 0) return;
    // The version changes only the ID of the group, not its tag; the same applies to CIDE below.
    g.wGrupo("comb", VersaoDF >= ve310 ? "LA" : "L01");
    g.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
    if (VersaoDF == ve400) {
        g.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        // The GLP shares and the starting value are written for this product code alone; other
        // codes in ve400 get just the description.
        if (c.cProdANP == 210203001) {
            GerarDetProdCombGLP("LA03a", "pGLP", c.pGLP,
                                "Percentual do GLP derivado do petróleo no produto GLP");
            GerarDetProdCombGLP("LA03b", "pGNn", c.pGNn,
                                "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            GerarDetProdCombGLP("LA03c", "pGNi", c.pGNi,
                                "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            g.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 1, c.vPart, "Valor de partida");
        }
    } else {
        g.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
    }
    // The field is marked required, so its presence is decided by this test: an empty or blank
    // CODIF is skipped instead of being treated as a missing value. qTemp below works the same way
    // with zero.
    if (!str::Trim(c.CODIF).empty())
        g.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF");
    if (!c.qTemp.isZero())
        g.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                 "Quantidade de combustível faturada à temperatura ambiente.");
    g.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    if (!SiglaUFValida(c.UFcons)) g.wAlerta("L120", "UFcons", "Sigla da UF de consumo", kMsgConteudoInvalido);
    // One positive value is enough to write the group, and then all three go out as required. With
    // vCIDE at 5.00 and the others at zero, the zeros are passed along as well.
    if (c.CIDE.qBCProd > Currency(0) || c.CIDE.vAliqProd > Currency(0) || c.CIDE.vCIDE > Currency(0)) {
        g.wGrupo("CIDE", VersaoDF >= ve310 ? "LA07" : "L105");
        g.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, c.CIDE.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, c.CIDE.vAliqProd, "Valor da alíquota (em reais)");
        g.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, c.CIDE.vCIDE, "Valor da CIDE");
        g.wGrupo("/CIDE");
    }
    // A positive nozzle number marks the meter readings as present. The pump number is the only
    // optional field in the group.
    if (c.encerrante.nBico > 0) {
        const Tencerrante& e = c.encerrante;
        g.wGrupo("encerrante", "LA11");
        g.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
        g.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
        g.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
        g.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
                 "Valor do Encerrante no início do abastecimento");
        g.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
                 "Valor do Encerrante no final do abastecimento");
        g.wGrupo("/encerrante");
    }
    g.wCampo(tcDe4, "LA17", "pBio", 1, 7, 0, c.pBio, "Percentual do índice de mistura do Biodiesel");
    // Origins are written in list order. The shares in pOrig are not added up or compared here.
    for (int j = 0; j < c.origComb.Count(); ++j) {
        const TorigCombCollectionItem& o = c.origComb[j];
        g.wGrupo("origComb", "LA18");
        g.wCampo(tcStr, "LA19", "indImport", 1, 1, 1, IndImportToCodigo(o.indImport),
                 "indicador de importação");
        g.wCampo(tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig, "Código IBGE da UF");
        g.wCampo(tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig, "Percentual originário para a UF");
        g.wGrupo("/origComb");
    }
    if (c.origComb.Count() > 30) AlertaOcorrencias("LA18", "origComb", 30, kDescItem);
    g.wGrupo("/comb");
}

// ---- imposto head ----------------------------------------------------------------

void TNFeW::GerarDetImposto(int i) {
    // The helpers open and close their content inside imposto, so every tax call must stay between
    // wGrupo("imposto") and its closing call.
    TGerador& g = Gerador;
    const TImposto& imposto = NFe.Det[i].Imposto;
    g.wGrupo("imposto", "M01");
    g.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib, "Valor Aproximado Total de Tributos");
    // An item is a service if it has an ISSQN tax situation or, from ve310 on, just a service list
    // code. Before ve310 an item with only cListServ filled in follows the goods path and gets
    // ICMS.
    const bool servico = imposto.ISSQN.cSitTrib != ISSQNcSitTribVazio ||
                         (VersaoDF >= ve310 && !imposto.ISSQN.cListServ.empty());
    if (servico) {
        // Services can combine IPI with ISSQN from ve300 on, and IPI must come first. They never
        // reach the ICMS and II calls, which belong to the goods path.
        if (VersaoDF >= ve300) GerarDetImpostoIPI(i);
        GerarDetImpostoISSQN(i);
    } else {
        GerarDetImpostoICMS(i);
        GerarDetImpostoIPI(i);
        GerarDetImpostoII(i);
    }
    GerarDetImpostoPIS(i);
    GerarDetImpostoPISST(i);
    GerarDetImpostoCOFINS(i);
    GerarDetImpostoCOFINSST(i);
    // The interstate share percentage decides whether this last group is written; with it at zero,
    // other values in ICMSUFDest do not bring the group in.
    if (imposto.ICMSUFDest.pICMSInterPart > Currency(0)) GerarDetImpostoICMSUFDest(i);
    g.wGrupo("/imposto");
}

}  // namespace zv

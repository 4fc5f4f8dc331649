/*
 * Reads a fiscal document from INI text into a TNFe. LerNFeIni parses the text, settles the layout
 * version and then runs one reader per part of the document, all of them filling the same object.
 * Many keys and some sections are accepted under more than one name, and a missing value takes the
 * default given in the call. Lists are numbered sections read from 001 until one lacks its key
 * field, and the content of an item is left to LerItem. The order matters in one place:
 * lerEmitente completes identification fields that lerIde may have left open. The Numero and
 * Numerada helpers build the section names.
 */
#include "nfe/model/code_tables.h"
#include "nfe/print/nfe_ini_leitura.h"

namespace zv::ini {

// The width is a maximum as well as a minimum, because LeftStr cuts what ZeroPad does not shorten:
// 7 with width 3 gives 007, but 1000 gives 100. A number wider than its field would therefore name
// another entry's section, which is why the loops below stay within kMaxEntradas.
std::string Numero(int n, int largura) { return str::LeftStr(str::ZeroPad(n, largura), largura); }
std::string Numerada(std::string_view prefixo, int n) { return std::string(prefixo) + Numero(n, 3); }
// Nested numbers are joined without a separator, each three digits wide, so the name stays
// unambiguous: prefix DI with 1 and 12 gives DI001012.
std::string Numerada(std::string_view prefixo, int n1, int n2) {
    return Numerada(prefixo, n1) + Numero(n2, 3);
}
std::string Numerada(std::string_view prefixo, int n1, int n2, int n3) {
    return Numerada(prefixo, n1, n2) + Numero(n3, 3);
}

namespace {

// Lists hold at most 999 entries (the width of their number).
constexpr int kMaxEntradas = 999;

// Each coded field gets its default as code text, which goes through the same converter as a value
// from the file. A file without model and series thus ends up with model 65 and series 1.
void lerIde(const TMemIniFile& ini, TNFe& d, const TNFeIniPadroes& p) {
    const Secao s = Escolher(ini, "Identificacao", "ide");
    TIde& ide = d.Ide;
    ide.cNF = s.Inteiro({"cNF", "Codigo"}, 0);
    ide.natOp = s.Texto({"natOp", "NaturezaOperacao"});
    ide.indPag = s.Codigo({"indPag", "FormaPag"}, "0", CodigoToIndicadorPagamento);
    ide.modelo = s.Inteiro({"mod", "Modelo"}, 65);
    ide.serie = s.Inteiro({"Serie"}, 1);
    ide.nNF = s.Inteiro({"nNF", "Numero"}, 0);
    ide.dEmi = s.Data({"dhEmi", "dEmi", "Emissao"});
    ide.dSaiEnt = s.Data({"dhSaiEnt", "dSaiEnt", "Saida"});
    ide.tpNF = s.Codigo({"tpNF", "Tipo"}, "1", CodigoToTipoNFe);
    ide.idDest = s.Codigo({"idDest"}, "1", CodigoToDestinoOperacao);
    // Zero stands for "not given" here. lerEmitente tests for it later and fills the municipality
    // from the issuer's section.
    ide.cMunFG = s.Inteiro({"cMunFG"}, 0);
    // The environment and the emission form fall back on the caller's settings. They are turned
    // into code text first because Codigo expects its default in that form.
    ide.tpAmb = s.Codigo({"tpAmb"}, TipoAmbienteToCodigo(p.Ambiente), CodigoToTipoAmbiente);
    ide.tpImp = s.Codigo({"tpImp"}, "1", CodigoToTipoImpressao);
    ide.tpEmis = s.Codigo({"tpEmis"}, TipoEmissaoToCodigo(p.FormaEmissao), CodigoToTipoEmissao);
    ide.finNFe = s.Codigo({"finNFe", "Finalidade"}, "0", CodigoToFinalidadeNFe);
    ide.indFinal = s.Codigo({"indFinal"}, "0", CodigoToConsumidorFinal);
    ide.indPres = s.Codigo({"indPres"}, "0", CodigoToPresencaComprador);
    ide.indIntermed = s.Codigo({"indIntermed"}, "", CodigoToIndIntermed);
    ide.procEmi = s.Codigo({"procEmi"}, "0", CodigoToProcessoEmissao);
    ide.verProc = s.Texto({"verProc"}, "ZvNFe");
    ide.dhCont = s.Data({"dhCont"});
    ide.xJust = s.Texto({"xJust"});
    ide.hSaiEnt = s.Data({"hSaiEnt"});
}

// The kind of a reference section; empty ends the list.
std::string tipoReferencia(const Secao& s) {
    // A kind stated in Tipo wins over the inferred one and may be written in any letter case. FIM
    // counts as no kind, so the inference below still runs and the list ends only when the section
    // holds none of the listed keys either.
    std::string tipo = str::UpperCase(s.Bruto({"Tipo"}));
    if (tipo == "FIM") tipo.clear();
    // The order decides when several keys are present, since the first one filled wins. A
    // producer's reference can hold both IE and CNPJ, so IE has to come before CNPJ: with both
    // filled the kind is NFP, with CNPJ alone it is NF.
    static const std::pair<const char*, const char*> kInferidos[] = {{"refNFe", "NFE"}, {"refNFeSig", "NFE"},
                                                                     {"refCTe", "CTE"}, {"nECF", "ECF"},
                                                                     {"IE", "NFP"},     {"CNPJ", "NF"}};
    if (tipo.empty())
        for (const auto& [chave, kind] : kInferidos)
            if (!s.Bruto({chave}).empty()) {
                tipo = kind;
                break;
            }
    return tipo;
}

void lerReferencias(const TMemIniFile& ini, TNFe& d) {
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao s(ini, Numerada("NFref", n));
        const std::string tipo = tipoReferencia(s);
        if (tipo.empty()) break;
        // The entry is created before the kind is examined. A Tipo that matches no branch below
        // therefore leaves an entry with nothing read into it, and the list goes on with the next
        // number.
        TNFrefCollectionItem& r = d.Ide.NFref.New();
        if (tipo == "NFE" || tipo == "SAT") {
            r.refNFe = s.Texto({"refNFe"});
            r.refNFeSig = s.Texto({"refNFeSig"});
        } else if (tipo == "NF") {
            r.RefNF.cUF = s.Inteiro({"cUF"});
            r.RefNF.AAMM = s.Texto({"AAMM"});
            r.RefNF.CNPJ = s.Texto({"CNPJ"});
            r.RefNF.modelo = s.Inteiro({"mod", "Modelo"});
            r.RefNF.serie = s.Inteiro({"Serie"});
            r.RefNF.nNF = s.Inteiro({"nNF"});
        } else if (tipo == "NFP") {
            r.RefNFP.cUF = s.Inteiro({"cUF"});
            r.RefNFP.AAMM = s.Texto({"AAMM"});
            // One field holds either document, so the names are alternatives for the same value
            // rather than separate keys.
            r.RefNFP.CNPJCPF = s.Texto({"CNPJ", "CPF", "CNPJCPF"});
            r.RefNFP.IE = s.Texto({"IE"});
            r.RefNFP.modelo = s.Texto({"mod", "Modelo"});
            r.RefNFP.serie = s.Inteiro({"Serie"});
            r.RefNFP.nNF = s.Inteiro({"nNF"});
        } else if (tipo == "CTE") {
            r.refCTe = s.Texto({"refCTe"});
        } else if (tipo == "ECF") {
            // The writer puts the coupon's model under "Modelo", as for the
            // other kinds: taken here too, so it comes back.
            r.RefECF.modelo = s.Codigo({"mod", "ModECF", "Modelo"}, "", CodigoToECFModRef);
            r.RefECF.nECF = s.Texto({"nECF"});
            r.RefECF.nCOO = s.Texto({"nCOO"});
        }
    }
}

// Shared by issuer and recipient, whose address keys sit directly in their own section; that is
// why it takes the open section and not a name. Without country keys the address is taken to be in
// Brazil.
void lerEndereco(const Secao& s, TEndereco& e) {
    e.xLgr = s.Texto({"xLgr", "Logradouro"});
    s.TextoSeHouver({"nro", "Numero"}, e.nro);
    s.TextoSeHouver({"xCpl", "Complemento"}, e.xCpl);
    e.xBairro = s.Texto({"xBairro", "Bairro"});
    e.cMun = s.Inteiro({"cMun", "CidadeCod"}, 0);
    e.xMun = s.Texto({"xMun", "Cidade"});
    e.UF = s.Texto({"UF"});
    e.CEP = s.Inteiro({"CEP"}, 0);
    e.cPais = s.Inteiro({"cPais", "PaisCod"}, kCodigoPaisBrasil);
    e.xPais = s.Texto({"xPais", "Pais"}, kNomePaisBrasil);
    e.fone = s.Texto({"Fone"});
}

// IBGE code of a state abbreviation in capitals; 0 for any other text.
int codigoUF(const std::string& uf) {
    // Comparing the text with its own upper-case form rejects lower-case letters: "sp" and "SPX"
    // give 0 at once, and only a text like "SP" reaches the lookup.
    if (uf.size() != 2 || str::UpperCase(uf) != uf) return 0;
    return SiglaUFToCodigoUF(uf);
}

void lerEmitente(const TMemIniFile& ini, TNFe& d) {
    const Secao s = Escolher(ini, "Emitente", "emit");
    TEmit& e = d.Emit;
    e.CNPJCPF = s.Texto({"CNPJ", "CNPJCPF", "CPF"});
    e.xNome = s.Texto({"xNome", "Razao"});
    e.xFant = s.Texto({"xFant", "Fantasia"});
    e.IE = s.Texto({"IE"});
    e.IEST = s.Texto({"IEST"});
    e.IM = s.Texto({"IM"});
    e.CNAE = s.Texto({"CNAE"});
    e.CRT = s.Codigo({"CRT"}, "3", CodigoToCRT);
    lerEndereco(s, e.EnderEmit);
    // The default comes from the address, so lerEndereco has to run first. With no cUF key and SP
    // as the state, the document gets the IBGE code 35.
    d.Ide.cUF = s.Inteiro({"cUF"}, codigoUF(e.EnderEmit.UF));
    // Runs only when the identification section gave no municipality, so lerIde must come earlier.
    // The issuer's own keys are tried next and the municipality of the address is the last resort;
    // an explicit value from lerIde is kept.
    if (d.Ide.cMunFG == 0) d.Ide.cMunFG = s.Inteiro({"cMunFG", "CidadeCod"}, e.EnderEmit.cMun);
}

void lerAvulsa(const TMemIniFile& ini, TNFe& d) {
    const Secao s(ini, "Avulsa");
    // Without a CNPJ the group is treated as absent and d.Avulsa is left as it was.
    if (s.Bruto({"CNPJ"}).empty()) return;
    TAvulsa& a = d.Avulsa;
    a.CNPJ = s.Texto({"CNPJ"});
    a.xOrgao = s.Texto({"xOrgao"});
    a.matr = s.Texto({"matr"});
    a.xAgente = s.Texto({"xAgente"});
    a.fone = s.Texto({"fone"});
    a.UF = s.Texto({"UF"});
    a.nDAR = s.Texto({"nDAR"});
    a.dEmi = s.Data({"dEmi"});
    a.vDAR = s.Dec({"vDAR"});
    a.repEmi = s.Texto({"repEmi"});
    a.dPag = s.Data({"dPag"});
}

void lerDestinatario(const TMemIniFile& ini, TNFe& d) {
    const Secao s = Escolher(ini, "Destinatario", "dest");
    TDest& e = d.Dest;
    e.idEstrangeiro = s.Texto({"idEstrangeiro"});
    e.CNPJCPF = s.Texto({"CNPJ", "CNPJCPF", "CPF"});
    e.xNome = s.Texto({"xNome", "NomeRazao"});
    e.indIEDest = s.Codigo({"indIEDest"}, "1", CodigoToIndIEDest);
    e.IE = s.Texto({"IE"});
    e.ISUF = s.Texto({"ISUF"});
    e.IM = s.Texto({"IM"});
    e.Email = s.Texto({"Email"});
    lerEndereco(s, e.EnderDest);
}

// Reads the pickup or the delivery place, depending on the section name passed in. The document
// number decides whether the place exists: if it is empty the function returns before touching l,
// so an address alone is not taken over.
void lerLocal(const TMemIniFile& ini, const char* nome, TLocalRetiradaEntrega& l) {
    const Secao s(ini, nome);
    const std::string doc = s.Bruto({"CNPJ", "CPF", "CNPJCPF"});
    if (doc.empty()) return;
    l.CNPJCPF = doc;
    l.xLgr = s.Texto({"xLgr"});
    l.nro = s.Texto({"nro"});
    l.xCpl = s.Texto({"xCpl"});
    l.xBairro = s.Texto({"xBairro"});
    l.cMun = s.Inteiro({"cMun"});
    l.xMun = s.Texto({"xMun"});
    l.UF = s.Texto({"UF"});
    l.xNome = s.Texto({"xNome"});
    l.CEP = s.Inteiro({"CEP"});
    l.cPais = s.Inteiro({"cPais", "PaisCod"}, kCodigoPaisBrasil);
    l.xPais = s.Texto({"xPais", "Pais"}, kNomePaisBrasil);
    l.fone = s.Texto({"Fone"});
    l.Email = s.Texto({"Email"});
    l.IE = s.Texto({"IE"});
}

void lerAutXML(const TMemIniFile& ini, TNFe& d) {
    for (int n = 1; n <= kMaxEntradas; ++n) {
        // Keeps the digits only, so a document typed with dots and dashes is stored without them,
        // and a text without a single digit counts as empty.
        const auto doc3 = [&](const std::string& nome) {
            return str::OnlyNumber(Secao(ini, nome).Bruto({"CNPJ", "CPF", "CNPJCPF"}));
        };
        std::string doc = doc3(Numerada("autXML", n));
        // Accepts names with two digits as well: for 7 it tries autXML007 and then autXML07. The
        // limit of 99 is needed because Numero cuts to the width, so 100 would become autXML10 and
        // read that entry a second time.
        if (doc.empty() && n <= 99) doc = doc3("autXML" + Numero(n, 2));
        if (doc.empty()) break;
        d.autXML.New().CNPJCPF = doc;
    }
}

// Creates one det per numbered product section and lets LerItem read the rest, passing the number
// so that it can find the item's other sections.
void lerItens(const TMemIniFile& ini, TNFe& d) {
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao s = Escolher(ini, Numerada("Produto", n), Numerada("det", n));
        const auto fim = s.Valor({"Codigo", "cProd"});
        // The list ends when neither key yields a value or when the value is exactly FIM. The
        // first gap in the numbering hides the products behind it.
        if (!fim || *fim == "FIM") break;
        TDetCollectionItem& det = d.Det.New();
        // The item number is taken from the section name, which keeps it in step with the position
        // in the list; an nItem key is not looked at in this loop.
        det.Prod.nItem = n;
        LerItem(ini, det, n);
    }
}

// Takes the totals as the file states them and adds nothing up from the items, so it does not
// depend on lerItens. The three groups come from separate sections, and none of them is tested for
// presence.
void lerTotais(const TMemIniFile& ini, TNFe& d) {
    const Secao s(ini, "Total");
    TICMSTot& t = d.Total.ICMSTot;
    t.vBC = s.Dec({"vBC", "BaseICMS"});
    t.vICMS = s.Dec({"vICMS", "ValorICMS"});
    t.vICMSDeson = s.Dec({"vICMSDeson"});
    t.vFCP = s.Dec({"vFCP", "ValorFCP"});
    t.vICMSUFDest = s.Dec({"vICMSUFDest"});
    t.vICMSUFRemet = s.Dec({"vICMSUFRemet"});
    t.vFCPUFDest = s.Dec({"vFCPUFDest"});
    t.vBCST = s.Dec({"vBCST", "BaseICMSSubstituicao"});
    t.vST = s.Dec({"vST", "ValorICMSSubstituicao"});
    t.vFCPST = s.Dec({"vFCPST", "ValorFCPST"});
    t.vFCPSTRet = s.Dec({"vFCPSTRet", "ValorFCPSTRet"});
    t.qBCMono = s.Dec({"qBCMono"});
    t.vICMSMono = s.Dec({"vICMSMono"});
    t.qBCMonoReten = s.Dec({"qBCMonoReten"});
    t.vICMSMonoReten = s.Dec({"vICMSMonoReten"});
    t.qBCMonoRet = s.Dec({"qBCMonoRet"});
    t.vICMSMonoRet = s.Dec({"vICMSMonoRet"});
    t.vProd = s.Dec({"vProd", "ValorProduto"});
    t.vFrete = s.Dec({"vFrete", "ValorFrete"});
    t.vSeg = s.Dec({"vSeg", "ValorSeguro"});
    t.vDesc = s.Dec({"vDesc", "ValorDesconto"});
    t.vII = s.Dec({"vII", "ValorII"});
    t.vIPI = s.Dec({"vIPI", "ValorIPI"});
    t.vIPIDevol = s.Dec({"vIPIDevol", "ValorIPIDevol"});
    t.vPIS = s.Dec({"vPIS", "ValorPIS"});
    t.vCOFINS = s.Dec({"vCOFINS", "ValorCOFINS"});
    t.vOutro = s.Dec({"vOutro", "ValorOutrasDespesas"});
    t.vNF = s.Dec({"vNF", "ValorNota"});
    t.vTotTrib = s.Dec({"vTotTrib"});

    const Secao q(ini, "ISSQNtot");
    TISSQNtot& i = d.Total.ISSQNtot;
    i.vServ = q.Dec({"vServ", "ValorServicos"});
    i.vBC = q.Dec({"vBC", "ValorBaseISS"});
    i.vISS = q.Dec({"vISS", "ValorISSQN"});
    i.vPIS = q.Dec({"vPIS", "ValorPISISS"});
    i.vCOFINS = q.Dec({"vCOFINS", "ValorCONFINSISS"});
    i.dCompet = q.Data({"dCompet"});
    i.vDeducao = q.Dec({"vDeducao"});
    i.vOutro = q.Dec({"vOutro"});
    i.vDescIncond = q.Dec({"vDescIncond"});
    i.vDescCond = q.Dec({"vDescCond"});
    i.vISSRet = q.Dec({"vISSRet"});
    i.cRegTrib = q.Codigo({"cRegTrib"}, "0", CodigoToRegTribISSQN);

    const Secao r(ini, "retTrib");
    TretTrib& rt = d.Total.retTrib;
    rt.vRetPIS = r.Dec({"vRetPIS"});
    rt.vRetCOFINS = r.Dec({"vRetCOFINS"});
    rt.vRetCSLL = r.Dec({"vRetCSLL"});
    rt.vBCIRRF = r.Dec({"vBCIRRF"});
    rt.vIRRF = r.Dec({"vIRRF"});
    rt.vBCRetPrev = r.Dec({"vBCRetPrev"});
    rt.vRetPrev = r.Dec({"vRetPrev"});
}

// The carrier, the withheld tax and the vehicle share one section, with no test for presence.
// Trailers, volumes and seals follow as numbered sections of their own.
void lerTransporte(const TMemIniFile& ini, TNFe& d) {
    const Secao s = Escolher(ini, "Transportador", "transp");
    TTransp& t = d.Transp;
    t.modFrete = s.Codigo({"modFrete", "FretePorConta"}, "0", CodigoToModalidadeFrete);
    t.Transporta.CNPJCPF = s.Texto({"CNPJCPF"});
    t.Transporta.xNome = s.Texto({"xNome", "NomeRazao"});
    t.Transporta.IE = s.Texto({"IE"});
    t.Transporta.xEnder = s.Texto({"xEnder", "Endereco"});
    t.Transporta.xMun = s.Texto({"xMun", "Cidade"});
    t.Transporta.UF = s.Texto({"UF"});
    t.retTransp.vServ = s.Dec({"vServ", "ValorServico"});
    t.retTransp.vBCRet = s.Dec({"vBCRet", "ValorBase"});
    t.retTransp.pICMSRet = s.Dec({"pICMSRet", "Aliquota"});
    t.retTransp.vICMSRet = s.Dec({"vICMSRet", "Valor"});
    t.retTransp.CFOP = s.Texto({"CFOP"});
    t.retTransp.cMunFG = s.Inteiro({"cMunFG", "CidadeCod"});
    t.veicTransp.placa = s.Texto({"Placa"});
    // The vehicle's state needs a key of its own, because UF in this section already means the
    // carrier's state.
    t.veicTransp.UF = s.Texto({"UFPlaca"});
    t.veicTransp.RNTC = s.Texto({"RNTC"});
    t.vagao = s.Texto({"vagao"});
    t.balsa = s.Texto({"balsa"});

    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao r(ini, Numerada("Reboque", n));
        // The plate is the key field of a trailer: a section without one ends the list, even if UF
        // or RNTC is filled.
        if (r.Bruto({"placa"}).empty()) break;
        TreboqueCollectionItem& rb = t.Reboque.New();
        rb.placa = r.Texto({"placa"});
        rb.UF = r.Texto({"UF"});
        rb.RNTC = r.Texto({"RNTC"});
    }

    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao v = Escolher(ini, Numerada("Volume", n), Numerada("vol", n));
        // A volume has no single key field, so one filled key among these is enough to keep it.
        // The raw text is tested, not the number: a volume with only a gross weight counts, and so
        // does one whose quantity is written as 0.
        const bool algum = !v.Bruto({"qVol", "Quantidade"}).empty() || !v.Bruto({"esp", "Especie"}).empty() ||
                           !v.Bruto({"marca"}).empty() || !v.Bruto({"nVol", "Numeracao"}).empty() ||
                           !v.Bruto({"pesoL", "PesoLiquido"}).empty() ||
                           !v.Bruto({"pesoB", "PesoBruto"}).empty();
        if (!algum) break;
        TVolCollectionItem& vol = t.Vol.New();
        vol.qVol = v.Inteiro({"qVol", "Quantidade"}, 0);
        vol.esp = v.Texto({"esp", "Especie"});
        vol.marca = v.Texto({"marca"});
        vol.nVol = v.Texto({"nVol", "Numeracao"});
        vol.pesoL = v.Dec({"pesoL", "PesoLiquido"});
        vol.pesoB = v.Dec({"pesoB", "PesoBruto"});
        for (int m = 1; m <= kMaxEntradas; ++m) {
            // Seals are numbered by volume and then by seal, so the second seal of volume 1 is
            // lacres001002. The name is chosen again for each seal, with lacres preferred and
            // Lacre used when that section does not exist.
            const Secao l = ini.SectionExists(Numerada("lacres", n, m)) ? Secao(ini, Numerada("lacres", n, m))
                                                                        : Secao(ini, Numerada("Lacre", n, m));
            if (l.Bruto({"nLacre"}).empty()) break;
            vol.Lacres.New().nLacre = l.Texto({"nLacre"});
        }
    }
}

void lerCobranca(const TMemIniFile& ini, TNFe& d) {
    const Secao s = Escolher(ini, "Fatura", "fat");
    TFat& f = d.Cobr.Fat;
    f.nFat = s.Texto({"nFat", "Numero"});
    f.vOrig = s.Dec({"vOrig", "ValorOriginal"});
    f.vDesc = s.Dec({"vDesc", "ValorDesconto"});
    f.vLiq = s.Dec({"vLiq", "ValorLiquido"});
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao p = Escolher(ini, Numerada("Duplicata", n), Numerada("dup", n));
        // The invoice number is the key field of an instalment. It is tested before New(), so the
        // section that ends the list adds no empty entry.
        if (FimDeLista(p.Valor({"nDup", "Numero"}))) break;
        TDupCollectionItem& dup = d.Cobr.Dup.New();
        dup.nDup = p.Texto({"nDup", "Numero"});
        dup.dVenc = p.Data({"dVenc", "DataVencimento"});
        dup.vDup = p.Dec({"vDup", "Valor"});
    }
}

void lerPagamentos(const TMemIniFile& ini, TNFe& d) {
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao s(ini, Numerada("pag", n));
        // The payment form is the key field; a section with an amount but no tPag ends the list.
        if (s.Bruto({"tPag"}).empty()) break;
        TpagCollectionItem& p = d.pag.New();
        p.tPag = s.Codigo({"tPag"}, "", CodigoToFormaPagamento);
        p.xPag = s.Texto({"xPag"});
        p.vPag = s.Dec({"vPag"});
        p.dPag = s.Data({"dPag"});
        p.CNPJPag = s.Texto({"CNPJPag"});
        p.UFPag = s.Texto({"UFPag"});
        p.indPag = s.Codigo({"indPag"}, "", CodigoToIndicadorPagamento);
        p.tpIntegra = s.Codigo({"tpIntegra"}, "", CodigoToTpIntegra);
        p.CNPJ = s.Texto({"CNPJ"});
        p.tBand = s.Codigo({"tBand"}, "", CodigoToBandeiraCartao);
        p.cAut = s.Texto({"cAut"});
        p.CNPJReceb = s.Texto({"CNPJReceb"});
        p.idTermPag = s.Texto({"idTermPag"});
        // Change belongs to the payment list as a whole, yet it may stand in the section of any
        // payment. Only a positive value is stored: with 5.00 in pag001 and nothing in pag002 the
        // total change stays 5.00, while a later positive value would replace it.
        const Currency troco = s.Dec({"vTroco"});
        if (troco > Currency{}) d.pag.vTroco = troco;
    }
}

// Reads one list of notes under either of two section names. The choice is made afresh for each
// number, the preferred name first, so a list may mix both names as long as the numbers have no
// gap.
void lerObservacoes(const TMemIniFile& ini, TobsContCollection& lista, const std::string& preferido,
                    const std::string& outro) {
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao s = ini.SectionExists(Numerada(preferido, n)) ? Secao(ini, Numerada(preferido, n))
                                                                  : Secao(ini, Numerada(outro, n));
        if (FimDeLista(s.Valor({"xCampo", "Campo"}))) break;
        TobsItem& o = lista.New();
        o.xCampo = s.Texto({"xCampo", "Campo"});
        o.xTexto = s.Texto({"xTexto", "Texto"});
    }
}

void lerInformacoes(const TMemIniFile& ini, TNFe& d) {
    const Secao i(ini, "infIntermed");
    d.infIntermed.CNPJ = i.Texto({"CNPJ"});
    d.infIntermed.idCadIntTran = i.Texto({"idCadIntTran"});

    const Secao s = Escolher(ini, "DadosAdicionais", "infAdic");
    d.InfAdic.infAdFisco = s.Texto({"infAdFisco", "Fisco"});
    d.InfAdic.infCpl = s.Texto({"infCpl", "Complemento"});
    lerObservacoes(ini, d.InfAdic.obsCont, "obsCont", "InfAdic");
    // Both names are the same because these notes have no second section name; the fallback then
    // just looks at the same section again.
    lerObservacoes(ini, d.InfAdic.obsFisco, "obsFisco", "obsFisco");
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao p(ini, Numerada("procRef", n));
        if (FimDeLista(p.Valor({"nProc"}))) break;
        TprocRefCollectionItem& r = d.InfAdic.procRef.New();
        r.nProc = p.Texto({"nProc"});
        r.indProc = p.Codigo({"indProc"}, "0", CodigoToIndicadorProcesso);
        r.tpAto = p.Codigo({"tpAto"}, "", CodigoToTipoAto);
    }
}

void lerComplementos(const TMemIniFile& ini, TNFe& d) {
    // Either place of departure opens the group: the writer always writes
    // both keys, the older one empty from layout 3.10 on.
    const Secao e(ini, "exporta");
    if (e.Preenchido({"UFembarq"}) || e.Preenchido({"UFSaidaPais"})) {
        d.exporta.UFembarq = e.Texto({"UFembarq"});
        d.exporta.xLocEmbarq = e.Texto({"xLocEmbarq"});
        d.exporta.UFSaidaPais = e.Texto({"UFSaidaPais"});
        d.exporta.xLocExporta = e.Texto({"xLocExporta"});
        d.exporta.xLocDespacho = e.Texto({"xLocDespacho"});
    }
    const Secao c(ini, "compra");
    // One filled key is enough to take over the group; with all three empty d.compra is not
    // touched.
    if (!c.Bruto({"xNEmp"}).empty() || !c.Bruto({"xPed"}).empty() || !c.Bruto({"xCont"}).empty()) {
        d.compra.xNEmp = c.Texto({"xNEmp"});
        d.compra.xPed = c.Texto({"xPed"});
        d.compra.xCont = c.Texto({"xCont"});
    }
    // The sugar cane group is read without a test for presence. Its two lists, the daily
    // deliveries and the deductions, have their own numbered sections and end independently of
    // each other.
    const Secao k(ini, "cana");
    TCana& cana = d.cana;
    cana.safra = k.Texto({"safra"});
    cana.ref = k.Texto({"ref"});
    cana.qTotMes = k.DecD({"qTotMes"});
    cana.qTotAnt = k.DecD({"qTotAnt"});
    cana.qTotGer = k.DecD({"qTotGer"});
    cana.vFor = k.Dec({"vFor"});
    cana.vTotDed = k.Dec({"vTotDed"});
    cana.vLiqFor = k.Dec({"vLiqFor"});
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao f(ini, Numerada("forDia", n));
        if (FimDeLista(f.Valor({"dia"}))) break;
        TForDiaCollectionItem& dia = cana.fordia.New();
        dia.dia = f.Estrito({"dia"});
        dia.qtde = f.Dec({"qtde"});
    }
    for (int n = 1; n <= kMaxEntradas; ++n) {
        const Secao f(ini, Numerada("deduc", n));
        if (FimDeLista(f.Valor({"xDed"}))) break;
        TDeducCollectionItem& ded = cana.deduc.New();
        ded.xDed = f.Texto({"xDed"});
        ded.vDed = f.Dec({"vDed"});
    }
    const Secao r(ini, "infRespTec");
    // The existence of the section decides here, not a key field, so an empty infRespTec section
    // still has its four keys read.
    if (r.Existe()) {
        d.infRespTec.CNPJ = r.Texto({"CNPJ"});
        d.infRespTec.xContato = r.Texto({"xContato"});
        d.infRespTec.email = r.Texto({"email"});
        d.infRespTec.fone = r.Texto({"fone"});
    }
}

}  // namespace

}  // namespace zv::ini

namespace zv {

// Fills d in place and clears nothing first. The list readers append with New(), so d should come
// in empty; otherwise the entries read are added to those already there.
void LerNFeIni(TNFe& d, std::string_view ATexto, const TNFeIniPadroes& APadroes) {
    using namespace ini;
    TMemIniFile arq;
    // Set before SetText so that the rule is in force while the text is being parsed.
    arq.SetIgnorarSecoesRepetidas(true);
    arq.SetText(ATexto);

    const Secao inf(arq, "infNFe");
    // Starts at 0 so that the variable has a defined value whatever LerDecimal does with the text.
    // When the file gives no version, the caller's default is converted to text and takes the same
    // path.
    double versao = 0;
    LerDecimal(inf.Texto({"Versao"}, VersaoDFToCodigo(APadroes.VersaoDF)), versao);
    d.infNFe.Versao = versao;
    // Has to stay ahead of lerEmitente, which sets d.Ide.cUF and tests d.Ide.cMunFG. If the two
    // were swapped, lerIde would overwrite the municipality derived from the issuer, with 0 when
    // the key is missing.
    lerIde(arq, d, APadroes);
    lerReferencias(arq, d);
    lerEmitente(arq, d);
    lerAvulsa(arq, d);
    lerDestinatario(arq, d);
    lerLocal(arq, "Retirada", d.Retirada);
    lerLocal(arq, "Entrega", d.Entrega);
    lerAutXML(arq, d);
    lerItens(arq, d);
    lerTotais(arq, d);
    lerTransporte(arq, d);
    lerCobranca(arq, d);
    lerPagamentos(arq, d);
    lerInformacoes(arq, d);
    lerComplementos(arq, d);
}

}  // namespace zv

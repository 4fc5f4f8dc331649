// The writer's frame (access key, document order, NFC-e supplement,
// signature block, protocol) and the header groups ide, emit, avulsa, dest,
// retirada, entrega and autXML.
#include "nfe/model/nfe_writer.h"

#include <mutex>
#include <utility>

#include "nfe/model/access_key.h"
#include "nfe/model/dfe_types.h"
#include "nfe/model/field_checks.h"
#include "nfe/model/municipality_lookup.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

// GerarDest writes this as the recipient's xNome whenever tpAmb is taHomologacao; the name held in
// the model is left as it was.
constexpr const char* kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// AlertaOcorrencias appends the limit, so the text has to end with its blank: 999 gives "... -
// Máximo 999".
constexpr const char* kMsgOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

// A static inside a function is built on the first call, thread-safely, so a source can be
// registered even while other static objects are still being initialised.
std::mutex& mutexLayoutTXT() {
    static std::mutex m;
    return m;
}

// Hands out a plain reference: hold mutexLayoutTXT() for as long as it is read or assigned, as the
// two functions below do.
TLinhasLayoutTXT& fonteRegistrada() {
    static TLinhasLayoutTXT fonte;
    return fonte;
}

// "ISENTO" stays as it is; any other registration is written as its digits.
std::string ie(const std::string& valor) {
    // Trimming lets " ISENTO " match, but the comparison is case-sensitive: "isento" has no
    // digits, so it comes out empty.
    const std::string t = str::Trim(valor);
    return t == "ISENTO" ? t : str::OnlyNumber(valor);
}

}  // namespace

// There is one source for the whole process. A later registration replaces the earlier one, and an
// empty function leaves none registered.
void RegistrarLinhasLayoutTXT(TLinhasLayoutTXT fonte) {
    std::lock_guard lock(mutexLayoutTXT());
    fonteRegistrada() = std::move(fonte);
}

std::vector<std::string> LinhasLayoutTXT(std::string_view versao) {
    TLinhasLayoutTXT fonte;
    {
        // The source is copied under the lock and called after it is released. Called inside, a
        // source that registers another one would lock the same non-recursive mutex twice.
        std::lock_guard lock(mutexLayoutTXT());
        fonte = fonteRegistrada();
    }
    return fonte ? fonte(versao) : std::vector<std::string>{};
}

TNFeW::TNFeW(TNFe& nfe) : NFe(nfe) {
    // The entries repeat the start of the texts GerarXml hands to wGrupo, such as "infNFe
    // versao=...", so a change to the order of attributes there has to be made here as well.
    Gerador.IgnorarTagNivel() = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    Gerador.Opcoes.QuebraLinha = ";";
}

// Only records the alert. The callers have already written every occurrence, those beyond the
// limit included, and limite is the largest count allowed, not the count found.
void TNFeW::AlertaOcorrencias(std::string_view ID, std::string_view TAG, int limite,
                              std::string_view Descricao) {
    Gerador.wAlerta(ID, TAG, Descricao, kMsgOcorrencias + std::to_string(limite));
}

// Zero stands for a date not given and becomes empty text instead of a formatted day zero. The
// issuer's state, Ide.cUF, is what the offset is looked up by.
std::string TNFeW::DataHoraComFuso(const TFiscalDateTime& dt) const {
    if (dt == 0) return {};
    return DateTimeWithFiscalOffset(dt, NFe.Ide.cUF);
}

// Writes into the model as well as out of it: version, modelo, tpAmb, tpEmis, the ID, cDV and cNF
// are replaced. The result is false as soon as one alert was recorded, yet the XML is still built
// in full and stays in Gerador.ArquivoFormatoXML.
bool TNFeW::GerarXml() {
    TGerador& g = Gerador;
    // State of an earlier run is dropped so that one writer can be used repeatedly. An alert left
    // over here would make the next document return false.
    g.ListaDeAlertas.clear();
    g.FTagNivel.clear();
    g.PilhaIDNivel.clear();
    g.Opcoes.FNivelIdentacao = 0;

    // The writer's settings overrule what the model held. This has to precede the access key,
    // which is composed from Ide.modelo and Ide.tpEmis.
    NFe.infNFe.Versao = VersaoDFToNumero(VersaoDF);
    NFe.Ide.modelo = ModeloDF == moNFCe ? 65 : 55;
    NFe.Ide.tpAmb = tpAmb;
    NFe.Ide.tpEmis = tpEmis;

    FVersao = VersaoDFToCodigo(VersaoDF);
    // Kept as a member because nfeProc, infNFe and protNFe all carry it and must agree on the
    // version.
    FAtributoVersao = "versao=\"" + FVersao + "\"";

    // Access key: the separate-issue office's CNPJ replaces the issuer's.
    const std::string cnpjCpf = str::Trim(NFe.Avulsa.CNPJ).empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
    // The key has 44 digits: cUF (2), year and month (4), CNPJ (14), model (2), series (3), number
    // (9), tpEmis (1), cNF (8) and the check digit (1).
    FChaveNFe =
        ComporChaveNFe(NFe.Ide.cUF, cnpjCpf, NFe.Ide.serie, NFe.Ide.dEmi, NFe.Ide.nNF,
                       str::StrToIntDef(TipoEmissaoToCodigo(NFe.Ide.tpEmis), 0), NFe.Ide.cNF, NFe.Ide.modelo);
    NFe.infNFe.ID = "NFe" + FChaveNFe;
    // The check digit is the key's last character: '7' - '0' gives 7.
    NFe.Ide.cDV = FChaveNFe.back() - '0';
    // cNF is read back from the key, so the field written in ide matches the key whatever code
    // ComporChaveNFe put there. It starts at 2+4+14+2+3+9+1 = 35.
    NFe.Ide.cNF = str::StrToIntDef(FChaveNFe.substr(35, 8), 0);

    // Cleared even when no TXT is wanted, so that the lines of an earlier run are not used again.
    // A source set on this writer takes precedence over the registered one, and both need FVersao,
    // set above.
    g.LayoutArquivoTXT.clear();
    if (Opcoes.GerarTXTSimultaneamente)
        g.LayoutArquivoTXT = FonteLayoutTXT ? FonteLayoutTXT(FVersao) : LinhasLayoutTXT(FVersao);
    g.ArquivoFormatoXML.clear();
    g.ArquivoFormatoTXT.clear();

    // A protocol number is what makes this an nfeProc document. The same flag opens and closes the
    // wrapper, so the groups stay balanced.
    const bool comProtocolo = !NFe.procNFe.nProt.empty();
    if (comProtocolo) g.wGrupo("nfeProc " + FAtributoVersao + " xmlns=\"" + kNsNFe + "\"");
    g.wGrupo(std::string("NFe xmlns=\"") + kNsNFe + "\"");
    g.wGrupo("infNFe " + FAtributoVersao + " Id=\"" + NFe.infNFe.ID + "\"");
    GerarInfNFe();
    g.wGrupo("/infNFe");
    // The layout places the supplement between infNFe and Signature, outside the signed element.
    // Without a QR code the consult address is not written either.
    if (!NFe.infNFeSupl.qrCode.empty()) GerarInfNFeSupl();
    GerarSignature();
    g.wGrupo("/NFe");
    if (comProtocolo) {
        // The protocol is a sibling of NFe inside nfeProc, so it can only follow the closing of
        // NFe.
        g.wTexto(TextoProtocolo());
        g.wGrupo("/nfeProc");
    }
    g.gtAjustarRegistros(NFe.infNFe.ID);
    return g.ListaDeAlertas.empty();
}

void TNFeW::GerarInfNFe() {
    // The calls follow the element sequence of the layout, which a schema validates; reordering
    // them makes the document invalid. Optional groups are tested either here or inside their own
    // method.
    GerarIde();
    GerarEmit();
    // The same test chose the CNPJ of the access key in GerarXml, so the key carries the office's
    // CNPJ exactly when this group is written.
    if (!str::Trim(NFe.Avulsa.CNPJ).empty()) GerarAvulsa();
    // Model 55 always gets a recipient. An NFC-e gets one only if it is identified by CNPJ/CPF or
    // a foreign document, or its address is in "EX".
    if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || NFe.Dest.EnderDest.UF == "EX" ||
        NFe.Ide.modelo != 65)
        GerarDest();
    // The street decides whether a pickup or delivery place exists: one with only a city or a CNPJ
    // filled is left out.
    if (!str::Trim(NFe.Retirada.xLgr).empty()) GerarLocal(NFe.Retirada, true);
    if (!str::Trim(NFe.Entrega.xLgr).empty()) GerarLocal(NFe.Entrega, false);
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // Layout 4.00 has payments for both models, while 3.00 and 3.10 have them for the NFC-e only:
    // model 55 in 3.10 gets no pag, model 65 does.
    if ((VersaoDF >= ve300 && NFe.Ide.modelo != 55) || VersaoDF == ve400) GerarPag();
    if (VersaoDF == ve400) GerarInfIntermed();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    if (VersaoDF == ve400) GerarInfRespTec();
}

// ---- ide -----------------------------------------------------------------------

void TNFeW::GerarIde() {
    TGerador& g = Gerador;
    TIde& ide = NFe.Ide;
    // From this layout on, dates carry time and offset, the fields idDest, indFinal and indPres
    // exist, and the references move to the end of the group.
    const bool v300 = VersaoDF >= ve300;
    g.wGrupo("ide", "B01");
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF");
    // Here and in the checks below the value is written first and the alert added after it, so a
    // wrong code still shows in the XML.
    if (!CodigoUFValido(ide.cUF)) g.wAlerta("B02", "cUF", "Código IBGE da UF", kMsgConteudoInvalido);
    // The model holds a number and has lost its leading zeros; the key and the field need eight
    // digits: 1234 becomes "00001234".
    g.wCampo(tcStr, "B03", "cNF", 8, 8, 1, str::ZeroPad(ide.cNF, 8), "Código do Documento Fiscal");
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    // Layout 4.00 moved this indicator to the payment lines, where TpagCollectionItem holds it.
    if (VersaoDF < ve400)
        g.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoToCodigo(ide.indPag),
                 "Indicador da forma de pagamento");
    g.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo do Documento Fiscal");
    g.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    g.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal");
    // A date, "T", a time and an offset such as "-03:00" make 10 + 1 + 8 + 6 = 25 characters. The
    // NFC-e has no exit time, hence the model test below.
    if (v300) {
        g.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi), "Data de emissão");
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            g.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraComFuso(ide.dSaiEnt),
                     "Data de saída ou entrada da mercadoria/produto");
    } else {
        g.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi.value, "Data de emissão");
        g.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt.value,
                 "Data de saída ou entrada da mercadoria/produto");
        // The older layouts keep the exit time apart from its date, and a time without a date
        // would mean nothing.
        if (ide.dSaiEnt > 0)
            g.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                     "Hora de saída ou entrada da mercadoria/produto");
    }
    g.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeToCodigo(ide.tpNF), "Tipo do Documento Fiscal");
    if (v300)
        g.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToCodigo(ide.idDest),
                 "Destino da Operação");
    g.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
    if (!CodigoMunicipioValido(ide.cMunFG))
        g.wAlerta("B12", "cMunFG", "Código do Município FG", kMsgConteudoInvalido);
    // Older layouts expect the references at this point, later ones after the contingency fields.
    // This call and the one near the end exclude each other, so they are written once.
    if (!v300) GerarIdeNFref();
    g.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoToCodigo(ide.tpImp),
             "Formato de Impressão do Documento Auxiliar");
    g.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoToCodigo(ide.tpEmis), "Tipo de Emissão");
    g.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    g.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteToCodigo(ide.tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeToCodigo(ide.finNFe),
             "Finalidade de emissão da NFe");
    if (v300) {
        g.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToCodigo(ide.indFinal),
                 "Indicador de Operação com Consumidor Final");
        g.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToCodigo(ide.indPres),
                 "Indicador de Presença do Consumidor Final");
    }
    if (VersaoDF == ve400)
        g.wCampo(tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedToCodigo(ide.indIntermed),
                 "Indicador de Intermediador/marketplace");
    g.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoToCodigo(ide.procEmi),
             "Processo de emissão do DF-e");
    g.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão");
    // Date and reason belong together: either one alone brings out both, and the one missing goes
    // to wCampo as a required field with empty content.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        // Before 3.00 the time has no offset, which leaves 10 + 1 + 8 = 19 characters.
        if (v300)
            g.wCampo(tcStr, "B28", "dhCont", 25, 25, 1, DataHoraComFuso(ide.dhCont),
                     "Data e Hora da entrada em contingência");
        else
            g.wCampo(tcStr, "B28", "dhCont", 19, 19, 1,
                     ide.dhCont == 0 ? std::string() : FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", ide.dhCont),
                     "Data e Hora da entrada em contingência");
        g.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência");
    }
    if (v300) GerarIdeNFref();
    g.wGrupo("/ide");
}

void TNFeW::GerarIdeNFref() {
    TGerador& g = Gerador;
    const int n = NFe.Ide.NFref.Count();
    // The TXT layouts from 3.10 on give the references groups of their own.
    const bool novo = VersaoDF >= ve310;
    for (int i = 0; i < n; ++i) {
        const TNFrefCollectionItem& ref = NFe.Ide.NFref[i];
        g.wGrupo("NFref", novo ? "BA" : "B12a");
        const char* descChave = "Chave de acesso das NF-e referenciadas";
        // Of these two keys only one is written, refNFe first. The kinds below are tested
        // independently of it, by nNF, refCTe or nCOO, so an item should fill a single kind.
        if (!ref.refNFe.empty()) {
            g.wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, str::OnlyNumber(ref.refNFe), descChave);
            if (!ChaveNFeConfere(ref.refNFe)) g.wAlerta("B13", "refNFe", descChave, kMsgConteudoInvalido);
        } else if (!ref.refNFeSig.empty()) {
            g.wCampo(tcEsp, "B13", "refNFeSig", 44, 44, 1, str::OnlyNumber(ref.refNFeSig), descChave);
        }
        if (ref.RefNF.nNF > 0) {
            const TRefNF& nf = ref.RefNF;
            g.wGrupo("refNF", novo ? "BA03" : "B14");
            GerarUFEPeriodo("B15", nf.cUF, "B16", nf.AAMM);
            g.wCampoCNPJ("B17", nf.CNPJ, kCodigoPaisBrasil, true);
            g.wCampo(tcInt, "B18", "mod", 2, 2, 1, nf.modelo, "Modelo do Documento Fiscal");
            // Which models are accepted depends on the layout; infNFe.Versao was set from VersaoDF
            // at the start of GerarXml.
            if (!ModeloRefNFValido(nf.modelo, NFe.infNFe.Versao))
                g.wAlerta("B18", "mod", "Modelo do Documento Fiscal", "Modelo de documento inválido");
            g.wCampo(tcInt, "B19", "serie", 1, 3, 1, nf.serie, "Série do Documento Fiscal");
            g.wCampo(tcInt, "B20", "nNF", 1, 9, 1, nf.nNF, "Numero do Documento Fiscal");
            g.wGrupo("/refNF");
        }
        // A rural producer's note may come from a person, so unlike refNF it takes a CPF as well
        // as a CNPJ, and it adds the state registration.
        if (ref.RefNFP.nNF > 0) {
            const TRefNFP& nfp = ref.RefNFP;
            g.wGrupo("refNFP", novo ? "BA10" : "B20a");
            GerarUFEPeriodo("B20b", nfp.cUF, "B20c", nfp.AAMM);
            g.wCampoCNPJCPF("B20d", "B20e", nfp.CNPJCPF, true, true);
            g.wCampo(tcStr, "B20f", "IE", 1, 14, 1, nfp.IE, "Inscrição Estadual");
            g.wCampo(tcInt, "B20f", "mod", 2, 2, 1, nfp.modelo, "Modelo do Documento Fiscal");
            g.wCampo(tcInt, "B20g", "serie", 1, 3, 1, nfp.serie, "Série do Documento Fiscal");
            g.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, nfp.nNF, "Numero do Documento Fiscal");
            g.wGrupo("/refNFP");
        }
        if (!ref.refCTe.empty()) {
            const char* desc = "Chave de acesso do CT-e referenciado";
            g.wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, str::OnlyNumber(ref.refCTe), desc);
            if (!ChaveNFeConfere(ref.refCTe)) g.wAlerta("B20i", "refCTe", desc, kMsgConteudoInvalido);
        }
        if (!ref.RefECF.nCOO.empty()) {
            const TRefECF& ecf = ref.RefECF;
            g.wGrupo("refECF", novo ? "BA20" : "B20j");
            g.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToCodigo(ecf.modelo),
                     "Modelo do Documento Fiscal");
            g.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, ecf.nECF, "Número de ordem seqüencial do ECF");
            g.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, ecf.nCOO,
                     "Número do Contador de Ordem de Operação - COO");
            g.wGrupo("/refECF");
        }
        g.wGrupo("/NFref");
    }
    // The limit is 999, so the alert starts with the thousandth reference.
    if (n >= 1000) AlertaOcorrencias("B12a", "NFref", 999, "Quantidade de Documento Fiscal");
}

// ---- emit, avulsa --------------------------------------------------------------

void TNFeW::GerarEmit() {
    TGerador& g = Gerador;
    const TEmit& emit = NFe.Emit;
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF, true, true);
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão social ou Nome");
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");
    GerarEndereco(emit.EnderEmit, true);
    // "ISENTO" is a valid content here, which is why this registration goes through ie() and not
    // straight through OnlyNumber.
    g.wCampo(tcStr, "C17", "IE", 0, 14, 1, ie(emit.IE), "Inscrição Estadual");
    g.wCampo(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
    g.wCampo(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
    // The layout allows CNAE only together with the municipal registration, so it is dropped when
    // IM is empty.
    if (!emit.IM.empty())
        g.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE, "Classificação Nacional de Atividades Econômicas");
    g.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTToCodigo(emit.CRT), "Código de Regime Tributário");
    g.wGrupo("/emit");
}

// enderEmit (C05) and enderDest (E05): the same elements, told apart by the
// letter of their IDs and a few bounds.
void TNFeW::GerarEndereco(const TEndereco& e, bool emitente) {
    TGerador& g = Gerador;
    const std::string l = emitente ? "C" : "E";
    auto id = [&](const char* n) { return l + n; };
    // The issuer is normalised as Brazilian whatever its cPais holds. For a recipient the country
    // decides, and one other than kCodigoPaisBrasil turns the city into "EXTERIOR", so a Brazilian
    // recipient needs its cPais set.
    const Municipio m = NormatizarMunicipio(e.cMun, e.xMun, e.UF, emitente ? kCodigoPaisBrasil : e.cPais);
    g.wGrupo(emitente ? "enderEmit" : "enderDest", id("05"));
    g.wCampo(tcStr, id("06"), "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
    g.wCampo(tcStr, id("07"), "nro", 1, 60, 1, e.nro, "Número do Logradouro");
    g.wCampo(tcStr, id("08"), "xCpl", 1, 60, 0, e.xCpl, "Complemento");
    g.wCampo(tcStr, id("09"), "xBairro", emitente ? 2 : 1, 60, 1, e.xBairro, "Bairro");
    GerarMunicipio(m, id("10"), id("11"), id("12"));
    // A recipient abroad may have no CEP, so only the issuer's is required.
    g.wCampo(tcInt, id("13"), "CEP", 8, 8, emitente ? 1 : 0, e.CEP, "CEP");
    if (emitente)
        g.wCampo(tcInt, id("14"), "cPais", 4, 4, 0, kCodigoPaisBrasil, "Código do País");
    else
        GerarPais(id("14"), e.cPais);
    g.wCampo(tcStr, id("15"), "xPais", emitente ? 1 : 2, 60, 0, e.xPais, "Nome do País");
    g.wCampo(tcStr, id("16"), "fone", 6, 14, 0, str::OnlyNumber(e.fone), "Telefone");
    g.wGrupo(emitente ? "/enderEmit" : "/enderDest");
}

// cMun, xMun and UF of an address, each code checked.
void TNFeW::GerarMunicipio(const Municipio& m, std::string_view idCMun, std::string_view idXMun,
                           std::string_view idUF) {
    TGerador& g = Gerador;
    g.wCampo(tcInt, idCMun, "cMun", 1, 7, 1, m.cMun, "Código IBGE do município");
    if (!CodigoMunicipioValido(m.cMun))
        g.wAlerta(idCMun, "cMun", "Código IBGE do município", kMsgConteudoInvalido);
    g.wCampo(tcStr, idXMun, "xMun", 2, 60, 1, m.xMun, "Nome do município");
    g.wCampo(tcStr, idUF, "UF", 2, 2, 1, m.UF, "Sigla da UF");
    if (!SiglaUFValida(m.UF)) g.wAlerta(idUF, "UF", "Sigla da UF", kMsgConteudoInvalido);
}

// Zero means the country was not given: the field is optional and no alert is raised. Of the
// results of CodigoPaisValido only 1 counts as valid.
void TNFeW::GerarPais(std::string_view ID, int cPais) {
    Gerador.wCampo(tcInt, ID, "cPais", 2, 4, 0, cPais, "Código do País");
    if (cPais > 0 && CodigoPaisValido(cPais) != 1)
        Gerador.wAlerta(ID, "cPais", "Código do País", kMsgConteudoInvalido);
}

// cUF and AAMM of a referenced paper note, each checked.
void TNFeW::GerarUFEPeriodo(std::string_view idCUF, int cUF, std::string_view idAAMM,
                            const std::string& AAMM) {
    TGerador& g = Gerador;
    g.wCampo(tcInt, idCUF, "cUF", 2, 2, 1, cUF, "Código IBGE da UF");
    if (!CodigoUFValido(cUF)) g.wAlerta(idCUF, "cUF", "Código IBGE da UF", kMsgConteudoInvalido);
    // Year and month travel as text because a number would lose the leading zero: "0904" would
    // become 904, three digits instead of four.
    g.wCampo(tcEsp, idAAMM, "AAMM", 4, 4, 1, AAMM, "Ano e Mês");
    if (!AAMMValido(AAMM)) g.wAlerta(idAAMM, "AAMM", "Ano e Mês", "Periodo inválido");
}

void TNFeW::GerarAvulsa() {
    TGerador& g = Gerador;
    const TAvulsa& a = NFe.Avulsa;
    g.wGrupo("avulsa", "D01");
    g.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
    g.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
    g.wCampo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
    g.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
    g.wCampo(tcStr, "D06", "fone", 6, 14, 0, str::OnlyNumber(a.fone), "Telefone");
    g.wCampo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!SiglaUFValida(a.UF)) g.wAlerta("D07", "UF", "Sigla da UF", kMsgConteudoInvalido);
    g.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
    g.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
    g.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR,
             "Valor total constante no Documento de arrecadação de Receita");
    g.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
    g.wCampo(tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação");
    g.wGrupo("/avulsa");
}

// ---- dest ----------------------------------------------------------------------

void TNFeW::GerarDest() {
    TGerador& g = Gerador;
    // Not const: for layouts before 3.10 this method sets indIEDest in the model.
    TDest& dest = NFe.Dest;
    const bool nfe55 = NFe.Ide.modelo == 55;
    const int obrigatorio55 = nfe55 ? 1 : 0;
    g.wGrupo("dest", "E01");
    const int cPais = dest.EnderDest.cPais;
    // A foreign country is enough to choose this field even without a document number, and the
    // minimum length of 0 admits that empty content. A cPais of 0 counts as not given and leads to
    // CNPJ/CPF.
    if (VersaoDF >= ve300 && (!dest.idEstrangeiro.empty() || (cPais != 0 && cPais != kCodigoPaisBrasil)))
        g.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                 "Documento de Identificação do Estrangeiro");
    else
        g.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, nfe55, true);
    g.wCampo(tcStr, "E04", "xNome", 2, 60, obrigatorio55,
             NFe.Ide.tpAmb == taHomologacao ? std::string(kNomeHomologacao) : dest.xNome,
             "Razão social ou Nome");
    if (nfe55 || !dest.EnderDest.xLgr.empty()) GerarEndereco(dest.EnderDest, false);
    // Older layouts have no such indicator. Setting it to inContribuinte keeps a leftover inIsento
    // from suppressing the registration below.
    if (VersaoDF >= ve310)
        g.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestToCodigo(dest.indIEDest),
                 "Indicador da IE do Destinatário");
    else
        dest.indIEDest = inContribuinte;
    if (dest.indIEDest != inIsento) {
        const char* desc = "Inscrição Estadual";
        // An empty registration is written as an empty tag in layout 2.00 only. "ISENTO" goes out
        // as it is, one made of blanks is skipped for the NFC-e, and the rest is reduced to
        // digits: "12.345-6" becomes "123456".
        if (dest.IE.empty()) {
            if (VersaoDF == ve200) g.wCampo(tcStr, "E17", "IE", 0, 14, 1, "", desc);
        } else if (str::Trim(dest.IE) == "ISENTO") {
            g.wCampo(tcStr, "E17", "IE", 0, 14, 1, dest.IE, desc);
        } else if (!(NFe.Ide.modelo == 65 && str::Trim(dest.IE).empty())) {
            g.wCampo(tcStr, "E17", "IE", 0, 14, 1, str::OnlyNumber(dest.IE), desc);
        }
    }
    g.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, "Inscrição na SUFRAMA");
    g.wCampo(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
    g.wCampo(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de E-mail");
    g.wGrupo("/dest");
}

// ---- retirada, entrega, autXML -------------------------------------------------

void TNFeW::GerarLocal(const TLocalRetiradaEntrega& local, bool retirada) {
    TGerador& g = Gerador;
    const std::string p = retirada ? "F" : "G";
    auto id = [&](const char* n) { return p + n; };
    Municipio m{local.cMun, local.xMun, local.UF};
    // Only the pickup place is normalised, and by the issuer's country, not its own. The delivery
    // place keeps the code, name and state the model gives.
    if (retirada) m = NormatizarMunicipio(local.cMun, local.xMun, local.UF, NFe.Emit.EnderEmit.cPais);

    g.wGrupo(retirada ? "retirada" : "entrega", id("01"));
    g.wCampoCNPJCPF(id("02"), id("02a"), local.CNPJCPF, true, false);
    g.wCampo(tcStr, id("02b"), "xNome", 2, 60, 0, local.xNome, "Razão social ou Nome");
    g.wCampo(tcStr, id("03"), "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
    g.wCampo(tcStr, id("04"), "nro", 1, 60, 1, local.nro, "Número do Logradouro");
    g.wCampo(tcStr, id("05"), "xCpl", 1, 60, 0, local.xCpl, "Complemento");
    g.wCampo(tcStr, id("06"), "xBairro", 1, 60, 1, local.xBairro, "Bairro");
    GerarMunicipio(m, id("07"), id("08"), id("09"));
    g.wCampo(tcInt, id("10"), "CEP", 8, 8, 0, local.CEP, "CEP");
    GerarPais(id("11"), local.cPais);
    g.wCampo(tcStr, id("12"), "xPais", 2, 60, 0, local.xPais, "Nome do País");
    g.wCampo(tcStr, id("13"), "fone", 6, 14, 0, str::OnlyNumber(local.fone), "Telefone");
    g.wCampo(tcStr, id("14"), "email", 1, 60, 0, local.Email, "Endereço de E-mail");
    // "ISENTO" is written as a required field; a number is optional and needs at least two digits.
    if (str::Trim(local.IE) == "ISENTO")
        g.wCampo(tcStr, id("15"), "IE", 0, 14, 1, local.IE, "Inscrição Estadual");
    else
        g.wCampo(tcStr, id("15"), "IE", 2, 14, 0, str::OnlyNumber(local.IE), "Inscrição Estadual");
    g.wGrupo(retirada ? "/retirada" : "/entrega");
}

void TNFeW::GerarAutXML() {
    TGerador& g = Gerador;
    const int n = NFe.autXML.Count();
    for (int i = 0; i < n; ++i) {
        g.wGrupo("autXML", "G50");
        g.wCampoCNPJCPF("G51", "G52", NFe.autXML[i].CNPJCPF, true, true);
        g.wGrupo("/autXML");
    }
    // Each entry has been written by now; beyond ten the document only gains an alert.
    if (n > 10) AlertaOcorrencias("G50", "autXML", 10, "");
}

// Completes a city from the half that is known: {0, "Campinas", "SP"} gets its code by name, and a
// code without a name gets the name. If both are given, neither is looked up or compared with the
// other.
TNFeW::Municipio TNFeW::NormatizarMunicipio(int cMun, std::string xMun, std::string UF, int cPais) const {
    Municipio m{cMun, std::move(xMun), std::move(UF)};
    // Applied even with NormatizarMunicipios off. It also keeps foreign addresses out of the
    // look-ups below, since the code is no longer 0 and the name no longer empty.
    if (cPais != kCodigoPaisBrasil) m = {9999999, "EXTERIOR", "EX"};
    if (!Opcoes.NormatizarMunicipios) return m;
    if (m.cMun == 0 && m.xMun != "EXTERIOR") {
        m.cMun = BuscarCodigoMunicipio(m.xMun, m.UF, Opcoes.PathArquivoMunicipios);
    } else if (m.xMun.empty() && m.cMun != 9999999) {
        BuscarMunicipioPorCodigo(m.cMun, m.UF, Opcoes.PathArquivoMunicipios, m.xMun, true);
    }
    return m;
}

// ---- NFC-e supplement, signature, protocol ---------------------------------------

void TNFeW::GerarInfNFeSupl() {
    TGerador& g = Gerador;
    // Worked on as a copy, so that the CDATA markers never get into the model.
    std::string qrCode = NFe.infNFeSupl.qrCode;
    // The older QR code address separates its parameters with "&", which XML text cannot hold
    // bare. The "?p=" form packs them into one parameter and needs no CDATA.
    if (qrCode.find("?p=") == std::string::npos) qrCode = "<![CDATA[" + qrCode + "]]>";
    g.wGrupo("infNFeSupl", "ZX01");
    g.wCampo(tcStr, "ZX02", "qrCode", 100, 600, 1, qrCode, "Texto com o QR-Code impresso no DANFE NFC-e.",
             false);
    if (VersaoDF == ve400)
        g.wCampo(tcStr, "ZX03", "urlChave", 21, 85, 1, NFe.infNFeSupl.urlChave,
                 "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    g.wGrupo("/infNFeSupl");
}

// Yields the supplement alone by borrowing the generator's XML buffer. Only that buffer is put
// aside and restored; alerts and other generator state are shared with the document.
std::string TNFeW::TextoInfNFeSupl() {
    std::string documento = std::exchange(Gerador.ArquivoFormatoXML, std::string());
    GerarInfNFeSupl();
    // The exchange does two things at once: it returns the supplement just written and puts the
    // document's text back.
    return std::exchange(Gerador.ArquivoFormatoXML, std::move(documento));
}

void TNFeW::GerarSignature() {
    TSignature& s = NFe.signature;
    // These two are not opposites. A signature with a DigestValue but no SignatureValue is neither
    // empty nor complete, so both conditional options leave it out.
    const bool vazios = s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
    const bool cheios = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
        case taSempre:
            gerar = true;
            break;
        case taNunca:
            gerar = false;
            break;
        case taSomenteSeAssinada:
            gerar = cheios;
            break;
        case taSomenteParaNaoAssinada:
            gerar = vazios;
            break;
    }
    if (!gerar) return;
    // The reference has to be "#" plus the Id of infNFe. OnlyNumber strips the "NFe" already in
    // the ID, which is then put back once, so the ID must be set before this runs.
    s.URI = "#NFe" + str::OnlyNumber(NFe.infNFe.ID);
    // The signature block is built by a generator of its own; it takes over the indentation
    // setting so that its text fits the document it is inserted into.
    s.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    s.GerarXML();
    Gerador.wTexto(s.Gerador.ArquivoFormatoXML);
}

// The protocol goes in as one text. Its values are escaped, as the nfeProc
// builder escapes them: an answer text may hold "&" or "<".
std::string TNFeW::TextoProtocolo() const {
    const TProcNFe& p = NFe.procNFe;
    // Only the value is escaped; the tag is a literal from the calls below.
    auto elemento = [](std::string_view tag, std::string_view valor) {
        return "<" + std::string(tag) + ">" + EscaparTextoXML(valor) + "</" + std::string(tag) + ">";
    };
    // The receipt time keeps the offset the authority wrote; one set here
    // gets the state's offset (none before layout 3.10).
    std::string dhRecbto;
    // Without a receipt time the string stays empty, and the element is still written, with no
    // content.
    if (p.dhRecbto != 0)
        dhRecbto = VersaoDF >= ve310 || p.dhRecbto.offsetMinutes
                       ? DataHoraComFuso(p.dhRecbto)
                       : FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", p.dhRecbto);
    std::string t = "<protNFe " + FAtributoVersao + ">";
    // The Id attribute is optional: an empty Id="" would not be a valid XML identifier, so the
    // attribute is left out altogether.
    t += p.Id.empty() ? std::string("<infProt>") : "<infProt Id=\"" + EscaparTextoXML(p.Id) + "\">";
    t += elemento("tpAmb", TipoAmbienteToCodigo(p.tpAmb));
    t += elemento("verAplic", p.verAplic);
    t += elemento("chNFe", p.chNFe);
    t += elemento("dhRecbto", dhRecbto);
    t += elemento("nProt", p.nProt);
    t += elemento("digVal", p.digVal);
    t += elemento("cStat", std::to_string(p.cStat));
    t += elemento("xMotivo", p.xMotivo);
    // Code and text of the authority's extra message go as a pair: a text whose code is 0 is
    // written with cMsg "0" before it.
    if (p.cMsg > 0 || !p.xMsg.empty()) {
        t += elemento("cMsg", std::to_string(p.cMsg));
        t += elemento("xMsg", p.xMsg);
    }
    t += "</infProt></protNFe>";
    return t;
}

}  // namespace zv

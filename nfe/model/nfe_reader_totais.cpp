// The NF-e reader: the groups after the items, read from the whole text:
// totals, transport, billing, payments, intermediary, additional
// information, export, purchase, sugar cane, technical responsible party,
// signature, the NFC-e supplement and the authorisation protocol.
#include <string>
#include <string_view>

#include "nfe/model/nfe_reader_leitura.h"
#include "platform/core/text_utils.h"

namespace zv::leitura_nfe {

// Reads the groups that follow the items, each method extracting its own group at level 1 and its
// sub-groups below. Most methods return at once when their group is absent, which leaves that part
// of the document untouched. The layout version V, set earlier in the reading, decides which
// fields of the service totals are read and how payments are laid out. The signature is the
// exception to the group pattern: it is searched for in the whole text.
void Leitura::lerTotal() {
    if (!grupo(1, "total")) return;
    TTotal& total = nfe.Total;
    if (grupo(2, "ICMSTot")) {
        TICMSTot& t = total.ICMSTot;
        t.vBC = decimal("vBC");
        t.vICMS = decimal("vICMS");
        t.vICMSDeson = decimal("vICMSDeson");
        t.vFCPUFDest = decimal("vFCPUFDest");
        t.vICMSUFDest = decimal("vICMSUFDest");
        t.vICMSUFRemet = decimal("vICMSUFRemet");
        t.vFCP = decimal("vFCP");
        t.vBCST = decimal("vBCST");
        t.vST = decimal("vST");
        t.vFCPST = decimal("vFCPST");
        t.vFCPSTRet = decimal("vFCPSTRet");
        t.qBCMono = decimal("qBCMono");
        t.vICMSMono = decimal("vICMSMono");
        t.qBCMonoReten = decimal("qBCMonoReten");
        t.vICMSMonoReten = decimal("vICMSMonoReten");
        t.qBCMonoRet = decimal("qBCMonoRet");
        t.vICMSMonoRet = decimal("vICMSMonoRet");
        t.vProd = decimal("vProd");
        t.vFrete = decimal("vFrete");
        t.vSeg = decimal("vSeg");
        t.vDesc = decimal("vDesc");
        t.vII = decimal("vII");
        t.vIPI = decimal("vIPI");
        t.vIPIDevol = decimal("vIPIDevol");
        t.vPIS = decimal("vPIS");
        t.vCOFINS = decimal("vCOFINS");
        t.vOutro = decimal("vOutro");
        t.vNF = decimal("vNF");
        t.vTotTrib = decimal("vTotTrib");
    }
    // Tags such as "vBC", "vPIS" and "vCOFINS" also occur in "ICMSTot"; the extracted group is
    // what keeps the service totals apart from the goods totals.
    if (grupo(2, "ISSQNtot")) {
        TISSQNtot& t = total.ISSQNtot;
        t.vServ = decimal("vServ");
        t.vBC = decimal("vBC");
        t.vISS = decimal("vISS");
        t.vPIS = decimal("vPIS");
        t.vCOFINS = decimal("vCOFINS");
        // Under layout 2.00 these fields are left as they were instead of being set to 0.
        if (V >= 3) {
            t.dCompet = data("dCompet");
            t.vDeducao = decimal("vDeducao");
            t.vOutro = decimal("vOutro");
            t.vDescIncond = decimal("vDescIncond");
            t.vDescCond = decimal("vDescCond");
            t.vISSRet = decimal("vISSRet");
            // An absent regime has to end as RTISSNenhum, so the table is consulted only when
            // there is a text to convert. An unlisted code still gives whatever the table returns
            // for it.
            t.cRegTrib = RTISSNenhum;
            const std::string regime = texto("cRegTrib");
            if (!regime.empty()) {
                bool ok = false;
                t.cRegTrib = CodigoToRegTribISSQN(ok, regime);
            }
        }
    }
    if (grupo(2, "retTrib")) {
        TretTrib& t = total.retTrib;
        t.vRetPIS = decimal("vRetPIS");
        t.vRetCOFINS = decimal("vRetCOFINS");
        t.vRetCSLL = decimal("vRetCSLL");
        t.vBCIRRF = decimal("vBCIRRF");
        t.vIRRF = decimal("vIRRF");
        t.vBCRetPrev = decimal("vBCRetPrev");
        t.vRetPrev = decimal("vRetPrev");
    }
}

// modFrete, vagao and balsa belong to "transp" itself and are read before the first sub-group
// takes over as the current group.
void Leitura::lerTransp() {
    if (!grupo(1, "transp")) return;
    TTransp& transp = nfe.Transp;
    transp.modFrete = codigo(CodigoToModalidadeFrete, "modFrete");
    transp.vagao = texto("vagao");
    transp.balsa = texto("balsa");
    if (grupo(2, "transporta")) {
        TTransporta& t = transp.Transporta;
        // One field of the model serves both kinds of document number, the CNPJ of a company or
        // the CPF of a person.
        t.CNPJCPF = l.rCampoCNPJCPF();
        t.xNome = texto("xNome");
        t.IE = texto("IE");
        t.xEnder = texto("xEnder");
        t.xMun = texto("xMun");
        t.UF = texto("UF");
    }
    if (grupo(2, "retTransp")) {
        TretTransp& r = transp.retTransp;
        r.vServ = decimal("vServ");
        r.vBCRet = decimal("vBCRet");
        r.pICMSRet = decimal("pICMSRet");
        r.vICMSRet = decimal("vICMSRet");
        r.CFOP = bruto("CFOP");
        r.cMunFG = inteiro("cMunFG");
    }
    // Towing vehicle and trailers hold the same three fields; the helper reads them from whichever
    // of the two is current.
    auto lerVeiculo = [&](TVeiculoTransporte& v) {
        v.placa = texto("placa");
        v.UF = texto("UF");
        v.RNTC = texto("RNTC");
    };
    if (grupo(2, "veicTransp")) lerVeiculo(transp.veicTransp);
    transp.Reboque.Clear();
    // The trailer is created while its group is current, so the helper fills the new entry from
    // the matching element.
    repetido(2, "reboque", [&] { lerVeiculo(transp.Reboque.New()); });
    transp.Vol.Clear();
    repetido(2, "vol", [&] {
        TVolCollectionItem& vol = transp.Vol.New();
        vol.qVol = inteiro("qVol");
        vol.esp = texto("esp");
        vol.marca = texto("marca");
        vol.nVol = texto("nVol");
        vol.pesoL = decimal("pesoL");
        vol.pesoB = decimal("pesoB");
        vol.Lacres.Clear();
        // Nested at level 3 inside the volume at level 2. The volume's own fields are read above
        // because every seal becomes the current group.
        repetido(3, "lacres", [&] { vol.Lacres.New().nLacre = texto("nLacre"); });
    });
}

// "cobr" serves as the gate: without it neither the bill nor the instalments are touched. "fat"
// and "dup" are then extracted at level 1 as well, taking its place there.
void Leitura::lerCobr() {
    if (!grupo(1, "cobr")) return;
    TCobr& cobr = nfe.Cobr;
    if (grupo(1, "fat")) {
        cobr.Fat.nFat = texto("nFat");
        cobr.Fat.vOrig = decimal("vOrig");
        cobr.Fat.vDesc = decimal("vDesc");
        cobr.Fat.vLiq = decimal("vLiq");
        // Records which elements were written, since the values alone cannot tell: an absent vDesc
        // and a written 0.00 both read as 0, but only the second is marked present. This must run
        // while "fat" is still the current group.
        cobr.Fat.lidos =
            TFat::Elementos{presente("nFat"), presente("vOrig"), presente("vDesc"), presente("vLiq")};
    }
    // Reached with or without "fat", so a billing group may hold instalments alone.
    cobr.Dup.Clear();
    repetido(1, "dup", [&] {
        TDupCollectionItem& dup = cobr.Dup.New();
        dup.nDup = texto("nDup");
        dup.dVenc = data("dVenc");
        dup.vDup = decimal("vDup");
    });
}

// Layout 4.00: "pag" holds the change and its "detPag" lines; 3.x: each
// "pag" is one line; 2.00 has no payment group.
void Leitura::lerPag() {
    // Returns before the list is cleared, so under layout 2.00 the payments keep whatever they
    // held.
    if (V < 3) return;
    TpagCollection& pag = nfe.pag;
    pag.Clear();
    std::string_view linha = "pag";
    if (V >= 4) {
        // The change is read here because extracting the first "detPag", also at level 1, replaces
        // "pag".
        if (grupo(1, "pag")) pag.vTroco = decimal("vTroco");
        linha = "detPag";
    }
    // The same code reads both layouts: two "pag" elements under 3.10 and one "pag" with two
    // "detPag" under 4.00 both give two entries.
    repetido(1, linha, [&] {
        TpagCollectionItem& p = pag.New();
        p.indPag = codigo(CodigoToIndicadorPagamento, "indPag");
        p.tPag = codigo(CodigoToFormaPagamento, "tPag");
        p.xPag = texto("xPag");
        p.vPag = decimal("vPag");
        p.dPag = data("dPag");
        p.CNPJPag = texto("CNPJPag");
        p.UFPag = texto("UFPag");
        // Looked for inside the current payment line. The line's own fields are read above, and a
        // payment without card data keeps the initial values of these.
        if (grupo(2, "card")) {
            p.tpIntegra = codigo(CodigoToTpIntegra, "tpIntegra");
            p.CNPJ = texto("CNPJ");
            p.tBand = codigo(CodigoToBandeiraCartao, "tBand");
            p.cAut = texto("cAut");
            p.CNPJReceb = texto("CNPJReceb");
            p.idTermPag = texto("idTermPag");
        }
    });
}

// Both texts are read before the lists, whose elements become the current group one after another.
// The lists are cleared only once the group is known to exist.
void Leitura::lerInfAdic() {
    if (!grupo(1, "infAdic")) return;
    TInfAdic& inf = nfe.InfAdic;
    inf.infAdFisco = texto("infAdFisco");
    inf.infCpl = texto("infCpl");
    inf.obsCont.Clear();
    repetido(2, "obsCont", [&] { lerObs(inf.obsCont.New()); });
    inf.obsFisco.Clear();
    repetido(2, "obsFisco", [&] { lerObs(inf.obsFisco.New()); });
    inf.procRef.Clear();
    repetido(2, "procRef", [&] {
        TprocRefCollectionItem& p = inf.procRef.New();
        p.nProc = texto("nProc");
        p.indProc = codigo(CodigoToIndicadorProcesso, "indProc");
        p.tpAto = codigo(CodigoToTipoAto, "tpAto");
    });
}

void Leitura::lerCana() {
    if (!grupo(1, "cana")) return;
    TCana& cana = nfe.cana;
    cana.safra = texto("safra");
    cana.ref = texto("ref");
    // The three cane quantities go through real, as double, unlike the Currency amounts below.
    cana.qTotMes = real("qTotMes");
    cana.qTotAnt = real("qTotAnt");
    cana.qTotGer = real("qTotGer");
    cana.vFor = decimal("vFor");
    cana.vTotDed = decimal("vTotDed");
    cana.vLiqFor = decimal("vLiqFor");
    cana.fordia.Clear();
    repetido(2, "forDia", [&] {
        TForDiaCollectionItem& dia = cana.fordia.New();
        // The day is an attribute and is converted directly, so a missing or non-numeric day
        // raises an error, where inteiro would give 0 for an absent element.
        dia.dia = str::StrToInt(l.rAtributo("dia"));
        dia.qtde = decimal("qtde");
    });
    cana.deduc.Clear();
    repetido(2, "deduc", [&] {
        TDeducCollectionItem& d = cana.deduc.New();
        d.xDed = texto("xDed");
        d.vDed = decimal("vDed");
    });
}

// Reads the small closing groups and calls lerInfAdic and lerCana between them. Each part extracts
// its own level 1 group first, so none depends on the one before it having been present.
void Leitura::lerFechamento() {
    if (grupo(1, "infIntermed")) {
        nfe.infIntermed.CNPJ = texto("CNPJ");
        nfe.infIntermed.idCadIntTran = texto("idCadIntTran");
    }
    lerInfAdic();
    if (grupo(1, "exporta")) {
        TExporta& e = nfe.exporta;
        e.UFembarq = texto("UFEmbarq");
        e.xLocEmbarq = texto("xLocEmbarq");
        e.UFSaidaPais = texto("UFSaidaPais");
        e.xLocExporta = texto("xLocExporta");
        e.xLocDespacho = texto("xLocDespacho");
    }
    if (grupo(1, "compra")) {
        nfe.compra.xNEmp = texto("xNEmp");
        nfe.compra.xPed = texto("xPed");
        nfe.compra.xCont = texto("xCont");
    }
    lerCana();
    if (grupo(1, "infRespTec")) {
        TinfRespTec& r = nfe.infRespTec;
        r.CNPJ = texto("CNPJ");
        r.xContato = texto("xContato");
        r.email = texto("email");
        r.fone = texto("fone");
        // As a whole number the identifier loses its leading zeros: "01" is stored as 1, and an
        // absent element as 0.
        r.idCSRT = inteiro("idCSRT");
        r.hashCSRT = texto("hashCSRT");
    }
}

// The first signature of the document, wherever it lies.
void Leitura::lerAssinatura() {
    // No group is extracted, so there is no early return: in an unsigned document the fields below
    // are overwritten with what absent ones read as.
    l.Grupo = l.Arquivo;
    TSignature& s = nfe.signature;
    // The element name is part of the search text, which ties the value to the URI of the
    // signature's reference.
    s.URI = l.rAtributo("Reference URI=");
    s.DigestValue = texto("DigestValue");
    s.SignatureValue = texto("SignatureValue");
    s.X509Certificate = texto("X509Certificate");
}

void Leitura::lerSupl() {
    if (!grupo(1, "infNFeSupl")) return;
    // The QR code's text has its CDATA markers removed once more.
    std::string qrCode = texto("qrCode");
    // The first occurrence of each marker is cut out, nine characters for the opening one and
    // three for the closing one, and the text between them stays.
    for (std::string_view marca : {std::string_view("<![CDATA["), std::string_view("]]>")}) {
        const auto p = qrCode.find(marca);
        // A text without the marker must skip the erase, which would throw on npos.
        if (p != std::string::npos) qrCode.erase(p, marca.size());
    }
    nfe.infNFeSupl.qrCode = std::move(qrCode);
    nfe.infNFeSupl.urlChave = texto("urlChave");
}

void Leitura::lerProtocolo() {
    if (!grupo(1, "protNFe")) return;
    TProcNFe& p = nfe.procNFe;
    // The Id is an attribute of "infProt", so it is read while that group is current, and it keeps
    // its value when the group is absent.
    if (grupo(2, "infProt")) p.Id = l.rAtributo("Id=", "infProt");
    // Makes "protNFe" current again, so the fields below are read from the whole protocol whether
    // or not "infProt" was found.
    l.Grupo = l.FNivel[1];
    p.tpAmb = codigo(CodigoToTipoAmbiente, "tpAmb");
    p.verAplic = texto("verAplic");
    p.chNFe = texto("chNFe");
    p.dhRecbto = dataHora("dhRecbto");
    p.nProt = texto("nProt");
    p.digVal = texto("digVal");
    p.cStat = inteiro("cStat");
    p.xMotivo = texto("xMotivo");
    p.cMsg = inteiro("cMsg");
    p.xMsg = texto("xMsg");
}

}  // namespace zv::leitura_nfe

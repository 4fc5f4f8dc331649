/*
 * Turns a whole document into INI text held in memory. GerarNFeIni first checks the access key and
 * the list lengths, then passes one shared TMemIniFile through the section writers, and finally
 * returns its text without blank lines between sections. Each writer opens an Escrita for a
 * section name, which sends its keys to that shared file. List entries get numbered section names,
 * so the length checks must come before the writers: two entries with the same name would fall
 * into one section. The item sections come from EscreverItem, called between the parties and the
 * totals.
 */
#include "nfe/model/access_key.h"
#include "nfe/print/nfe_ini_escrita.h"
#include "nfe/transport/nfe_exception.h"
#include "platform/core/text_utils.h"

namespace zv::ini {

namespace {

// Two Escrita objects are open at once here. That works because each holds only its section name
// and a reference to the same file, so nothing needs closing or flushing.
void escreverIde(TMemIniFile& ini, const TNFe& d) {
    Escrita e(ini, "infNFe");
    e.Texto("ID", d.infNFe.ID);
    // The version is a double and goes through the decimal form, so 3.1 is written "3,1" and 4 is
    // written "4".
    e.DecD("Versao", d.infNFe.Versao);

    const TIde& ide = d.Ide;
    Escrita s(ini, "Identificacao");
    s.Inteiro("cUF", ide.cUF);
    // Integers are written without padding: a cNF of 00001234 appears as 1234.
    s.Inteiro("cNF", ide.cNF);
    s.Texto("natOp", ide.natOp);
    // Enumerated fields go out as their table codes, not as the positions of the C++ enum, so
    // reordering an enum does not change the text.
    s.Texto("indPag", IndicadorPagamentoToCodigo(ide.indPag));
    s.Inteiro("Modelo", ide.modelo);
    s.Inteiro("Serie", ide.serie);
    s.Inteiro("nNF", ide.nNF);
    s.DataHora("dhEmi", ide.dEmi);
    s.DataHora("dhSaiEnt", ide.dSaiEnt);
    s.Texto("tpNF", TipoNFeToCodigo(ide.tpNF));
    s.Texto("idDest", DestinoOperacaoToCodigo(ide.idDest));
    s.Inteiro("cMunFG", ide.cMunFG);
    s.Texto("tpAmb", TipoAmbienteToCodigo(ide.tpAmb));
    s.Texto("tpImp", TipoImpressaoToCodigo(ide.tpImp));
    s.Texto("tpemis", TipoEmissaoToCodigo(ide.tpEmis));
    s.Texto("finNFe", FinalidadeNFeToCodigo(ide.finNFe));
    s.Texto("indFinal", ConsumidorFinalToCodigo(ide.indFinal));
    s.Texto("indPres", PresencaCompradorToCodigo(ide.indPres));
    s.Texto("indIntermed", IndIntermedToCodigo(ide.indIntermed));
    s.Texto("procEmi", ProcessoEmissaoToCodigo(ide.procEmi));
    s.Texto("verProc", ide.verProc);
    // With its time: the moment contingency began belongs to the document.
    s.DataHora("dhCont", ide.dhCont);
    s.Texto("xJust", ide.xJust);
}

// Each reference is one of five kinds, and Tipo names the kind written. The first filled
// identifying field decides, in the order of the tests. An entry with none of them writes nothing
// but still uses up its number: if the second of three is blank, the sections are NFRef001 and
// NFRef003.
void escreverReferencias(TMemIniFile& ini, const TNFe& d) {
    for (int n = 0; n < d.Ide.NFref.Count(); ++n) {
        const TNFrefCollectionItem& r = d.Ide.NFref[n];
        Escrita s(ini, Numerada("NFRef", n + 1));
        if (!str::Trim(r.refNFe).empty() || !str::Trim(r.refNFeSig).empty()) {
            s.Texto("Tipo", "NFe");
            // Only one of the two keys is written; refNFe goes first when both are filled.
            if (!r.refNFe.empty())
                s.Texto("refNFe", r.refNFe);
            else
                s.Texto("refNFeSig", r.refNFeSig);
        } else if (!str::Trim(r.RefNF.CNPJ).empty()) {
            s.Texto("Tipo", "NF");
            s.Inteiro("cUF", r.RefNF.cUF);
            s.Texto("AAMM", r.RefNF.AAMM);
            s.Texto("CNPJ", r.RefNF.CNPJ);
            s.Inteiro("Modelo", r.RefNF.modelo);
            s.Inteiro("Serie", r.RefNF.serie);
            s.Inteiro("nNF", r.RefNF.nNF);
        } else if (!str::Trim(r.RefNFP.CNPJCPF).empty()) {
            s.Texto("Tipo", "NFP");
            s.Inteiro("cUF", r.RefNFP.cUF);
            s.Texto("AAMM", r.RefNFP.AAMM);
            // The key is named CNPJ, but the value may be a CPF, because a rural producer can be
            // identified by either.
            s.Texto("CNPJ", r.RefNFP.CNPJCPF);
            s.Texto("IE", r.RefNFP.IE);
            // The model is text in this group, while the NF group above holds it as a number.
            s.Texto("Modelo", r.RefNFP.modelo);
            s.Inteiro("Serie", r.RefNFP.serie);
            s.Inteiro("nNF", r.RefNFP.nNF);
        } else if (!str::Trim(r.refCTe).empty()) {
            s.Texto("Tipo", "CTe");
            s.Texto("refCTe", r.refCTe);
        } else if (!str::Trim(r.RefECF.nCOO).empty()) {
            s.Texto("Tipo", "ECF");
            s.Texto("Modelo", ECFModRefToCodigo(r.RefECF.modelo));
            s.Texto("nECF", r.RefECF.nECF);
            s.Texto("nCOO", r.RefECF.nCOO);
        }
    }
}

// Adds the address to the section the caller has open, so for emitter and recipient the address
// keys sit beside the party's own. A new key here must not repeat one that either caller writes,
// or the later value replaces the earlier.
void escreverEndereco(Escrita& s, const TEndereco& e) {
    s.Texto("xLgr", e.xLgr);
    s.Texto("nro", e.nro);
    s.Texto("xCpl", e.xCpl);
    s.Texto("xBairro", e.xBairro);
    s.Inteiro("cMun", e.cMun);
    s.Texto("xMun", e.xMun);
    s.Texto("UF", e.UF);
    // The postal code is held as a number, so a leading zero is not written: 01001000 appears as
    // 1001000.
    s.Inteiro("CEP", e.CEP);
    s.Inteiro("cPais", e.cPais);
    s.Texto("xPais", e.xPais);
    s.Texto("Fone", e.fone);
}

// The emitter and recipient sections are written even when their fields are empty. Avulsa,
// Retirada and Entrega depend on an identifying number, so a reader can tell an absent group from
// an empty one.
void escreverPartes(TMemIniFile& ini, const TNFe& d) {
    {
        Escrita s(ini, "Emitente");
        const TEmit& e = d.Emit;
        s.Texto("CNPJCPF", e.CNPJCPF);
        s.Texto("xNome", e.xNome);
        s.Texto("xFant", e.xFant);
        s.Texto("IE", e.IE);
        s.Texto("IEST", e.IEST);
        s.Texto("IM", e.IM);
        s.Texto("CNAE", e.CNAE);
        s.Texto("CRT", CRTToCodigo(e.CRT));
        escreverEndereco(s, e.EnderEmit);
    }
    // The CNPJ alone decides; the other Avulsa fields are not looked at.
    if (!d.Avulsa.CNPJ.empty()) {
        Escrita s(ini, "Avulsa");
        const TAvulsa& a = d.Avulsa;
        s.Texto("CNPJ", a.CNPJ);
        s.Texto("xOrgao", a.xOrgao);
        s.Texto("matr", a.matr);
        s.Texto("xAgente", a.xAgente);
        s.Texto("fone", a.fone);
        s.Texto("UF", a.UF);
        s.Texto("nDAR", a.nDAR);
        s.Data("dEmi", a.dEmi);
        s.Dec("vDAR", a.vDAR);
        s.Texto("repEmi", a.repEmi);
        s.Data("dPag", a.dPag);
    }
    {
        Escrita s(ini, "Destinatario");
        const TDest& e = d.Dest;
        // The foreign identification is written only when present, whereas CNPJCPF below is
        // written even when empty.
        if (!e.idEstrangeiro.empty()) s.Texto("idEstrangeiro", e.idEstrangeiro);
        s.Texto("CNPJCPF", e.CNPJCPF);
        s.Texto("xNome", e.xNome);
        s.Texto("indIEDest", IndIEDestToCodigo(e.indIEDest));
        s.Texto("IE", e.IE);
        s.Texto("ISUF", e.ISUF);
        s.Texto("IM", e.IM);
        s.Texto("Email", e.Email);
        escreverEndereco(s, e.EnderDest);
    }
    // Pickup and delivery places have the same fields, so one lambda writes both and only the
    // section name differs. A place without CNPJCPF is skipped entirely, even if its address is
    // filled.
    auto local = [&](const char* nome, const TLocalRetiradaEntrega& l) {
        if (l.CNPJCPF.empty()) return;
        Escrita s(ini, nome);
        s.Texto("CNPJCPF", l.CNPJCPF);
        s.Texto("xLgr", l.xLgr);
        s.Texto("nro", l.nro);
        s.Texto("xCpl", l.xCpl);
        s.Texto("xBairro", l.xBairro);
        s.Inteiro("cMun", l.cMun);
        s.Texto("xMun", l.xMun);
        s.Texto("UF", l.UF);
        // Also the keys the reader takes, so the place comes back whole.
        s.Texto("xNome", l.xNome);
        s.Inteiro("CEP", l.CEP);
        s.Inteiro("cPais", l.cPais);
        s.Texto("xPais", l.xPais);
        s.Texto("Fone", l.fone);
        s.Texto("Email", l.Email);
        s.Texto("IE", l.IE);
    };
    local("Retirada", d.Retirada);
    local("Entrega", d.Entrega);
}

// All three sections are written in full, zeros included. Keys such as vBC, vPIS and vCOFINS occur
// in more than one group and are kept apart only by the section name, so each value must go
// through the right Escrita.
void escreverTotais(TMemIniFile& ini, const TNFe& d) {
    const TICMSTot& t = d.Total.ICMSTot;
    Escrita s(ini, "Total");
    s.Dec("vBC", t.vBC);
    s.Dec("vICMS", t.vICMS);
    s.Dec("vICMSDeson", t.vICMSDeson);
    s.Dec("vFCP", t.vFCP);
    s.Dec("vICMSUFDest", t.vICMSUFDest);
    s.Dec("vICMSUFRemet", t.vICMSUFRemet);
    s.Dec("vFCPUFDest", t.vFCPUFDest);
    s.Dec("vBCST", t.vBCST);
    s.Dec("vST", t.vST);
    s.Dec("vFCPST", t.vFCPST);
    s.Dec("vFCPSTRet", t.vFCPSTRet);
    s.Dec("qBCMono", t.qBCMono);
    s.Dec("vICMSMono", t.vICMSMono);
    s.Dec("qBCMonoReten", t.qBCMonoReten);
    s.Dec("vICMSMonoReten", t.vICMSMonoReten);
    s.Dec("qBCMonoRet", t.qBCMonoRet);
    s.Dec("vICMSMonoRet", t.vICMSMonoRet);
    s.Dec("vProd", t.vProd);
    s.Dec("vFrete", t.vFrete);
    s.Dec("vSeg", t.vSeg);
    s.Dec("vDesc", t.vDesc);
    s.Dec("vII", t.vII);
    s.Dec("vIPI", t.vIPI);
    s.Dec("vIPIDevol", t.vIPIDevol);
    s.Dec("vPIS", t.vPIS);
    s.Dec("vCOFINS", t.vCOFINS);
    s.Dec("vOutro", t.vOutro);
    s.Dec("vNF", t.vNF);
    s.Dec("vTotTrib", t.vTotTrib);

    const TISSQNtot& i = d.Total.ISSQNtot;
    Escrita q(ini, "ISSQNtot");
    q.Dec("vServ", i.vServ);
    q.Dec("vBC", i.vBC);
    q.Dec("vISS", i.vISS);
    q.Dec("vPIS", i.vPIS);
    q.Dec("vCOFINS", i.vCOFINS);
    // Unlike the plain dates elsewhere, this one is written in the date-time form, which adds the
    // time when it is not midnight.
    q.DataHora("dCompet", i.dCompet);
    q.Dec("vDeducao", i.vDeducao);
    q.Dec("vOutro", i.vOutro);
    q.Dec("vDescIncond", i.vDescIncond);
    q.Dec("vDescCond", i.vDescCond);
    q.Dec("vISSRet", i.vISSRet);
    q.Texto("cRegTrib", RegTribISSQNToCodigo(i.cRegTrib));

    const TretTrib& r = d.Total.retTrib;
    Escrita rt(ini, "retTrib");
    rt.Dec("vRetPIS", r.vRetPIS);
    rt.Dec("vRetCOFINS", r.vRetCOFINS);
    rt.Dec("vRetCSLL", r.vRetCSLL);
    rt.Dec("vBCIRRF", r.vBCIRRF);
    rt.Dec("vIRRF", r.vIRRF);
    rt.Dec("vBCRetPrev", r.vBCRetPrev);
    rt.Dec("vRetPrev", r.vRetPrev);
}

// Flattens the carrier, the withheld tax and the vehicle into one section.
void escreverTransporte(TMemIniFile& ini, const TNFe& d) {
    const TTransp& t = d.Transp;
    Escrita s(ini, "Transportador");
    s.Texto("modFrete", ModalidadeFreteToCodigo(t.modFrete));
    s.Texto("CNPJCPF", t.Transporta.CNPJCPF);
    s.Texto("xNome", t.Transporta.xNome);
    s.Texto("IE", t.Transporta.IE);
    s.Texto("xEnder", t.Transporta.xEnder);
    s.Texto("xMun", t.Transporta.xMun);
    s.Texto("UF", t.Transporta.UF);
    s.Dec("vServ", t.retTransp.vServ);
    s.Dec("vBCRet", t.retTransp.vBCRet);
    s.Dec("pICMSRet", t.retTransp.pICMSRet);
    s.Dec("vICMSRet", t.retTransp.vICMSRet);
    s.Texto("CFOP", t.retTransp.CFOP);
    s.Inteiro("cMunFG", t.retTransp.cMunFG);
    s.Texto("Placa", t.veicTransp.placa);
    // The carrier's state already uses the key UF in this section, so the vehicle's state needs a
    // key of its own.
    s.Texto("UFPlaca", t.veicTransp.UF);
    s.Texto("RNTC", t.veicTransp.RNTC);
    s.Texto("vagao", t.vagao);
    s.Texto("balsa", t.balsa);
}

void escreverListasTransporte(TMemIniFile& ini, const TNFe& d) {
    // These sections have a two-digit number, autXML01 to autXML99, where the other lists use
    // three. The limit in conferirListas follows from that width.
    for (int n = 0; n < d.autXML.Count(); ++n)
        Escrita(ini, "autXML" + Numero(n + 1, 2)).Texto("CNPJCPF", d.autXML[n].CNPJCPF);
    const TTransp& t = d.Transp;
    for (int n = 0; n < t.Reboque.Count(); ++n) {
        Escrita s(ini, Numerada("Reboque", n + 1));
        s.Texto("placa", t.Reboque[n].placa);
        s.Texto("UF", t.Reboque[n].UF);
        s.Texto("RNTC", t.Reboque[n].RNTC);
    }
    for (int n = 0; n < t.Vol.Count(); ++n) {
        const TVolCollectionItem& v = t.Vol[n];
        Escrita s(ini, Numerada("Volume", n + 1));
        s.Inteiro("qVol", v.qVol);
        s.Texto("esp", v.esp);
        s.Texto("marca", v.marca);
        s.Texto("nVol", v.nVol);
        s.Dec("pesoL", v.pesoL);
        s.Dec("pesoB", v.pesoB);
        // A seal's section carries the volume's number and then its own, because seals are counted
        // from 1 again in each volume: the second seal of volume 3 is Lacre003002.
        for (int m = 0; m < v.Lacres.Count(); ++m)
            Escrita(ini, Numerada("Lacre", n + 1, m + 1)).Texto("nLacre", v.Lacres[m].nLacre);
    }
}

// The invoice section is written even without an invoice, with an empty number and zero values.
// Duplicates and payments get one section per entry.
void escreverCobrancaPagamentos(TMemIniFile& ini, const TNFe& d) {
    const TFat& f = d.Cobr.Fat;
    Escrita s(ini, "Fatura");
    s.Texto("nFat", f.nFat);
    s.Dec("vOrig", f.vOrig);
    s.Dec("vDesc", f.vDesc);
    s.Dec("vLiq", f.vLiq);
    for (int n = 0; n < d.Cobr.Dup.Count(); ++n) {
        const TDupCollectionItem& p = d.Cobr.Dup[n];
        Escrita u(ini, Numerada("Duplicata", n + 1));
        u.Texto("nDup", p.nDup);
        u.Data("dVenc", p.dVenc);
        u.Dec("vDup", p.vDup);
    }
    for (int n = 0; n < d.pag.Count(); ++n) {
        const TpagCollectionItem& p = d.pag[n];
        Escrita g(ini, Numerada("pag", n + 1));
        g.Texto("tPag", FormaPagamentoToCodigo(p.tPag));
        g.Texto("xPag", p.xPag);
        g.Dec("vPag", p.vPag);
        g.Data("dPag", p.dPag);
        g.Texto("CNPJPag", p.CNPJPag);
        g.Texto("UFPag", p.UFPag);
        // Each payment has its own indPag, separate from the one in Identificacao.
        g.Texto("indPag", IndicadorPagamentoToCodigo(p.indPag));
        g.Texto("tpIntegra", TpIntegraToCodigo(p.tpIntegra));
        g.Texto("CNPJ", p.CNPJ);
        g.Texto("tBand", BandeiraCartaoToCodigo(p.tBand));
        g.Texto("cAut", p.cAut);
        g.Texto("CNPJReceb", p.CNPJReceb);
        g.Texto("idTermPag", p.idTermPag);
        // The change belongs to the payment list as a whole, so it is written once, in the last
        // entry: with three payments it is in pag003. Without payments it is not written.
        if (n == d.pag.Count() - 1) g.Dec("vTroco", d.pag.vTroco);
    }
}

// Serves both the taxpayer's and the tax authority's remarks. The prefix is all that separates the
// two lists, so each caller needs a different one.
void escreverObservacoes(TMemIniFile& ini, const TobsContCollection& lista, const char* prefixo) {
    for (int n = 0; n < lista.Count(); ++n) {
        Escrita s(ini, Numerada(prefixo, n + 1));
        s.Texto("xCampo", lista[n].xCampo);
        s.Texto("xTexto", lista[n].xTexto);
    }
}

void escreverInformacoes(TMemIniFile& ini, const TNFe& d) {
    Escrita i(ini, "infIntermed");
    i.Texto("CNPJ", d.infIntermed.CNPJ);
    i.Texto("idCadIntTran", d.infIntermed.idCadIntTran);
    Escrita a(ini, "DadosAdicionais");
    a.Texto("infAdFisco", d.InfAdic.infAdFisco);
    a.Texto("infCpl", d.InfAdic.infCpl);
    // The remarks go to InfAdic001, InfAdic002 and so on, while the free texts above are in
    // DadosAdicionais.
    escreverObservacoes(ini, d.InfAdic.obsCont, "InfAdic");
    escreverObservacoes(ini, d.InfAdic.obsFisco, "ObsFisco");
    for (int n = 0; n < d.InfAdic.procRef.Count(); ++n) {
        const TprocRefCollectionItem& r = d.InfAdic.procRef[n];
        Escrita s(ini, Numerada("procRef", n + 1));
        s.Texto("nProc", r.nProc);
        s.Texto("indProc", IndicadorProcessoToCodigo(r.indProc));
        s.Texto("tpAto", TipoAtoToCodigo(r.tpAto));
    }
}

void escreverComplementos(TMemIniFile& ini, const TNFe& d) {
    // Either state field is enough to write the group; a place name without a state is not.
    if (!d.exporta.UFembarq.empty() || !d.exporta.UFSaidaPais.empty()) {
        Escrita s(ini, "Exporta");
        s.Texto("UFembarq", d.exporta.UFembarq);
        s.Texto("xLocEmbarq", d.exporta.xLocEmbarq);
        s.Texto("UFSaidaPais", d.exporta.UFSaidaPais);
        s.Texto("xLocExporta", d.exporta.xLocExporta);
        s.Texto("xLocDespacho", d.exporta.xLocDespacho);
    }
    // The group depends on xNEmp alone, so an order or contract number without it is left out.
    if (!d.compra.xNEmp.empty()) {
        Escrita s(ini, "Compra");
        s.Texto("xNEmp", d.compra.xNEmp);
        s.Texto("xPed", d.compra.xPed);
        s.Texto("xCont", d.compra.xCont);
    }
    const TCana& c = d.cana;
    // Written for every document, even one without sugar cane data, in which case the numbers are
    // zero and no forDia or deduc section follows.
    Escrita k(ini, "cana");
    k.Texto("safra", c.safra);
    k.Texto("ref", c.ref);
    // The three totals are doubles and need DecD. The daily quantities below are passed to Dec,
    // which takes Currency.
    k.DecD("qTotMes", c.qTotMes);
    k.DecD("qTotAnt", c.qTotAnt);
    k.DecD("qTotGer", c.qTotGer);
    k.Dec("vFor", c.vFor);
    k.Dec("vTotDed", c.vTotDed);
    k.Dec("vLiqFor", c.vLiqFor);
    for (int n = 0; n < c.fordia.Count(); ++n) {
        Escrita s(ini, Numerada("forDia", n + 1));
        s.Inteiro("dia", c.fordia[n].dia);
        s.Dec("qtde", c.fordia[n].qtde);
    }
    for (int n = 0; n < c.deduc.Count(); ++n) {
        Escrita s(ini, Numerada("deduc", n + 1));
        s.Texto("xDed", c.deduc[n].xDed);
        s.Dec("vDed", c.deduc[n].vDed);
    }
    Escrita r(ini, "infRespTec");
    r.Texto("CNPJ", d.infRespTec.CNPJ);
    r.Texto("xContato", d.infRespTec.xContato);
    r.Texto("email", d.infRespTec.email);
    r.Texto("fone", d.infRespTec.fone);

    // The protocol is part of the form whatever its state; a document not yet sent has an empty
    // number and status 0 here.
    const TProcNFe& p = d.procNFe;
    Escrita pr(ini, "procNFe");
    pr.Texto("tpAmb", TipoAmbienteToCodigo(p.tpAmb));
    pr.Texto("verAplic", p.verAplic);
    pr.Texto("chNFe", p.chNFe);
    pr.DataHora("dhRecbto", p.dhRecbto);
    pr.Texto("nProt", p.nProt);
    pr.Texto("digVal", p.digVal);
    pr.Inteiro("cStat", p.cStat);
    pr.Texto("xMotivo", p.xMotivo);
}

// A list longer than its numbers allow would give two entries one section
// name, the later overwriting the earlier: refused before anything is written.
void conferirLista(int quantos, int maximo, const char* nome) {
    // The maximum itself still fits: with a limit of 999, 999 entries pass and 1000 raise the
    // exception.
    if (quantos > maximo)
        throw EZvNFeException("A lista " + std::string(nome) + " tem " + std::to_string(quantos) +
                              " entradas; o formulário INI comporta até " + std::to_string(maximo) + ".");
}

// The limits mirror the digits in the section names: three digits allow 999, two allow 99 and one
// allows 9. A change of width in a writer has to be repeated here. A new numbered list needs its
// check here too.
void conferirListas(const TNFe& d) {
    conferirLista(d.Ide.NFref.Count(), 999, "NFref");
    conferirLista(d.autXML.Count(), 99, "autXML");
    conferirLista(d.Det.Count(), 999, "det");
    for (int i = 0; i < d.Det.Count(); ++i) {
        const TProd& p = d.Det[i].Prod;
        conferirLista(p.CredPresumido.Count(), 9, "gCred");
        conferirLista(p.comb.origComb.Count(), 99, "origComb");
        // These lists share one label, so the message tells that an item's list is too long but
        // not which one.
        for (int n : {p.NVE.Count(), p.rastro.Count(), p.DI.Count(), p.detExport.Count(), p.med.Count(),
                      p.arma.Count()})
            conferirLista(n, 999, "do item");
        // Checked for each DI on its own, since the additions are numbered from 1 again under each
        // DI.
        for (int j = 0; j < p.DI.Count(); ++j) conferirLista(p.DI[j].adi.Count(), 999, "adi");
    }
    for (int n : {d.Transp.Reboque.Count(), d.Transp.Vol.Count(), d.Cobr.Dup.Count(), d.pag.Count(),
                  d.InfAdic.obsCont.Count(), d.InfAdic.obsFisco.Count(), d.InfAdic.procRef.Count(),
                  d.cana.fordia.Count(), d.cana.deduc.Count()})
        conferirLista(n, 999, "do documento");
    // Seals are numbered within their volume, so the limit holds for each volume and not for their
    // sum.
    for (int v = 0; v < d.Transp.Vol.Count(); ++v)
        conferirLista(d.Transp.Vol[v].Lacres.Count(), 999, "lacres");
}

}  // namespace

}  // namespace zv::ini

namespace zv {

std::string GerarNFeIni(const TNFe& d, TpcnModeloDF AModelo) {
    using namespace ini;
    // A failed key check stops everything before the lists are looked at. The model serves only to
    // give the message its prefix.
    if (!ChaveNFeConfere(d.infNFe.ID))
        throw EZvNFeException(ModeloDFToPrefixo(AModelo) + " Inconsistente para gerar INI. Chave Inválida.");
    conferirListas(d);
    // The file object has no name and lives only in this call; the result is taken from its text,
    // and nothing is saved to disk.
    TMemIniFile arq;
    escreverIde(arq, d);
    escreverReferencias(arq, d);
    escreverPartes(arq, d);
    // Items are numbered from 1 in their section names, hence i + 1. The layout version goes along
    // because an item does not hold it.
    for (int i = 0; i < d.Det.Count(); ++i) EscreverItem(arq, d.Det[i], i + 1, d.infNFe.Versao);
    escreverTotais(arq, d);
    escreverTransporte(arq, d);
    escreverListasTransporte(arq, d);
    escreverCobrancaPagamentos(arq, d);
    escreverInformacoes(arq, d);
    escreverComplementos(arq, d);
    // No empty lines between the sections.
    return str::StringReplace(arq.Text(), "\r\n\r\n", "\r\n");
}

}  // namespace zv

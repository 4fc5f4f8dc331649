// Field-by-field comparison of two NF-e documents: every value of every group
// and list of the model, each difference listed with its path
// ("Det[2].Imposto.ICMS.vBC", "Ide.NFref.Count"). Tests keep the paths they
// expect to differ as explicit exceptions and require the rest to be equal.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "nfe/model/nfe_document.h"
#include "platform/core/date_time.h"

namespace zv::teste {

// Built by listing the values in the order of the fields, so reordering them would silently swap
// the path and the two texts, which share one type.
struct Diferenca {
    std::string caminho;
    std::string a, b;    // the two values as text (texts as they are)
    bool texto = false;  // a text field
};

// Collects the differences while the comparar overloads walk two documents side by side. Each
// overload hands its plain fields to campo or campoData, its nested groups to grupo and its lists
// to lista. grupo calls the comparar overload for the nested type, so the walk goes down until
// only fields are left. The path of the current group is kept here, which is why one object has to
// be passed through the whole walk and cannot serve two walks at once.
class Comparacao {
public:
    // Filled in the order of the walk, so the entries follow the order of the lines in the
    // comparar functions.
    std::vector<Diferenca> diferencas;
    // Has to be set before the walk starts, because it is read at each field as it is passed.
    bool todos = false;  // list every field, equal or not

    // Both values must have the same type, since T is deduced from each of them. That type also
    // chooses the texto overload and sets the text mark. Equality is plain ==, with no tolerance
    // for doubles, so a NaN would be listed as different even from itself.
    template <class T>
    void campo(std::string_view nome, const T& a, const T& b) {
        if (!todos && a == b) return;
        diferencas.push_back(
            {caminho_ + std::string(nome), texto(a), texto(b), std::is_same_v<T, std::string>});
    }

    // Dates are doubles in the model; they are listed as dates.
    void campoData(std::string_view nome, TDateTime a, TDateTime b) {
        // The doubles are compared exactly, so two dates that differ by less than their text shows
        // can be listed with the same text on both sides.
        if (!todos && a == b) return;
        diferencas.push_back({caminho_ + std::string(nome), data(a), data(b), false});
    }

    // A date-time of the document also keeps the offset it was read with.
    void campoData(std::string_view nome, const TFiscalDateTime& a, const TFiscalDateTime& b) {
        if (!todos && a.SameAs(b)) return;
        diferencas.push_back({caminho_ + std::string(nome), data(a), data(b), false});
    }

    // Extends the path for the time of one nested comparison and then cuts it back. Inside
    // "Det[0]." the group Prod makes it "Det[0].Prod.", and afterwards it returns to its 7
    // characters, ready for Imposto.
    template <class G>
    void grupo(std::string_view nome, const G& a, const G& b) {
        const std::size_t n = caminho_.size();
        caminho_ += std::string(nome) + ".";
        // The overloads are declared further down, after this class. They are still found, because
        // the call depends on G and is looked up through the namespace of its arguments when the
        // template is used. Passing *this brings in zv::teste, so the overloads have to stay in
        // this namespace.
        comparar(*this, a, b);
        caminho_.resize(n);
    }

    // Compares the lengths first and then the items both lists have. With 3 items against 2, the
    // result has one entry for Count, 3 against 2, plus whatever differs in items 0 and 1. The
    // fields of the third item are not listed.
    template <class L>
    void lista(std::string_view nome, const L& a, const L& b) {
        campo(std::string(nome) + ".Count", a.Count(), b.Count());
        // Items are paired by position and not by content, so one item inserted at the front makes
        // the following positions compare unlike items.
        for (int i = 0; i < a.Count() && i < b.Count(); ++i)
            grupo(std::string(nome) + "[" + std::to_string(i) + "]", a[i], b[i]);
    }

private:
    // Either empty or ending in a dot, so a field name can be appended to it directly.
    std::string caminho_;

    // For strings, Currency and double the plain overloads win over the template below, which
    // takes the remaining types.
    static std::string texto(const std::string& s) { return s; }
    // Zero stands for no date and is shown as "0" instead of being formatted as a real day.
    static std::string data(TDateTime d) { return d == 0 ? "0" : DateTimeToISO8601(d); }
    static std::string data(const TFiscalDateTime& d) {
        // Without an offset the text is that of a plain date. With one the offset is part of the
        // text, so two values that differ only in it can be told apart.
        if (!d.offsetMinutes) return data(d.value);
        return DateTimeToISO8601Offset(d.value, *d.offsetMinutes);
    }
    static std::string texto(const Currency& c) { return c.toPlainString(); }
    static std::string texto(double d) {
        char buf[40];
        // Seventeen significant digits are enough to tell any two different doubles apart, so
        // unequal values never print alike. The price is a text such as 0.10000000000000001 for
        // 0.1. The longest result is about 24 characters and fits the buffer.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        return buf;
    }
    template <class T>
    static std::string texto(const T& v) {
        // Enums are shown as their number. The choice has to be made at compile time, because
        // std::to_string does not accept a scoped enum and the branch not taken is then left out.
        if constexpr (std::is_enum_v<T>)
            return std::to_string(static_cast<int>(v));
        else
            return std::to_string(v);
    }
};

// These macros rely on the parameter names c, a and b of the functions below. The member name
// serves both as the access and, through #x, as the path segment, so renaming a model field also
// changes the paths that tests list as exceptions. A field without a line here is not compared,
// and nothing reports the gap, so a new model field needs its line in the matching function.
#define ZV_C(x) c.campo(#x, a.x, b.x)
// For date fields. A TDateTime passed to ZV_C would still compile, as it is a double, but would be
// listed as a bare number.
#define ZV_D(x) c.campoData(#x, a.x, b.x)
#define ZV_G(x) c.grupo(#x, a.x, b.x)
// The list type only has to offer Count() and access by index, and its item type needs a comparar
// overload.
#define ZV_L(x) c.lista(#x, a.x, b.x)

// ---- header groups ----

inline void comparar(Comparacao& c, const TInfNFe& a, const TInfNFe& b) {
    ZV_C(ID);
    ZV_C(Versao);
}

inline void comparar(Comparacao& c, const TRefNF& a, const TRefNF& b) {
    ZV_C(cUF);
    ZV_C(AAMM);
    ZV_C(CNPJ);
    ZV_C(modelo);
    ZV_C(serie);
    ZV_C(nNF);
}

inline void comparar(Comparacao& c, const TRefNFP& a, const TRefNFP& b) {
    ZV_C(cUF);
    ZV_C(AAMM);
    ZV_C(CNPJCPF);
    ZV_C(IE);
    ZV_C(modelo);
    ZV_C(serie);
    ZV_C(nNF);
}

inline void comparar(Comparacao& c, const TRefECF& a, const TRefECF& b) {
    ZV_C(modelo);
    ZV_C(nECF);
    ZV_C(nCOO);
}

// The three referenced groups are compared whichever of them is in use, as each exists with
// initial values in a new item.
inline void comparar(Comparacao& c, const TNFrefCollectionItem& a, const TNFrefCollectionItem& b) {
    ZV_C(refNFe);
    ZV_C(refNFeSig);
    ZV_C(refCTe);
    ZV_G(RefNF);
    ZV_G(RefNFP);
    ZV_G(RefECF);
}

inline void comparar(Comparacao& c, const TIde& a, const TIde& b) {
    ZV_C(cUF);
    ZV_C(cNF);
    ZV_C(natOp);
    ZV_C(indPag);
    ZV_C(modelo);
    ZV_C(serie);
    ZV_C(nNF);
    ZV_D(dEmi);
    ZV_D(dSaiEnt);
    ZV_D(hSaiEnt);
    ZV_C(tpNF);
    ZV_C(idDest);
    ZV_C(cMunFG);
    // The list is walked at this point, so its entries, such as "Ide.NFref[0].RefNF.cUF", stand
    // between those of cMunFG and tpImp.
    ZV_L(NFref);
    ZV_C(tpImp);
    ZV_C(tpEmis);
    ZV_C(cDV);
    ZV_C(tpAmb);
    ZV_C(finNFe);
    ZV_C(indFinal);
    ZV_C(indPres);
    ZV_C(indIntermed);
    ZV_C(procEmi);
    ZV_C(verProc);
    ZV_D(dhCont);
    ZV_C(xJust);
}

// Used for both EnderEmit and EnderDest; the prefix tells them apart, as in "Emit.EnderEmit.cMun".
inline void comparar(Comparacao& c, const TEndereco& a, const TEndereco& b) {
    ZV_C(xLgr);
    ZV_C(nro);
    ZV_C(xCpl);
    ZV_C(xBairro);
    ZV_C(cMun);
    ZV_C(xMun);
    ZV_C(UF);
    ZV_C(CEP);
    ZV_C(cPais);
    ZV_C(xPais);
    ZV_C(fone);
}

inline void comparar(Comparacao& c, const TEmit& a, const TEmit& b) {
    ZV_C(CNPJCPF);
    ZV_C(xNome);
    ZV_C(xFant);
    ZV_G(EnderEmit);
    ZV_C(IE);
    ZV_C(IEST);
    ZV_C(IM);
    ZV_C(CNAE);
    ZV_C(CRT);
}

inline void comparar(Comparacao& c, const TAvulsa& a, const TAvulsa& b) {
    ZV_C(CNPJ);
    ZV_C(xOrgao);
    ZV_C(matr);
    ZV_C(xAgente);
    ZV_C(fone);
    ZV_C(UF);
    ZV_C(nDAR);
    ZV_D(dEmi);
    ZV_C(vDAR);
    ZV_C(repEmi);
    ZV_D(dPag);
}

inline void comparar(Comparacao& c, const TDest& a, const TDest& b) {
    ZV_C(CNPJCPF);
    ZV_C(idEstrangeiro);
    ZV_C(xNome);
    ZV_G(EnderDest);
    ZV_C(indIEDest);
    ZV_C(IE);
    ZV_C(ISUF);
    ZV_C(IM);
    ZV_C(Email);
}

// Serves Retirada and Entrega alike. Their address fields sit directly in the group, so the path
// is "Entrega.cMun" with no address level between.
inline void comparar(Comparacao& c, const TLocalRetiradaEntrega& a, const TLocalRetiradaEntrega& b) {
    ZV_C(CNPJCPF);
    ZV_C(xNome);
    ZV_C(xLgr);
    ZV_C(nro);
    ZV_C(xCpl);
    ZV_C(xBairro);
    ZV_C(cMun);
    ZV_C(xMun);
    ZV_C(UF);
    ZV_C(CEP);
    ZV_C(cPais);
    ZV_C(xPais);
    ZV_C(fone);
    ZV_C(Email);
    ZV_C(IE);
}

inline void comparar(Comparacao& c, const TautXMLCollectionItem& a, const TautXMLCollectionItem& b) {
    ZV_C(CNPJCPF);
}

// ---- items ----

inline void comparar(Comparacao& c, const TNVECollectionItem& a, const TNVECollectionItem& b) { ZV_C(NVE); }

inline void comparar(Comparacao& c, const TAdiCollectionItem& a, const TAdiCollectionItem& b) {
    ZV_C(nAdicao);
    ZV_C(nSeqAdi);
    ZV_C(cFabricante);
    ZV_C(vDescDI);
    ZV_C(nDraw);
}

inline void comparar(Comparacao& c, const TDICollectionItem& a, const TDICollectionItem& b) {
    ZV_C(nDi);
    ZV_D(dDi);
    ZV_C(xLocDesemb);
    ZV_C(UFDesemb);
    ZV_D(dDesemb);
    ZV_C(tpViaTransp);
    ZV_C(vAFRMM);
    ZV_C(tpIntermedio);
    ZV_C(CNPJ);
    ZV_C(UFTerceiro);
    ZV_C(cExportador);
    ZV_L(adi);
}

inline void comparar(Comparacao& c, const TdetExportCollectionItem& a, const TdetExportCollectionItem& b) {
    ZV_C(nDraw);
    ZV_C(nRE);
    ZV_C(chNFe);
    ZV_C(qExport);
}

inline void comparar(Comparacao& c, const TRastroCollectionItem& a, const TRastroCollectionItem& b) {
    ZV_C(nLote);
    ZV_C(qLote);
    ZV_D(dFab);
    ZV_D(dVal);
    ZV_C(cAgreg);
}

inline void comparar(Comparacao& c, const TmedCollectionItem& a, const TmedCollectionItem& b) {
    ZV_C(cProdANVISA);
    ZV_C(xMotivoIsencao);
    ZV_C(nLote);
    ZV_C(qLote);
    ZV_D(dFab);
    ZV_D(dVal);
    ZV_C(vPMC);
}

inline void comparar(Comparacao& c, const TarmaCollectionItem& a, const TarmaCollectionItem& b) {
    ZV_C(tpArma);
    ZV_C(nSerie);
    ZV_C(nCano);
    ZV_C(descr);
}

inline void comparar(Comparacao& c, const TCredPresumidoCollectionItem& a,
                     const TCredPresumidoCollectionItem& b) {
    ZV_C(cCredPresumido);
    ZV_C(pCredPresumido);
    ZV_C(vCredPresumido);
}

inline void comparar(Comparacao& c, const TveicProd& a, const TveicProd& b) {
    ZV_C(tpOP);
    ZV_C(chassi);
    ZV_C(cCor);
    ZV_C(xCor);
    ZV_C(pot);
    ZV_C(Cilin);
    ZV_C(pesoL);
    ZV_C(pesoB);
    ZV_C(nSerie);
    // Only the code is compared. The description that CombDescricao gives is derived from it and
    // needs no line.
    ZV_C(tpComb);
    ZV_C(nMotor);
    ZV_C(CMT);
    ZV_C(dist);
    ZV_C(anoMod);
    ZV_C(anoFab);
    ZV_C(tpPint);
    ZV_C(tpVeic);
    ZV_C(espVeic);
    ZV_C(VIN);
    ZV_C(condVeic);
    ZV_C(cMod);
    ZV_C(cCorDENATRAN);
    ZV_C(lota);
    ZV_C(tpRest);
}

inline void comparar(Comparacao& c, const TCIDE& a, const TCIDE& b) {
    ZV_C(qBCProd);
    ZV_C(vAliqProd);
    ZV_C(vCIDE);
}

inline void comparar(Comparacao& c, const TICMSComb& a, const TICMSComb& b) {
    ZV_C(vBCICMS);
    ZV_C(vICMS);
    ZV_C(vBCICMSST);
    ZV_C(vICMSST);
}

inline void comparar(Comparacao& c, const TICMSInter& a, const TICMSInter& b) {
    ZV_C(vBCICMSSTDest);
    ZV_C(vICMSSTDest);
}

inline void comparar(Comparacao& c, const TICMSCons& a, const TICMSCons& b) {
    ZV_C(vBCICMSSTCons);
    ZV_C(vICMSSTCons);
    ZV_C(UFcons);
}

inline void comparar(Comparacao& c, const Tencerrante& a, const Tencerrante& b) {
    ZV_C(nBico);
    ZV_C(nBomba);
    ZV_C(nTanque);
    ZV_C(vEncIni);
    ZV_C(vEncFin);
}

inline void comparar(Comparacao& c, const TorigCombCollectionItem& a, const TorigCombCollectionItem& b) {
    ZV_C(indImport);
    ZV_C(cUFOrig);
    ZV_C(pOrig);
}

inline void comparar(Comparacao& c, const TComb& a, const TComb& b) {
    ZV_C(cProdANP);
    ZV_C(pMixGN);
    ZV_C(descANP);
    ZV_C(pGLP);
    ZV_C(pGNn);
    ZV_C(pGNi);
    ZV_C(vPart);
    ZV_C(CODIF);
    ZV_C(qTemp);
    ZV_C(UFcons);
    ZV_G(CIDE);
    // The overload is chosen by the type of the member and not by its name. This ICMS has the fuel
    // fields, so its paths look like "comb.ICMS.vBCICMS", while the ICMS of the item taxes goes to
    // the TICMS function.
    ZV_G(ICMS);
    ZV_G(ICMSInter);
    ZV_G(ICMSCons);
    ZV_G(encerrante);
    ZV_C(pBio);
    ZV_L(origComb);
}

inline void comparar(Comparacao& c, const TProd& a, const TProd& b) {
    ZV_C(cProd);
    // The number stored in the item is a value of its own, separate from the index in the path,
    // which is the position in the list and starts at 0.
    ZV_C(nItem);
    ZV_C(cEAN);
    ZV_C(cBarra);
    ZV_C(xProd);
    ZV_C(NCM);
    // The list and the field of its items share a name, which gives paths such as
    // "Prod.NVE[0].NVE".
    ZV_L(NVE);
    ZV_C(EXTIPI);
    ZV_C(CFOP);
    ZV_C(uCom);
    ZV_C(qCom);
    ZV_C(vUnCom);
    ZV_C(vProd);
    ZV_C(cEANTrib);
    ZV_C(cBarraTrib);
    ZV_C(uTrib);
    ZV_C(qTrib);
    ZV_C(vUnTrib);
    ZV_C(vFrete);
    ZV_C(vSeg);
    ZV_C(vDesc);
    ZV_C(vOutro);
    ZV_C(IndTot);
    // The deepest nesting of lists in an item: each DI holds its own adi list, as in
    // "Det[0].Prod.DI[1].adi[0].nDraw".
    ZV_L(DI);
    ZV_C(xPed);
    ZV_C(nItemPed);
    ZV_L(detExport);
    ZV_L(rastro);
    ZV_G(veicProd);
    ZV_L(med);
    ZV_L(arma);
    ZV_G(comb);
    ZV_C(nRECOPI);
    ZV_C(nFCI);
    ZV_C(CEST);
    ZV_C(indEscala);
    ZV_C(CNPJFab);
    ZV_C(cBenef);
    ZV_L(CredPresumido);
}

// ---- item taxes ----

inline void comparar(Comparacao& c, const TICMS& a, const TICMS& b) {
    // All fields are compared whatever CST or CSOSN holds. A value left in a field that the chosen
    // code does not use still shows up as a difference.
    ZV_C(orig);
    ZV_C(CST);
    ZV_C(CSOSN);
    ZV_C(modBC);
    ZV_C(pRedBC);
    ZV_C(vBC);
    ZV_C(pICMS);
    ZV_C(vICMS);
    ZV_C(modBCST);
    ZV_C(pMVAST);
    ZV_C(pRedBCST);
    ZV_C(vBCST);
    ZV_C(pICMSST);
    ZV_C(vICMSST);
    ZV_C(UFST);
    ZV_C(pBCOp);
    ZV_C(vBCSTRet);
    ZV_C(vICMSSTRet);
    ZV_C(motDesICMS);
    ZV_C(pCredSN);
    ZV_C(vCredICMSSN);
    ZV_C(vBCSTDest);
    ZV_C(vICMSSTDest);
    ZV_C(vICMSDeson);
    ZV_C(vICMSOp);
    ZV_C(pDif);
    ZV_C(vICMSDif);
    ZV_C(vBCFCP);
    ZV_C(pFCP);
    ZV_C(vFCP);
    ZV_C(vBCFCPST);
    ZV_C(pFCPST);
    ZV_C(vFCPST);
    ZV_C(vBCFCPSTRet);
    ZV_C(pFCPSTRet);
    ZV_C(vFCPSTRet);
    ZV_C(pST);
    ZV_C(pRedBCEfet);
    ZV_C(vBCEfet);
    ZV_C(pICMSEfet);
    ZV_C(vICMSEfet);
    ZV_C(vICMSSubstituto);
    ZV_C(vICMSSTDeson);
    ZV_C(motDesICMSST);
    ZV_C(pFCPDif);
    ZV_C(vFCPDif);
    ZV_C(vFCPEfet);
    ZV_C(adRemICMS);
    ZV_C(vICMSMono);
    ZV_C(qBCMono);
    ZV_C(adRemICMSReten);
    ZV_C(vICMSMonoReten);
    ZV_C(qBCMonoReten);
    ZV_C(pRedAdRem);
    ZV_C(motRedAdRem);
    ZV_C(vICMSMonoOp);
    ZV_C(vICMSMonoDif);
    ZV_C(adRemICMSRet);
    ZV_C(vICMSMonoRet);
    ZV_C(qBCMonoRet);
    ZV_C(indDeduzDeson);
    ZV_C(cBenefRBC);
}

inline void comparar(Comparacao& c, const TIPI& a, const TIPI& b) {
    ZV_C(clEnq);
    ZV_C(CNPJProd);
    ZV_C(cSelo);
    ZV_C(qSelo);
    ZV_C(cEnq);
    ZV_C(CST);
    ZV_C(vBC);
    ZV_C(qUnid);
    ZV_C(vUnid);
    ZV_C(pIPI);
    ZV_C(vIPI);
}

inline void comparar(Comparacao& c, const TII& a, const TII& b) {
    ZV_C(vBc);
    ZV_C(vDespAdu);
    ZV_C(vII);
    ZV_C(vIOF);
}

inline void comparar(Comparacao& c, const TPIS& a, const TPIS& b) {
    ZV_C(CST);
    ZV_C(vBC);
    ZV_C(pPIS);
    ZV_C(vPIS);
    ZV_C(qBCProd);
    ZV_C(vAliqProd);
}

inline void comparar(Comparacao& c, const TPISST& a, const TPISST& b) {
    // The paths keep the spelling of the model, upper and lower case included: "PISST.vBc" and
    // "PISST.pPis" here, but "PIS.vBC" and "PIS.pPIS" in the function above. An exception list has
    // to match it exactly.
    ZV_C(vBc);
    ZV_C(pPis);
    ZV_C(qBCProd);
    ZV_C(vAliqProd);
    ZV_C(vPIS);
    ZV_C(indSomaPISST);
}

inline void comparar(Comparacao& c, const TCOFINS& a, const TCOFINS& b) {
    ZV_C(CST);
    ZV_C(vBC);
    ZV_C(pCOFINS);
    ZV_C(vCOFINS);
    ZV_C(vBCProd);
    ZV_C(vAliqProd);
    ZV_C(qBCProd);
}

inline void comparar(Comparacao& c, const TCOFINSST& a, const TCOFINSST& b) {
    ZV_C(vBC);
    ZV_C(pCOFINS);
    ZV_C(qBCProd);
    ZV_C(vAliqProd);
    ZV_C(vCOFINS);
    ZV_C(indSomaCOFINSST);
}

inline void comparar(Comparacao& c, const TISSQN& a, const TISSQN& b) {
    ZV_C(vBC);
    ZV_C(vAliq);
    ZV_C(vISSQN);
    ZV_C(cMunFG);
    ZV_C(cListServ);
    ZV_C(cSitTrib);
    ZV_C(vDeducao);
    ZV_C(vOutro);
    ZV_C(vDescIncond);
    ZV_C(vDescCond);
    ZV_C(indISSRet);
    ZV_C(vISSRet);
    ZV_C(indISS);
    ZV_C(cServico);
    ZV_C(cMun);
    ZV_C(cPais);
    ZV_C(nProcesso);
    ZV_C(indIncentivo);
}

inline void comparar(Comparacao& c, const TICMSUFDest& a, const TICMSUFDest& b) {
    ZV_C(vBCUFDest);
    ZV_C(vBCFCPUFDest);
    ZV_C(pFCPUFDest);
    ZV_C(pICMSUFDest);
    ZV_C(pICMSInter);
    ZV_C(pICMSInterPart);
    ZV_C(vFCPUFDest);
    ZV_C(vICMSUFDest);
    ZV_C(vICMSUFRemet);
}

// Each tax group is walked, even those that do not apply to the item. Groups left at their initial
// values on both sides are equal and add nothing to the differences.
inline void comparar(Comparacao& c, const TImposto& a, const TImposto& b) {
    ZV_C(vTotTrib);
    ZV_G(ICMS);
    ZV_G(IPI);
    ZV_G(II);
    ZV_G(PIS);
    ZV_G(PISST);
    ZV_G(COFINS);
    ZV_G(COFINSST);
    ZV_G(ISSQN);
    ZV_G(ICMSUFDest);
}

inline void comparar(Comparacao& c, const TobsItem& a, const TobsItem& b) {
    ZV_C(xCampo);
    ZV_C(xTexto);
}

inline void comparar(Comparacao& c, const TDetCollectionItem& a, const TDetCollectionItem& b) {
    ZV_G(Prod);
    ZV_G(Imposto);
    ZV_C(pDevol);
    ZV_C(vIPIDevol);
    ZV_C(infAdProd);
    // In an item obsCont and obsFisco are single groups, so the path has no index. The members of
    // the same names in InfAdic are lists and do have one.
    ZV_G(obsCont);
    ZV_G(obsFisco);
}

// ---- closing groups ----

inline void comparar(Comparacao& c, const TICMSTot& a, const TICMSTot& b) {
    // Totals are compared as stored and not worked out from the items. A changed vProd in one item
    // is listed under Det alone, unless the stored total differs as well.
    ZV_C(vBC);
    ZV_C(vICMS);
    ZV_C(vICMSDeson);
    ZV_C(vFCPUFDest);
    ZV_C(vICMSUFDest);
    ZV_C(vICMSUFRemet);
    ZV_C(vFCP);
    ZV_C(vBCST);
    ZV_C(vST);
    ZV_C(vFCPST);
    ZV_C(vFCPSTRet);
    ZV_C(vProd);
    ZV_C(vFrete);
    ZV_C(vSeg);
    ZV_C(vDesc);
    ZV_C(vII);
    ZV_C(vIPI);
    ZV_C(vIPIDevol);
    ZV_C(vPIS);
    ZV_C(vCOFINS);
    ZV_C(vOutro);
    ZV_C(vNF);
    ZV_C(vTotTrib);
    ZV_C(vICMSMono);
    ZV_C(vICMSMonoReten);
    ZV_C(vICMSMonoRet);
    ZV_C(qBCMono);
    ZV_C(qBCMonoReten);
    ZV_C(qBCMonoRet);
}

inline void comparar(Comparacao& c, const TISSQNtot& a, const TISSQNtot& b) {
    ZV_C(vServ);
    ZV_C(vBC);
    ZV_C(vISS);
    ZV_C(vPIS);
    ZV_C(vCOFINS);
    ZV_D(dCompet);
    ZV_C(vDeducao);
    ZV_C(vOutro);
    ZV_C(vDescIncond);
    ZV_C(vDescCond);
    ZV_C(vISSRet);
    // An enum, so a difference appears as two numbers and not as names.
    ZV_C(cRegTrib);
}

inline void comparar(Comparacao& c, const TretTrib& a, const TretTrib& b) {
    ZV_C(vRetPIS);
    ZV_C(vRetCOFINS);
    ZV_C(vRetCSLL);
    ZV_C(vBCIRRF);
    ZV_C(vIRRF);
    ZV_C(vBCRetPrev);
    ZV_C(vRetPrev);
}

inline void comparar(Comparacao& c, const TTotal& a, const TTotal& b) {
    ZV_G(ICMSTot);
    ZV_G(ISSQNtot);
    ZV_G(retTrib);
}

inline void comparar(Comparacao& c, const TTransporta& a, const TTransporta& b) {
    ZV_C(CNPJCPF);
    ZV_C(xNome);
    ZV_C(IE);
    ZV_C(xEnder);
    ZV_C(xMun);
    ZV_C(UF);
}

inline void comparar(Comparacao& c, const TretTransp& a, const TretTransp& b) {
    ZV_C(vServ);
    ZV_C(vBCRet);
    ZV_C(pICMSRet);
    ZV_C(vICMSRet);
    ZV_C(CFOP);
    ZV_C(cMunFG);
}

inline void comparar(Comparacao& c, const TVeiculoTransporte& a, const TVeiculoTransporte& b) {
    ZV_C(placa);
    ZV_C(UF);
    ZV_C(RNTC);
}

inline void comparar(Comparacao& c, const TLacresCollectionItem& a, const TLacresCollectionItem& b) {
    ZV_C(nLacre);
}

inline void comparar(Comparacao& c, const TVolCollectionItem& a, const TVolCollectionItem& b) {
    ZV_C(qVol);
    ZV_C(esp);
    ZV_C(marca);
    ZV_C(nVol);
    ZV_C(pesoL);
    ZV_C(pesoB);
    // Seals are nested in each volume, which gives "Transp.Vol[0].Lacres[1].nLacre".
    ZV_L(Lacres);
}

inline void comparar(Comparacao& c, const TTransp& a, const TTransp& b) {
    ZV_C(modFrete);
    ZV_G(Transporta);
    ZV_G(retTransp);
    ZV_G(veicTransp);
    ZV_L(Vol);
    ZV_L(Reboque);
    ZV_C(vagao);
    ZV_C(balsa);
}

inline void comparar(Comparacao& c, const TFat& a, const TFat& b) {
    ZV_C(nFat);
    ZV_C(vOrig);
    ZV_C(vDesc);
    ZV_C(vLiq);
    // The elements a read group held, as "nFat vOrig vLiq" ("-" when built).
    auto lidos = [](const TFat& f) {
        // A group that was read but held none of the four elements gives an empty text, so it
        // stays different from "-".
        if (!f.lidos) return std::string("-");
        std::string r;
        // The fixed order makes equal sets give equal texts. With nFat and vLiq present the result
        // is "nFat vLiq", the blank being added only once r holds something.
        for (auto [nome, tem] : {std::pair{"nFat", f.lidos->nFat}, std::pair{"vOrig", f.lidos->vOrig},
                                 std::pair{"vDesc", f.lidos->vDesc}, std::pair{"vLiq", f.lidos->vLiq}})
            if (tem) r += (r.empty() ? "" : " ") + std::string(nome);
        return r;
    };
    // The texts are passed as std::string, so the entry counts as a text field and Listar puts
    // quotes around it, as in "-" against "nFat vLiq".
    c.campo("lidos", lidos(a), lidos(b));
}

inline void comparar(Comparacao& c, const TDupCollectionItem& a, const TDupCollectionItem& b) {
    ZV_C(nDup);
    ZV_D(dVenc);
    ZV_C(vDup);
}

inline void comparar(Comparacao& c, const TCobr& a, const TCobr& b) {
    ZV_G(Fat);
    ZV_L(Dup);
}

inline void comparar(Comparacao& c, const TpagCollectionItem& a, const TpagCollectionItem& b) {
    ZV_C(indPag);
    ZV_C(tPag);
    ZV_C(xPag);
    ZV_C(vPag);
    ZV_C(tpIntegra);
    ZV_C(CNPJ);
    // A line whose tBand was left at its initial value shows 255 here.
    ZV_C(tBand);
    ZV_C(cAut);
    ZV_D(dPag);
    ZV_C(CNPJPag);
    ZV_C(UFPag);
    ZV_C(CNPJReceb);
    ZV_C(idTermPag);
}

inline void comparar(Comparacao& c, const TinfIntermed& a, const TinfIntermed& b) {
    ZV_C(CNPJ);
    ZV_C(idCadIntTran);
}

inline void comparar(Comparacao& c, const TprocRefCollectionItem& a, const TprocRefCollectionItem& b) {
    ZV_C(nProc);
    ZV_C(indProc);
    ZV_C(tpAto);
}

inline void comparar(Comparacao& c, const TInfAdic& a, const TInfAdic& b) {
    ZV_C(infAdFisco);
    ZV_C(infCpl);
    ZV_L(obsCont);
    ZV_L(obsFisco);
    ZV_L(procRef);
}

inline void comparar(Comparacao& c, const TExporta& a, const TExporta& b) {
    ZV_C(UFembarq);
    ZV_C(xLocEmbarq);
    ZV_C(UFSaidaPais);
    ZV_C(xLocExporta);
    ZV_C(xLocDespacho);
}

inline void comparar(Comparacao& c, const TCompra& a, const TCompra& b) {
    ZV_C(xNEmp);
    ZV_C(xPed);
    ZV_C(xCont);
}

inline void comparar(Comparacao& c, const TForDiaCollectionItem& a, const TForDiaCollectionItem& b) {
    ZV_C(dia);
    ZV_C(qtde);
}

inline void comparar(Comparacao& c, const TDeducCollectionItem& a, const TDeducCollectionItem& b) {
    ZV_C(xDed);
    ZV_C(vDed);
}

inline void comparar(Comparacao& c, const TCana& a, const TCana& b) {
    ZV_C(safra);
    ZV_C(ref);
    ZV_L(fordia);
    ZV_C(qTotMes);
    ZV_C(qTotAnt);
    ZV_C(qTotGer);
    ZV_L(deduc);
    ZV_C(vFor);
    ZV_C(vTotDed);
    ZV_C(vLiqFor);
}

inline void comparar(Comparacao& c, const TinfRespTec& a, const TinfRespTec& b) {
    ZV_C(CNPJ);
    ZV_C(xContato);
    ZV_C(email);
    ZV_C(fone);
    ZV_C(idCSRT);
    ZV_C(hashCSRT);
}

inline void comparar(Comparacao& c, const TinfNFeSupl& a, const TinfNFeSupl& b) {
    ZV_C(qrCode);
    ZV_C(urlChave);
}

inline void comparar(Comparacao& c, const TSignature& a, const TSignature& b) {
    ZV_C(Prefixo);
    ZV_C(URI);
    ZV_C(DigestValue);
    ZV_C(SignatureValue);
    ZV_C(X509Certificate);
}

inline void comparar(Comparacao& c, const TProcNFe& a, const TProcNFe& b) {
    ZV_C(PathNFe);
    ZV_C(PathRetConsReciNFe);
    ZV_C(PathRetConsSitNFe);
    ZV_C(tpAmb);
    ZV_C(verAplic);
    ZV_C(chNFe);
    ZV_C(Id);
    ZV_D(dhRecbto);
    ZV_C(nProt);
    ZV_C(digVal);
    ZV_C(cStat);
    ZV_C(xMotivo);
    ZV_C(Versao);
    ZV_C(cMsg);
    ZV_C(xMsg);
    // The XML members are compared like any other field, with no knowledge of XML, so a change in
    // layout alone counts as a difference.
    ZV_C(XML_NFe);
    ZV_C(XML_prot);
}

// The payment collection is a list with a field of its own, so the document walks it as a group.
// Its paths become "pag.vTroco", "pag.Itens.Count" and "pag.Itens[0].tPag". The segment Itens is
// written here by hand and is not a member of the model. The names are given as strings because
// the macros can only take a member.
inline void comparar(Comparacao& c, const TpagCollection& a, const TpagCollection& b) {
    c.campo("vTroco", a.vTroco, b.vTroco);
    // The casts view the collection as its list base, so lista sees only the items, vTroco having
    // been handled above.
    c.lista("Itens", static_cast<const TNFeList<TpagCollectionItem>&>(a),
            static_cast<const TNFeList<TpagCollectionItem>&>(b));
}

// The root of the walk. It starts with an empty path, so the names here are the first segments of
// every path, and their order sets the order of the whole report.
inline void comparar(Comparacao& c, const TNFe& a, const TNFe& b) {
    ZV_G(infNFe);
    ZV_G(Ide);
    ZV_G(Emit);
    ZV_G(Avulsa);
    ZV_G(Dest);
    ZV_G(Retirada);
    ZV_G(Entrega);
    ZV_L(autXML);
    ZV_L(Det);
    ZV_G(Total);
    ZV_G(Transp);
    ZV_G(Cobr);
    ZV_G(pag);
    ZV_G(infIntermed);
    ZV_G(InfAdic);
    ZV_G(exporta);
    ZV_G(compra);
    ZV_G(cana);
    ZV_G(infNFeSupl);
    ZV_G(signature);
    ZV_G(procNFe);
    ZV_G(infRespTec);
}

#undef ZV_C
#undef ZV_D
#undef ZV_G
#undef ZV_L

// Every difference between two documents, path by path.
inline std::vector<Diferenca> Diferencas(const TNFe& a, const TNFe& b) {
    // A new object for each call gives an empty path and an empty list. An empty result means that
    // no compared field differs.
    Comparacao c;
    comparar(c, a, b);
    return c.diferencas;
}

// Every field of a document with its value as text, by path.
inline std::map<std::string, std::string> Valores(const TNFe& d) {
    Comparacao c;
    // Without this the walk would list next to nothing, as the document is compared with itself
    // and its fields are equal.
    c.todos = true;
    comparar(c, d, d);
    std::map<std::string, std::string> out;
    // Both texts of an entry are the same here, so a is enough, and it can be moved out because c
    // is local. The map sorts the paths as text, which puts "Det[10]" before "Det[2]". Two entries
    // with the same path would leave only the later value.
    for (Diferenca& v : c.diferencas) out[v.caminho] = std::move(v.a);
    return out;
}

// The differences as lines, for a test's failure message.
inline std::string Listar(const std::vector<Diferenca>& ds) {
    // Each difference takes one line, for instance Ide.serie: 1 | 2 for a number. No differences
    // give an empty string.
    std::string s;
    for (const Diferenca& d : ds) {
        // Quotes go around texts only, so an empty text or one with blanks at its end can be seen,
        // and the text "1" is not mistaken for the number 1. Quotes inside the text are not
        // escaped, as the line is meant for reading.
        const char* aspas = d.texto ? "\"" : "";
        s += d.caminho + ": " + aspas + d.a + aspas + " | " + aspas + d.b + aspas + "\n";
    }
    return s;
}

}  // namespace zv::teste

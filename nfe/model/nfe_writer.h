// The NF-e/NFC-e XML writer: turns one document (TNFe) into the text of its
// XML in layout 2.00, 3.00, 3.10 or 4.00, model 55 or 65.
//
// Usage:
//   zv::TNFe doc;            // filled by the caller
//   zv::TNFeW w(doc);
//   w.VersaoDF = ve400;      // defaults: 4.00, model 55, homologation, normal emission
//   w.ModeloDF = moNFCe;
//   w.tpAmb = taProducao;
//   zv::SetFiscalTimeZone(...);  // the UTC offset of every date-time
//   bool semAlertas = w.GerarXml();
//   const std::string& xml = w.Gerador.ArquivoFormatoXML;
//   const auto& alertas = w.Gerador.ListaDeAlertas;
//
// Every element goes through the generator (TGerador), which formats, checks
// and escapes it; a content problem never stops the write, it becomes one line
// of the generator's alert list and GerarXml returns false. The text is
// written in full in both cases. The writer writes no XML declaration; the
// document element is "NFe", or "nfeProc" when the document carries an
// authorisation protocol (procNFe.nProt).
//
// Writing changes the document in a few places: infNFe.Versao and infNFe.ID,
// Ide.modelo, tpAmb, tpEmis, cDV and cNF (a cNF of 0 is drawn at random and
// kept), signature.URI when the signature block is written, Dest.indIEDest
// below layout 3.10 (forced to inContribuinte), an empty cEAN/cEANTrib in
// layout 4.00 ("SEM GTIN") and an empty IPI cEnq ("999").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/code_tables.h"
#include "nfe/model/gerador.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/nfe_document.h"

namespace zv {

// The TXT layout lines of a layout version ("2.00" ... "4.00"), one record a
// line. The fiscal printing module registers the real source at start-up;
// until then there are no lines and no TXT form is produced.
using TLinhasLayoutTXT = std::function<std::vector<std::string>(std::string_view versao)>;
void RegistrarLinhasLayoutTXT(TLinhasLayoutTXT fonte);
std::vector<std::string> LinhasLayoutTXT(std::string_view versao);

// Options of the writer (not the generator's TGeradorOpcoes).
struct TNFeWOpcoes {
    // Always true: the IPI group is written for the non-taxed situations too.
    bool GerarTagIPIparaNaoTributado() const { return true; }
    // Fill the TXT form beside the XML (Gerador.ArquivoFormatoTXT).
    bool GerarTXTSimultaneamente = false;
    // Complete municipality codes and names of enderEmit, enderDest and
    // retirada from the municipality table in PathArquivoMunicipios.
    bool NormatizarMunicipios = false;
    // When the Signature element is written; see TpcnTagAssinatura.
    TpcnTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    // nFat, vOrig, vDesc and vLiq of "fat" required in layout 4.00.
    bool CamposFatObrigatorios = true;
    // Force the retained-ICMS elements (SEFAZ rejection 938) and the
    // effective-ICMS elements (rejection 906, final consumer only).
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;
};

class TNFeW {
public:
    // The writer refers to the document; it does not own it.
    explicit TNFeW(TNFe& nfe);

    TNFeW(const TNFeW&) = delete;
    TNFeW& operator=(const TNFeW&) = delete;

    TGerador Gerador;
    TNFeWOpcoes Opcoes;
    TNFe& NFe;

    TpcnVersaoDF VersaoDF = ve400;
    TpcnModeloDF ModeloDF = moNFe;
    TpcnTipoAmbiente tpAmb = taHomologacao;
    TpcnTipoEmissao tpEmis = teNormal;
    int IdCSRT = 0;    // identifier of the technical responsible's code
    std::string CSRT;  // the code itself; only its digest is written

    // Source of the TXT layout lines; empty: the registered one.
    TLinhasLayoutTXT FonteLayoutTXT;

    // Writes the whole document into Gerador.ArquivoFormatoXML (and the TXT
    // form when asked). True when no alert was recorded. Raises
    // EZvDFeException only when a municipality lookup fails (with
    // NormatizarMunicipios on); the output is then incomplete.
    bool GerarXml();
    // The supplementary group "infNFeSupl" alone, as GerarXml writes it with
    // the settings of the last write, for a document signed already (the
    // group lies outside the signed infNFe). Its alerts join those in
    // Gerador.ListaDeAlertas; Gerador.ArquivoFormatoXML is left as it was.
    std::string TextoInfNFeSupl();

    // The 44-digit access key of the last write.
    const std::string& ChaveNFe() const { return FChaveNFe; }

private:
    struct Municipio {
        int cMun = 0;
        std::string xMun;
        std::string UF;
    };

    // Frame and header groups.
    void GerarInfNFe();
    void GerarIde();
    void GerarIdeNFref();
    void GerarEmit();
    void GerarEndereco(const TEndereco& e, bool emitente);
    void GerarMunicipio(const Municipio& m, std::string_view idCMun, std::string_view idXMun,
                        std::string_view idUF);
    void GerarPais(std::string_view ID, int cPais);
    void GerarUFEPeriodo(std::string_view idCUF, int cUF, std::string_view idAAMM, const std::string& AAMM);
    void GerarAvulsa();
    void GerarDest();
    void GerarLocal(const TLocalRetiradaEntrega& local, bool retirada);
    void GerarAutXML();
    void GerarInfNFeSupl();
    void GerarSignature();
    std::string TextoProtocolo() const;
    Municipio NormatizarMunicipio(int cMun, std::string xMun, std::string UF, int cPais) const;
    std::string DataHoraComFuso(const TFiscalDateTime& dt) const;
    void AlertaOcorrencias(std::string_view ID, std::string_view TAG, int limite, std::string_view Descricao);

    // Items.
    void GerarDet();
    void GerarDetProd(int i);
    void GerarDetProdGTIN(std::string& gtin, std::string_view ID, std::string_view TAG,
                          std::string_view Descricao);
    void GerarDetProdNVE(int i);
    void GerarDetProdgCred(int i);
    void GerarDetProdDI(int i);
    void GerarDetProdDIadi(int i, int j);
    void GerarDetProddetExport(int i);
    void GerarDetProdRastro(int i);
    void GerarDetProdVeicProd(int i);
    void GerarDetProdMed(int i);
    void GerarDetProdArma(int i);
    void GerarDetProdComb(int i);
    void GerarDetProdCombGLP(std::string_view ID, std::string_view TAG, Currency valor,
                             std::string_view Descricao);
    void GerarDetImposto(int i);

    // ICMS.
    void GerarDetImpostoICMS(int i);

    // Other item taxes.
    void GerarDetImpostoIPI(int i);
    void GerarDetImpostoII(int i);
    void GerarDetImpostoPIS(int i);
    void GerarDetImpostoPISST(int i);
    void GerarDetImpostoCOFINS(int i);
    void GerarDetImpostoCOFINSST(int i);
    void GerarDetImpostoISSQN(int i);
    void GerarDetImpostoICMSUFDest(int i);
    void GerarDetImpostoDevol(int i);
    void GerarDetObsItem(int i);
    void GerarObsAtributo(const TobsItem& obs, std::string_view grupo, std::string_view IDGrupo,
                          std::string_view IDCampo, std::string_view IDTexto);

    // Groups after the items.
    void GerarTotal();
    void GerarICMSTot();
    void GerarISSQNtot();
    void GerarRetTrib();
    void GerarTransp();
    void GerarTranspTransporta();
    void GerarTranspRetTransp();
    void GerarTranspVeicTransp();
    void GerarTranspReboque();
    void GerarVeiculo(const TVeiculoTransporte& v, std::string_view grupo, std::string_view idGrupo,
                      int primeiroID);
    void GerarTranspVol();
    void GerarCobr();
    void GerarPag();
    void GerarPagCartao(const TpagCollectionItem& pag);
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarInfAdicObs(const TobsContCollection& lista, bool fisco);
    void GerarInfAdicProcRef();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarInfRespTec();

    // Formats that depend on the layout version.
    bool Usar_tcDe4() const { return VersaoDF >= ve310; }
    TpcnTipoCampo FormatoValor4ou2() const { return Usar_tcDe4() ? tcDe4 : tcDe2; }
    int TamanhoValor4ou2() const { return Usar_tcDe4() ? 7 : 5; }
    TpcnTipoCampo FormatoValor10ou4() const { return tcDe10; }

    std::string FVersao;          // "4.00"
    std::string FAtributoVersao;  // versao="4.00"
    std::string FChaveNFe;
};

}  // namespace zv

// The bases of the fiscal report renderers (DANFCe receipts, A4 DANFE, event
// and voiding reports).
//
// TZvDFeReport holds what every fiscal report shares: printer, copies,
// preview, PDF folder and file name, logo, credit texts, margins and the
// decimal places of quantities, unit values and rates with their number
// formatters. TZvDFeDANFeReport adds the DANFE settings, the link to the
// NF-e component, the print operations each renderer overrides and the
// texts a DANFE makes of the fields of a document.
//
// The link to the NF-e component is kept in step from both sides: linking a
// renderer to a component sets the component's DANFE to it and clears the
// old links, and either side drops the link when the other is destroyed.
//
// Money read from a document is exact (Currency); the value operations give
// doubles for formatting, as the renderers print them.
#pragma once

#include <iosfwd>
#include <set>
#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_tax.h"
#include "platform/core/component.h"
#include "platform/core/currency.h"

namespace zv {

class TNFe;
class TZvNFe;

// Decimal places of quantities, unit values and tax rates: counts, or masks
// (see platform/core/number_mask.h) when Formato is tdetMascara.
class TCasasDecimais {
public:
    const std::string Name = "CasasDecimais";

    TDetFormato Formato = tdetInteger;
    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";
    std::string MaskAliquota = ",0.00";

    int qCom() const { return FqCom; }
    void SetqCom(int AValue);  // kept within 0..4
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int AValue);  // kept within 0..10
    int Aliquota() const { return FAliquota; }
    void SetAliquota(int AValue);  // kept within 0..4

private:
    int FqCom = 2;
    int FvUnCom = 2;
    int FAliquota = 2;
};

// Size and place of the logo when it is drawn over the whole issuer block
// (ExpandeLogoMarca); read by the report forms.
class TExpandeLogoMarcaConfig {
public:
    const std::string Name = "ExpandeLogoMarcaConfig";

    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TZvDFeReport : public TZvComponent {
public:
    explicit TZvDFeReport(TZvComponent* AOwner = nullptr);
    ~TZvDFeReport() override;

    // Printer name; empty means the station's report printer (the system's
    // default unless one was chosen).
    std::string Impressora;
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    // PDF folder expanded with the NF-e component's sub-folders (see PathPDF).
    bool UsaSeparadorPathPDF = false;
    // Logo: a picture file name, or the picture's data itself.
    std::string Logo;
    // Credit printed in the footers.
    std::string Sistema = "Zovar PDV - www.zovar.com.br";
    std::string Usuario;
    std::string Site;
    std::string Email;
    double MargemInferior = 8.0;
    double MargemSuperior = 8.0;
    double MargemEsquerda = 6.0;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;

    // Full name of the last PDF written; set by the renderer.
    std::string ArquivoPDF;

    TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() { return FExpandeLogoMarcaConfig; }
    TCasasDecimais& CasasDecimais() { return FCasasDecimais; }
    const TCasasDecimais& CasasDecimais() const { return FCasasDecimais; }

    // Copies to print; a negative value is ignored (0 is kept).
    int NumCopias() const { return FNumCopias; }
    void SetNumCopias(int AValue);

    // The PDF file name. Setting it: trimmed; a folder part goes to PathPDF;
    // a name without extension gets ".pdf"; an empty name changes nothing.
    const std::string& NomeDocumento() const { return FNomeDocumento; }
    void SetNomeDocumento(const std::string& AValue);

    // The PDF folder, ending with a separator: the folder set, or the
    // station folder's "pdf" folder when none was; with UsaSeparadorPathPDF
    // expanded by AjustarPathPDF. Setting it: trimmed; a value with a file
    // extension is split into the folder and NomeDocumento; an empty value
    // changes nothing.
    std::string PathPDF();
    void SetPathPDF(const std::string& AValue);

    // Hook that expands the PDF folder; the path unchanged here.
    virtual std::string AjustarPathPDF(const std::string& APath);
    // A whole quantity without forced decimals prints as a plain number
    // ("3"); otherwise with the quantity mask (from CasasDecimais).
    virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true);
    virtual std::string FormatarValorUnitario(double dValor);
    virtual std::string FormatarAliquota(double dValor);

protected:
    bool FormularioContinuo = false;

private:
    TExpandeLogoMarcaConfig FExpandeLogoMarcaConfig;
    TCasasDecimais FCasasDecimais;
    int FNumCopias = 1;
    std::string FNomeDocumento;
    std::string FPathPDF;
};

enum TpcnTributos { trbNenhum, trbNormal, trbSeparadamente };
enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente };
// What the net value of an item includes.
enum TValorLiquido { TVLFrete, TVLDesconto, TVLOutros, TVLSeguros };
using TValoresLiquido = std::set<TValorLiquido>;

class TZvDFeDANFeReport : public TZvDFeReport {
public:
    explicit TZvDFeDANFeReport(TZvComponent* AOwner = nullptr);
    ~TZvDFeDANFeReport() override;

    // The renderer's class name, as error messages give it.
    virtual std::string ClassName() const { return "TZvDFeDANFeReport"; }

    TZvNFe* ZvNFe() const { return FZvNFe; }
    // AValue must be an NF-e component (or none), else EZvNFeException
    // "ZvDANFE.NFE deve ser do tipo TZvNFe"; the link is then unchanged.
    void SetZvNFe(TZvComponent* AValue);

    TpcnTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TpcnTipoImpressao AValue);

    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = false;
    TpcnTributos ImprimeTributos = trbNormal;
    bool ExibeICMSDesoneradoComoDesconto = false;
    bool ExibeTotalTributosItem = false;
    TinfAdcProd ExibeInforAdicProduto = infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    bool ImprimeXPedNItemPed = false;
    // Printed by the A4 layouts in place of the document's protocol.
    std::string Protocolo;
    bool Cancelada = false;
    Currency vTribFed, vTribEst, vTribMun;

    // Print operations. Without a document the renderer takes its notes from
    // the linked component; the event and voiding data always come from it.
    // Here every one but ImprimirDANFECancelado raises EZvNFeException with
    // the operation's name, " não implementado em: " and ClassName():
    // a renderer overrides what it can print.
    virtual void ImprimirDANFE(TNFe* NFe = nullptr);
    // Cancelada is on while ImprimirDANFE runs.
    virtual void ImprimirDANFECancelado(TNFe* NFe = nullptr);
    virtual void ImprimirDANFEResumido(TNFe* NFe = nullptr);
    // Writes the PDF file and leaves its full name in ArquivoPDF.
    virtual void ImprimirDANFEPDF(TNFe* NFe = nullptr);
    virtual void ImprimirDANFEPDF(std::ostream& AStream, TNFe* NFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe* NFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::ostream& AStream, TNFe* NFe = nullptr);
    virtual void ImprimirEVENTO(TNFe* NFe = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe* NFe = nullptr);
    virtual void ImprimirEVENTOPDF(std::ostream& AStream, TNFe* NFe = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe* NFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe* NFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::ostream& AStream, TNFe* NFe = nullptr);

    // The PDF folder expanded with the NF-e component's folder levels for the
    // first note of the linked component (its issuer, model and date).
    std::string AjustarPathPDF(const std::string& APath) override;

    // ---- Texts of document fields --------------------------------------------------
    // "\r\n" with QuebraLinhaEmDetalhamentos, else " - ".
    virtual std::string SeparadorDetalhamentos();
    // The EAN with ImprimeCodigoEan when there is one (not "SEM GTIN"), else
    // the product code; trimmed.
    virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd);
    virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant);
    virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib);
    virtual std::string ManterQuantidades(double dQCom, double dQTrib);
    virtual std::string ManterValoresUnitarios(double dVUnCom, double dVUnTrib);
    virtual std::string ManterInfAdFisco(const TNFe& ANFe);
    // " CNPJ: 11.222.333/0001-81" / " CPF: 123.456.789-09"; empty without a number.
    virtual std::string TrataDocumento(const std::string& sCNPJCPF);
    virtual std::string ManterinfAdProd(const TNFe& ANFe, int inItem);
    virtual std::string ManterXPedNItemPed(const TNFe& ANFe, int inItem);
    virtual std::string ManterInfCompl(const TNFe& ANFe);
    virtual std::string ManterInfContr(const TNFe& ANFe);
    virtual std::string ManterObsFisco(const TNFe& ANFe);
    virtual std::string ManterProcreferenciado(const TNFe& ANFe);
    virtual std::string ManterVprod(double dvProd, double dvDesc);
    virtual std::string ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST);
    virtual std::string ManterdvTotTrib(double dvTotTrib);

    // The item's description with its additional text and order number;
    // empty for an index outside the items.
    std::string ManterXProd(const TNFe& ANFe, int inItem);
    // Item indexes are 0-based positions in the items; outside them: 0.
    double CalcularValorLiquidoItem(const TNFe& ANFe, int inItem, const TValoresLiquido& AValores);
    double CalcularValorLiquidoItem(const TNFe& ANFe, int inItem);
    double CalcularValorDescontoItem(const TNFe& ANFe, int inItem);
    double CalcularValorDescontoTotal(const TNFe& ANFe);

protected:
    void Notification(TZvComponent* AComponent, TOperation Operation) override;
    // The "not implemented" error of an operation.
    [[noreturn]] void NaoImplementado(const std::string& AOperacao) const;

private:
    TZvNFe* FZvNFe = nullptr;
    TpcnTipoImpressao FTipoDANFE = tiRetrato;
};

}  // namespace zv

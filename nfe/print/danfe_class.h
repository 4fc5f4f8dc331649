// The A4 branch of the DANFE renderers: settings of the A4 layouts and the
// texts the DANFE prints under an item's description (vehicle, medicine,
// arm, fuel and traceability data, approximate taxes), the additional
// information (protocol in contingency, SUFRAMA, payments, referenced
// documents, contingency notice) and the discount and tax-percentage figures.
#pragma once

#include <set>
#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/transport/danfe_report.h"

namespace zv {

enum TDetVeiculo {
    dv_tpOp,
    dv_chassi,
    dv_cCor,
    dv_xCor,
    dv_pot,
    dv_cilin,
    dv_pesoL,
    dv_pesoB,
    dv_nSerie,
    dv_tpComb,
    dv_nMotor,
    dv_CMT,
    dv_dist,
    dv_anoMod,
    dv_anoFab,
    dv_tpPint,
    dv_tpVeic,
    dv_espVeic,
    dv_VIN,
    dv_condVeic,
    dv_cMod,
    dv_cCorDENATRAN,
    dv_lota,
    dv_tpRest
};
enum TDetMedicamento { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
enum TDetCombustivel {
    dc_cProdANP,
    dc_CODIF,
    dc_qTemp,
    dc_UFCons,
    dc_CIDE,
    dc_qBCProd,
    dc_vAliqProd,
    dc_vCIDE
};
enum TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };
using TDetVeiculos = std::set<TDetVeiculo>;
using TDetMedicamentos = std::set<TDetMedicamento>;
using TDetArmamentos = std::set<TDetArmamento>;
using TDetCombustiveis = std::set<TDetCombustivel>;
using TDetRastros = std::set<TDetRastro>;

class TZvNFeDANFEClass : public TZvDFeDANFeReport {
public:
    explicit TZvNFeDANFEClass(TZvComponent* AOwner = nullptr);

    std::string ClassName() const override { return "TZvNFeDANFEClass"; }

    TImprimirUnidQtdeValor ImprimeValor = iuComercial;
    bool ImprimeDescPorPercentual = false;
    bool ImprimeDetalhamentoEspecifico = true;
    TpcnImprimeDescAcrescItem ImprimeDescAcrescItem = idaiSempre;
    TPosRecibo PosCanhoto = prCabecalho;
    TPosReciboLayout PosCanhotoLayout = prlPadrao;
    bool ExibeResumoCanhoto = true;
    std::string TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    bool ExibeDadosDocReferenciados = true;
    bool ExibeDadosInscricaoSuframa = true;
    TDetVeiculos DetVeiculos{dv_chassi, dv_xCor, dv_nSerie, dv_tpComb, dv_nMotor, dv_anoMod, dv_anoFab};
    TDetMedicamentos DetMedicamentos{dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC};
    TDetArmamentos DetArmamentos{da_tpArma, da_nSerie, da_nCano, da_descr};
    TDetCombustiveis DetCombustiveis{dc_cProdANP, dc_CODIF,   dc_qTemp,     dc_UFCons,
                                     dc_CIDE,     dc_qBCProd, dc_vAliqProd, dc_vCIDE};
    TDetRastros DetRastros{dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg};
    bool ExpandirDadosAdicionaisAuto = false;
    TpcnInformacoesDePagamento ExibeCampoDePagamento = eipNunca;
    using TZvDFeReport::FormularioContinuo;
    bool Etiqueta = false;
    bool FormatarNumeroDocumento = true;

    // Base of the tax percentage; any base but ptPersonalizado clears the
    // fixed percentage.
    TpcnPercentualTributos TributosPercentual() const { return FTributosPercentual; }
    void SetTributosPercentual(TpcnPercentualTributos AValue);
    // Kept only while the base is ptPersonalizado (0 otherwise).
    double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
    void SetTributosPercentualPersonalizado(double AValue);

    // The base text, the approximate taxes and, with
    // ImprimeDetalhamentoEspecifico, the vehicle, medicine, traceability,
    // arm and fuel texts.
    std::string ManterinfAdProd(const TNFe& ANFe, int inItem) override;
    virtual std::string ManterVeiculos(const TNFe& ANFe, int inItem);
    virtual std::string ManterMedicamentos(const TNFe& ANFe, int inItem);
    virtual std::string ManterArma(const TNFe& ANFe, int inItem);
    virtual std::string ManterCombustivel(const TNFe& ANFe, int inItem);
    virtual std::string ManterRastro(const TNFe& ANFe, int inItem);
    // The discount, or as a percentage of the item's value with
    // ImprimeDescPorPercentual.
    virtual double ManterVDesc(double dvDesc, double dVUnCom, double dQCom);
    virtual std::string ManterDocreferenciados(const TNFe& ANFe);
    virtual std::string ManterContingencia(const TNFe& ANFe);
    virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF);
    virtual std::string ManterValAprox(const TNFe& ANFe, int inItem);

    bool ManterColunaDesconto(double AValue) const;
    std::string ManterProtocolo(const TNFe& ANFe);
    std::string ManterSuframa(const TNFe& ANFe);
    std::string ManterPagamentos(const TNFe& ANFe);
    // Every additional-information text, with each ";" as a line break.
    std::string ManterInformacoesDadosAdicionais(const TNFe& ANFe);

private:
    TpcnPercentualTributos FTributosPercentual = ptValorProdutos;
    double FTributosPercentualPersonalizado = 0;
};

}  // namespace zv

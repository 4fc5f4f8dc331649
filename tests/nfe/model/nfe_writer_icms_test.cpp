// The ICMS group of an item: variant by regime and CST/CSOSN, elements by
// value, layout version and the forcing options.
#include <gtest/gtest.h>

#include "nfe_writer_util.h"

using namespace zv;

namespace {

// Checks the exact XML of an item's ICMS group. Each table row names a regime, a layout version
// and a callback that fills the tax; comICMS writes a document with it and GrupoICMS compares the
// extracted group with the row's text as a whole. The tests after the table cover what one string
// per row cannot express: writer options, environment, final consumer and alerts. They all start
// from a default TICMS, so a field that a callback leaves out shows how the writer treats its
// default value.
struct CasoICMS {
    const char* nome;
    double versao;
    TpcnCRT crt;
    std::function<void(TICMS&)> preencher;
    std::string esperado;  // the whole ICMS group
};

// One NF-e item of the sample with its ICMS replaced, written in `versao`.
Escrita comICMS(double versao, TpcnCRT crt, const std::function<void(TICMS&)>& preencher,
                const std::function<void(TNFe&)>& mais = {},
                const std::function<void(TNFeW&)>& ajustar = {}) {
    // The first callback edits the document and the second, ajustar, adjusts the writer (options,
    // environment). Keep the two apart: an option set on the writer leaves no trace in the
    // document.
    return escreverAmostra(
        "nfe-310",
        [&](TNFe& d) {
            d.infNFe.Versao = versao;
            d.Emit.CRT = crt;
            // From 4.00 on, a payment group without a detPag raises an alert of its own. This
            // payment, equal to the note's total, keeps that alert out, and
            // GruposForaDoLeiauteGeramAlerta depends on it when it expects exactly one alert.
            d.pag.New().vPag = d.Total.ICMSTot.vNF;
            TICMS& icms = d.Det[0].Imposto.ICMS;
            // Drops the ICMS values that came with the sample, so that zeros and missing elements
            // in the expected text come from defaults. The totals are not recalculated and need
            // not agree with the item.
            icms = TICMS{};
            preencher(icms);
            // Runs last, so it can override anything set above, the version included. The check is
            // needed because calling an empty std::function throws.
            if (mais) mais(d);
        },
        ajustar);
}

void cst(TICMS& i, TpcnCSTIcms c) { i.CST = c; }

// The list is built on the first call, so its construction does not depend on the order in which
// other statics are initialised.
const std::vector<CasoICMS>& casosICMS() {
    static const std::vector<CasoICMS> lista = {
        {"SimplesComCST61VaiAoMonofasico", 4.00, crtSimplesNacional,
         [](TICMS& i) {
             // The regime alone does not decide the variant: under crtSimplesNacional the rows
             // further down get an ICMSSN group from their CSOSN, while cst61 is written as a CST
             // group. The rate takes four decimals (1.2 becomes 1.2000) and the value two.
             i.CST = cst61;
             i.adRemICMSRet = C("1.2");
             i.vICMSMonoRet = C("12");
         },
         "<ICMS><ICMS61><orig>0</orig><CST>61</CST><adRemICMSRet>1.2000</adRemICMSRet><vICMSMonoRet>12.00</"
         "vICMSMonoRet></ICMS61></ICMS>"},
        {"ExcessoDeReceitaUsaCST", 4.00, crtSimplesExcessoReceita, [](TICMS& i) { cst(i, cst41); },
         "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"},
        {"Repasse60Em400", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             // cstRep60 and cst60 both print 60 in the CST element; the enumerator picks the
             // group, here ICMSST. The two Dest values are written as 0.00 although they were
             // never set, while the unset pST does not appear.
             i.CST = cstRep60;
             i.vBCSTRet = C("10");
             i.vICMSSTRet = C("1");
         },
         "<ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet><vICMSSTRet>1.00</vICMSSTRet>"
         "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>"},
        {"Repasse60Em310", 3.10, crtRegimeNormal,
         [](TICMS& i) {
             // The same enumerator under 3.10 goes to ICMS60 instead of ICMSST and keeps the Dest
             // pair.
             i.CST = cstRep60;
             i.vBCSTRet = C("10");
             // Set on purpose to a value other than zero: the expected text has no pST, so its
             // absence here is not a matter of an empty field.
             i.pST = C("18");
             i.vICMSSTRet = C("1");
         },
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet><vICMSSTRet>1.00</vICMSSTRet>"
         "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMS60></ICMS>"},
        {"ICMS60ZeradoSemRegra938", 4.00, crtRegimeNormal, [](TICMS& i) { cst(i, cst60); },
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
        {"AliquotaQuatroCasasDesde310", 3.10, crtRegimeNormal,
         [](TICMS& i) {
             // Forms a pair with the next row: with the same input, 18 is written as 18.0000 under
             // 3.10 and as 18.00 under 3.00. Amounts such as vBC keep two decimals in both.
             i.CST = cst00;
             i.modBC = dbiValorOperacao;
             i.pICMS = C("18");
         },
         "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>18.0000</pICMS>"
         "<vICMS>0.00</vICMS></ICMS00></ICMS>"},
        {"AliquotaDuasCasasEm300", 3.00, crtRegimeNormal,
         [](TICMS& i) {
             // Only the version differs from the row above, so a difference between the two
             // outputs can only come from the layout's decimals.
             i.CST = cst00;
             i.modBC = dbiValorOperacao;
             i.pICMS = C("18");
         },
         "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>18.00</pICMS>"
         "<vICMS>0.00</vICMS></ICMS00></ICMS>"},
        {"ICMS00ComFCPSemBase", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             i.CST = cst00;
             i.modBC = dbiValorOperacao;
             // One FCP field other than zero is enough to bring the pair: pFCP comes out as 2.0000
             // and the unset vFCP as 0.00. ICMS00 has no FCP base element between them.
             i.pFCP = C("2");
         },
         "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
         "<vICMS>0.00</vICMS><pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS00></ICMS>"},
        {"ICMS10IgnoraPartilhaEDesoneraST", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             // cst10 and cstPart10 print the same code 10, so this row and the next show that the
             // enumerator, not the fields filled, chooses between ICMS10 and ICMSPart.
             i.CST = cst10;
             i.modBC = dbiValorOperacao;
             i.modBCST = dbisMargemValorAgregado;
             i.pMVAST = C("35.5");
             // UFST and pBCOp are written in the sharing group only. Filling them here must
             // neither change the group nor add elements to ICMS10.
             i.UFST = "RJ";
             i.pBCOp = C("50");
             // The ST relief amount and its reason come last in the group, after vICMSST;
             // mdiOutros is written as 9.
             i.vICMSSTDeson = C("3");
             i.motDesICMSST = mdiOutros;
         },
         "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
         "<vICMS>0.00</vICMS><modBCST>4</modBCST><pMVAST>35.5000</pMVAST><vBCST>0.00</vBCST>"
         "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><vICMSSTDeson>3.00</vICMSSTDeson>"
         "<motDesICMSST>9</motDesICMSST></ICMS10></ICMS>"},
        {"PartilhaComUF", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             // Sharing variant: CST still reads 10, but the group is ICMSPart and ends with pBCOp
             // and UFST.
             i.CST = cstPart10;
             i.modBC = dbiValorOperacao;
             // In this group pRedBC follows vBC, whereas ICMS20 puts it before vBC. The element
             // order belongs to each group and cannot be shared between them.
             i.pRedBC = C("10");
             i.modBCST = dbisMargemValorAgregado;
             i.UFST = "RJ";
             i.pBCOp = C("50");
         },
         "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>0.00</vBC><pRedBC>10.00</pRedBC>"
         "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pBCOp>50.0000</pBCOp><UFST>RJ</UFST></ICMSPart>"
         "</ICMS>"},
        {"ICMS20DesoneradoEm310", 3.10, crtRegimeNormal,
         [](TICMS& i) {
             // The reduction is written even when zero, as pRedBC 0.0000 ahead of vBC. Under 3.10
             // the relief pair vICMSDeson and motDesICMS closes the group.
             i.CST = cst20;
             i.modBC = dbiValorOperacao;
             i.vICMSDeson = C("5");
             i.motDesICMS = mdiOutros;
         },
         "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
         "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
         "</ICMS20></ICMS>"},
        {"ICMS20SemDesoneracaoEm300", 3.00, crtRegimeNormal,
         [](TICMS& i) {
             i.CST = cst20;
             i.modBC = dbiValorOperacao;
             // Same relief values as in the row above, but under 3.00 ICMS20 leaves both elements
             // out, without the value moving to another field.
             i.vICMSDeson = C("5");
             i.motDesICMS = mdiOutros;
         },
         "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS20></ICMS>"},
        {"ICMS70DesoneradoEm300", 3.00, crtRegimeNormal,
         [](TICMS& i) {
             i.CST = cst70;
             i.modBC = dbiValorOperacao;
             i.modBCST = dbisMargemValorAgregado;
             // ICMS70 writes the relief pair under 3.00 already, where ICMS20 does not. The
             // version limit is therefore a rule of the single group, and one common condition for
             // both would break this row.
             i.vICMSDeson = C("5");
             i.motDesICMS = mdiOutros;
         },
         "<ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
         "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</"
         "pICMSST>"
         "<vICMSST>0.00</vICMSST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS70></ICMS>"},
        {"ICMS40DesoneradoEm400", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             i.CST = cst40;
             i.vICMSDeson = C("5");
             i.motDesICMS = mdiOutros;
             // The deduction indicator follows the reason, and tieSim is written as 1.
             i.indDeduzDeson = tieSim;
         },
         "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
         "<indDeduzDeson>1</indDeduzDeson></ICMS40></ICMS>"},
        {"ICMS40Antes310", 3.00, crtRegimeNormal,
         [](TICMS& i) {
             i.CST = cst40;
             // Under 3.00 the amount that goes with motDesICMS in ICMS40 is taken from vICMS and
             // written under that name; under 4.00 the row above uses vICMSDeson for it.
             i.vICMS = C("5");
             i.motDesICMS = mdiOutros;
         },
         "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>5.00</vICMS><motDesICMS>9</motDesICMS></ICMS40></"
         "ICMS>"},
        {"ICMS51SemModalidade", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             i.CST = cst51;
             // dbiNenhum suppresses the modBC element altogether. The remaining elements stay,
             // zeros included, so pDif 100.0000 stands among amounts of 0.00.
             i.modBC = dbiNenhum;
             i.pDif = C("100");
         },
         "<ICMS><ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>0.00</vBC><pICMS>0.0000</"
         "pICMS>"
         "<vICMSOp>0.00</vICMSOp><pDif>100.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS></ICMS51>"
         "</ICMS>"},
        {"ICMS90SoComST", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             // ICMS90 is built from optional blocks. The ST amounts bring the ST block, with the
             // unset pICMSST as 0.0000, while the block of the own operation is missing because
             // its values are zero. With both at zero, as in the next row, only orig and CST
             // remain.
             i.CST = cst90;
             i.modBCST = dbisMargemValorAgregado;
             // This group writes pMVAST with two decimals, 35.50, while ICMS10 writes the same
             // 35.5 as 35.5000 under the same layout.
             i.pMVAST = C("35.5");
             i.vBCST = C("100");
             i.vICMSST = C("18");
         },
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBCST>4</modBCST><pMVAST>35.50</pMVAST>"
         "<vBCST>100.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>18.00</vICMSST></ICMS90></ICMS>"},
        {"ICMS90Zerado", 4.00, crtRegimeNormal, [](TICMS& i) { cst(i, cst90); },
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>"},
        {"ICMS53TudoOpcional", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             // Nothing but orig and CST is obligatory here: the single value set is written and no
             // zero is added around it.
             i.CST = cst53;
             i.pDif = C("40");
         },
         "<ICMS><ICMS53><orig>0</orig><CST>53</CST><pDif>40.0000</pDif></ICMS53></ICMS>"},
        {"ICMS15ComReducao", 4.00, crtRegimeNormal,
         [](TICMS& i) {
             // The opposite of ICMS53: the four ad rem elements are written even at zero.
             i.CST = cst15;
             // The reduction and its reason come as a pair at the end, with the percentage in two
             // decimals, 10.00, next to ad rem rates in four.
             i.pRedAdRem = C("10");
             i.motRedAdRem = motOutros;
         },
         "<ICMS><ICMS15><orig>0</orig><CST>15</CST><adRemICMS>0.0000</adRemICMS><vICMSMono>0.00</vICMSMono>"
         "<adRemICMSReten>0.0000</adRemICMSReten><vICMSMonoReten>0.00</vICMSMonoReten>"
         "<pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS15></ICMS>"},
        {"CSOSN101", 4.00, crtSimplesNacional,
         [](TICMS& i) {
             // From here on the rows set CSOSN and leave CST at its default, since this regime
             // takes the variant from CSOSN.
             i.CSOSN = csosn101;
             i.pCredSN = C("2.56");
             i.vCredICMSSN = C("0.64");
         },
         "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5600</pCredSN>"
         "<vCredICMSSN>0.64</vCredICMSSN></ICMSSN101></ICMS>"},
        {"CSOSN300", 4.00, crtSimplesNacional, [](TICMS& i) { i.CSOSN = csosn300; },
         "<ICMS><ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102></ICMS>"},
        {"CSOSN202", 4.00, crtSimplesNacional,
         [](TICMS& i) {
             // Several codes share one group: 203 is written inside ICMSSN202, just as 300 above
             // goes into ICMSSN102, but the CSOSN element keeps the code given.
             i.CSOSN = csosn203;
             i.modBCST = dbisMargemValorAgregado;
             // A base of 10 alone brings all three ST FCP elements, with pFCPST as 0.0000 and
             // vFCPST as 0.00.
             i.vBCFCPST = C("10");
         },
         "<ICMS><ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>4</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><vBCFCPST>10.00</vBCFCPST><pFCPST>0.0000</pFCPST>"
         "<vFCPST>0.00</vFCPST></ICMSSN202></ICMS>"},
        {"CSOSN500ComRetido", 4.00, crtSimplesNacional,
         [](TICMS& i) {
             i.CSOSN = csosn500;
             // The retained values bring their block, and pST is written as 0.0000 between them
             // although it was not set.
             i.vBCSTRet = C("10");
             i.vICMSSTRet = C("1.8");
         },
         "<ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>10.00</vBCSTRet><pST>0.0000</pST>"
         "<vICMSSTRet>1.80</vICMSSTRet></ICMSSN500></ICMS>"},
        {"CSOSN900ComCredito", 4.00, crtSimplesNacional,
         [](TICMS& i) {
             i.CSOSN = csosn900;
             i.modBC = dbiValorOperacao;
             // Two blocks show up independently: vBC 100 brings the own operation with zero rate
             // and amount, and pCredSN 1.25 brings the credit pair with vCredICMSSN 0.00. The ST
             // block, all zero, is left out.
             i.vBC = C("100");
             i.pCredSN = C("1.25");
         },
         "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC>"
         "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><pCredSN>1.2500</pCredSN><vCredICMSSN>0.00</vCredICMSSN>"
         "</ICMSSN900></ICMS>"},
    };
    return lista;
}

class GrupoICMS : public ::testing::TestWithParam<CasoICMS> {};

TEST_P(GrupoICMS, Variante) {
    const CasoICMS& c = GetParam();
    // No writer callback is passed, so the rows run with the default options; rows that expect
    // omitted zeros depend on those defaults.
    const Escrita e = comICMS(c.versao, c.crt, c.preencher);
    EXPECT_EQ(trecho(e.xml, "ICMS"), c.esperado);
}

// The row's nome becomes part of the test name. GoogleTest requires these to be unique and to hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, GrupoICMS, ::testing::ValuesIn(casosICMS()),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(NFeWICMS, Regra938ForcaRetidoConformeAmbiente) {
    const auto icms60 = [](TICMS& i) { i.CST = cst60; };
    // Every element of the retained block at zero. Without the option the same input yields only
    // orig and CST, as the row ICMS60ZeradoSemRegra938 shows.
    const std::string forcado =
        "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
        "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60>";
    // Combines one option value with one environment and returns just the ICMS60 element, so the
    // comparisons below differ in nothing else.
    const auto com = [&](TForcarGeracaoTag f, TpcnTipoAmbiente amb) {
        return trecho(comICMS(4.00, crtRegimeNormal, icms60, {},
                              [&](TNFeW& w) {
                                  w.Opcoes.ForcarGerarTagRejeicao938 = f;
                                  // The environment is set on the writer after the document has
                                  // been prepared, so no second sample is needed for production.
                                  w.tpAmb = amb;
                              })
                          .xml,
                      "ICMS60");
    };
    EXPECT_EQ(com(fgtSempre, taProducao), forcado);
    EXPECT_EQ(com(fgtSomenteHomologacao, taHomologacao), forcado);
    // The negative cases only require the output to differ from the forced block; the exact short
    // form is fixed by the table above.
    EXPECT_NE(com(fgtSomenteHomologacao, taProducao), forcado);
    EXPECT_EQ(com(fgtSomenteProducao, taProducao), forcado);
    EXPECT_NE(com(fgtNunca, taProducao), forcado);
}

TEST(NFeWICMS, Regra906SoParaConsumidorFinal) {
    const auto icms60 = [](TICMS& i) { i.CST = cst60; };
    // The option is fgtSempre in both assertions, so that the final consumer flag is the only
    // thing that varies.
    const auto forcar = [](TNFeW& w) { w.Opcoes.ForcarGerarTagRejeicao906 = fgtSempre; };
    const std::string efetivo =
        "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</"
        "vICMSEfet>";
    const auto consumidor = [](TNFe& d) { d.Ide.indFinal = cfConsumidorFinal; };
    EXPECT_TRUE(contem(comICMS(4.00, crtRegimeNormal, icms60, consumidor, forcar).xml, efetivo));
    // Looks for the bare element name instead of the whole block, so that even a partly written
    // block fails.
    EXPECT_FALSE(contem(comICMS(4.00, crtRegimeNormal, icms60, {}, forcar).xml, "pRedBCEfet"));
}

TEST(NFeWICMS, AliquotaAdRemAcimaDoTamanho) {
    const Escrita e = comICMS(4.00, crtRegimeNormal, [](TICMS& i) {
        i.CST = cst02;
        // The value is too large for the field but is written in full all the same. The alert
        // quotes it as given, 12.5, not in its written form 12.5000.
        i.adRemICMS = C("12.5");
    });
    EXPECT_TRUE(contem(e.xml, "<adRemICMS>12.5000</adRemICMS>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"adRemICMS", "Tamanho maior que o máximo permitido [12.5]"}));
}

TEST(NFeWICMS, BeneficioCurtoNoICMS51) {
    const Escrita e = comICMS(4.00, crtRegimeNormal, [](TICMS& i) {
        i.CST = cst51;
        // Seven characters fall short of the minimum for this code. The path in the alert carries
        // the group's own identifier, N14a.
        i.cBenefRBC = "SP12345";
    });
    EXPECT_TRUE(temAlerta(e.alertas, {"N14a/cBenefRBC", "Tamanho menor que o mínimo permitido [SP12345]"}));
}

// Faults flagged: situations that no group of the published layout holds
// are written as given, with an alert on the CST.
TEST(NFeWICMS, GruposForaDoLeiauteGeramAlerta) {
    struct Caso {
        TpcnCSTIcms cst;
        const char* grupo;
    };
    // For cst80 and cst81 the group takes its name from the code. For cst45 and cstICMSOutraUF
    // there is no suffix, which leaves an ICMS element nested in another; the latter prints 90 as
    // its CST.
    for (const Caso c : {Caso{cst80, "<ICMS><ICMS80><orig>0</orig><CST>80</CST></ICMS80></ICMS>"},
                         Caso{cst81, "<ICMS><ICMS81><orig>0</orig><CST>81</CST></ICMS81></ICMS>"},
                         Caso{cst45, "<ICMS><ICMS><orig>0</orig><CST>45</CST></ICMS></ICMS>"},
                         Caso{cstICMSOutraUF, "<ICMS><ICMS><orig>0</orig><CST>90</CST></ICMS></ICMS>"}}) {
        const Escrita e = comICMS(4.00, crtRegimeNormal, [&](TICMS& i) { i.CST = c.cst; });
        EXPECT_TRUE(contem(e.xml, c.grupo)) << c.grupo;
        // ASSERT, not EXPECT: the message of the next check reads alertas[0], which must exist.
        // The exact count also proves that nothing else in the document raised an alert.
        ASSERT_EQ(e.alertas.size(), 1u) << c.grupo;
        EXPECT_TRUE(temAlerta(e.alertas, {"ID:N12/CST", "Conteúdo inválido"})) << e.alertas[0];
        EXPECT_FALSE(e.resultado);
    }
    // The empty CST: the group's alert and the empty code's own.
    const Escrita vazio = comICMS(4.00, crtRegimeNormal, [](TICMS& i) { i.CST = cstVazio; });
    EXPECT_TRUE(contem(vazio.xml, "<ICMS><ICMS><orig>0</orig><CST/></ICMS></ICMS>"));
    // An empty CST passes through two checks, the one for a missing value and the one for an
    // unknown group, and both alerts must be present.
    EXPECT_TRUE(temAlerta(vazio.alertas, {"ID:N12/CST", "Nenhum valor informado"}));
    EXPECT_TRUE(temAlerta(vazio.alertas, {"ID:N12/CST", "Conteúdo inválido"}));
}

TEST(NFeWICMS, CSOSNVazioGrupoSemSufixo) {
    const Escrita e = comICMS(4.00, crtSimplesNacional, [](TICMS& i) { i.CSOSN = csosnVazio; });
    // Without a code the group name has no suffix either, and CSOSN is written as an empty element
    // instead of being dropped.
    EXPECT_TRUE(contem(e.xml, "<ICMS><ICMSSN><orig>0</orig><CSOSN/></ICMSSN></ICMS>"));
    EXPECT_TRUE(temAlerta(e.alertas, {"ID:N12a/CSOSN", "Nenhum valor informado"}));
}

}  // namespace

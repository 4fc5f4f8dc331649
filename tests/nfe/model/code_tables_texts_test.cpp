// State table, distribution schema names, and the printed descriptions of the
// general, payment and NF-e tables.
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/nfe_code_tables.h"

namespace {

// ---- State table --------------------------------------------------------------

TEST(StateTable, CodesAndLettersMapBothWays) {
    // The sweep starts below the first possible code and ends above the last, so codes without a
    // state are tried as well. Each pair found must also read back from its letters to the same
    // number.
    int states = 0;
    for (int code = -1; code <= 100; ++code) {
        const std::string uf = CodigoUFToSiglaUF(code);
        // Empty letters mean that the number belongs to no state, as with 99, so gaps in the
        // numbering are passed over and not counted.
        if (uf.empty()) continue;
        ++states;
        EXPECT_EQ(SiglaUFToCodigoUF(uf), code) << uf;
    }
    // Without this count the test would pass on an empty table, because the loop skips every code
    // that has no letters. The 27 are the 26 states and the Federal District.
    EXPECT_EQ(states, 27);
}

TEST(StateTable, Lookups) {
    EXPECT_EQ(SiglaUFToCodigoUF("SP"), 35);
    EXPECT_EQ(SiglaUFToCodigoUF("AC"), 12);
    EXPECT_EQ(SiglaUFToCodigoUF("TO"), 17);
    EXPECT_EQ(SiglaUFToCodigoUF("sp"), -1);  // letters compare exactly
    EXPECT_EQ(SiglaUFToCodigoUF(" SP"), -1);
    // "EX" has no number in this table, although SiglaUFValida in the field checks accepts it as a
    // valid pair of letters.
    EXPECT_EQ(SiglaUFToCodigoUF("EX"), -1);
    EXPECT_EQ(SiglaUFToCodigoUF(""), -1);
    EXPECT_EQ(CodigoUFToSiglaUF(53), "DF");
    EXPECT_EQ(CodigoUFToSiglaUF(11), "RO");
    EXPECT_EQ(CodigoUFToSiglaUF(99), "");
    // 90 behaves the same way in the other direction: CodigoUFValido accepts it, yet no letters
    // belong to it here.
    EXPECT_EQ(CodigoUFToSiglaUF(90), "");
}

// ---- Schema of a distributed document -------------------------------------------

TEST(SchemaDFeName, FoundFromTheSchemaAttribute) {
    struct Case {
        const char* nome;
        TSchemaDFe schema;
    };
    // The lookup name is the text before "_" with "sch" put in front unless it is already there.
    // "resNFe_v1.01.xsd" is cut to "resNFe" and becomes "schresNFe", while "schprocNFe" has
    // nothing to cut and gains no second prefix.
    const Case cases[] = {
        {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
        {"resNFe_v1.01.xsd", schresNFe},
        {"resEvento_v1.01.xsd", schresEvento},
        {"procNFe_v4.00.xsd", schprocNFe},
        {"schprocNFe", schprocNFe},          // already prefixed, no "_"
        {"PROCCTEOS_v3.xsd", schprocCTeOS},  // name matched without regard to case
        {"procGTVe", schprocGTVe},
    };
    for (const Case& c : cases) EXPECT_EQ(NomeToSchemaDFe(c.nome), c.schema) << c.nome;
}

TEST(SchemaDFeName, UnknownNameRaisesWithTheBuiltName) {
    struct Case {
        const char* nome;
        const char* message;
    };
    // The message quotes the name as built, not the attribute as received. "_resNFe" has nothing
    // before its "_", so only the prefix is left and the text shows "sch", the same as for an
    // empty attribute.
    const Case cases[] = {
        {"xyz_v1.xsd", "\"schxyz\" não é um valor TSchemaDFe válido."},
        {"Sch_x", "\"schSch\" não é um valor TSchemaDFe válido."},  // the prefix test is case-sensitive
        {"", "\"sch\" não é um valor TSchemaDFe válido."},
        {"_resNFe", "\"sch\" não é um valor TSchemaDFe válido."},
    };
    for (const Case& c : cases) {
        try {
            NomeToSchemaDFe(c.nome);
            // ADD_FAILURE records the missing error and lets the loop go on, where FAIL would
            // leave the test and hide the results of the remaining cases.
            ADD_FAILURE() << "no error for " << c.nome;
        } catch (const EZvCodeTableError& e) {
            // Both sides are plain character pointers, so EXPECT_STREQ is needed to compare the
            // text; EXPECT_EQ would compare addresses.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- Descriptions (no reading direction) ----------------------------------------

TEST(Descriptions, ReferencedProcess) {
    // The texts stand in ordinal order, because the loop uses the enumeration value itself as the
    // index. A value inserted in the middle of the enumeration needs its text at the same position
    // here.
    const char* const expected[] = {"SEFAZ",       "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL",
                                    "SECEX / RFB", "CONFAZ",          "OUTROS"};
    for (int v = 0; v < kEnumCount<TpcnIndicadorProcesso>; ++v) {
        EXPECT_EQ(IndicadorProcessoToDescricao(static_cast<TpcnIndicadorProcesso>(v)), expected[v]);
    }
    // Six texts cover the values 0 to 5, so 6 is the first one outside, and it gives an empty text
    // rather than an error.
    EXPECT_EQ(IndicadorProcessoToDescricao(static_cast<TpcnIndicadorProcesso>(6)), "");
}

TEST(Descriptions, MeansOfPayment) {
    const char* const expected[] = {
        "Dinheiro",
        "Cheque",
        "Cartão de Crédito",
        "Cartão de Débito",
        "Crédito Loja",
        "Vale Alimentação",
        "Vale Refeição",
        "Vale Presente",
        "Vale Combustível",
        "Duplicata Mercantil",
        "Boleto Bancário",
        "Deposito Bancário",
        "Pagamento Instantâneo (PIX)",
        "Transferência Bancária",
        "Programa Fidelidade",
        "Sem Pagamento",
        "Regime Especial NFF",
        "Outro",
    };
    // ASSERT ends the test when the two lengths differ. That has to happen before the loop, which
    // runs up to the enumeration's count and would otherwise read past the end of the list.
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(kEnumCount<TpcnFormaPagamento>));
    for (int v = 0; v < kEnumCount<TpcnFormaPagamento>; ++v) {
        // The free description is left empty so that fpOutro shows its own text, "Outro"; any
        // other second argument would take its place.
        EXPECT_EQ(FormaPagamentoToDescricao(static_cast<TpcnFormaPagamento>(v), ""), expected[v]);
    }
}

TEST(Descriptions, FreeDescriptionReplacesOnlyOther) {
    // The trailing space is part of the expected result: the free description comes back as given,
    // without trimming.
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, "Vale da casa "), "Vale da casa ");
    EXPECT_EQ(FormaPagamentoToDescricao(fpOutro, ""), "Outro");
    EXPECT_EQ(FormaPagamentoToDescricao(fpCheque, "Vale da casa"), "Cheque");
    // The free description belongs to fpOutro alone. A value outside the enumeration does not
    // count as "other" and gives an empty text even when a description is supplied.
    EXPECT_EQ(FormaPagamentoToDescricao(static_cast<TpcnFormaPagamento>(40), "x"), "");
}

TEST(Descriptions, CardBrands) {
    const char* const expected[] = {
        "Visa",        "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",    "Hipercard",
        "Aura",        "Cabal",      "Alelo",           "BanesCard",  "CalCard",     "Credz",  "Discover",
        "GoodCard",    "GreenCard",  "Hiper",           "JcB",        "Mais",        "MaxVan", "Policard",
        "RedeCompras", "Sodexo",     "ValeCard",        "Verocheque", "VR",          "Ticket", "Outros",
    };
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(kEnumCount<TpcnBandeiraCartao>));
    for (int v = 0; v < kEnumCount<TpcnBandeiraCartao>; ++v) {
        EXPECT_EQ(BandeiraCartaoToDescricao(static_cast<TpcnBandeiraCartao>(v)), expected[v]);
    }
    // The 28 brands fill 0 to 27, so this covers the rest of the byte range, 28 to 255, and shows
    // that no value there runs off the table.
    for (int b = kEnumCount<TpcnBandeiraCartao>; b <= 255; ++b) {
        EXPECT_EQ(BandeiraCartaoToDescricao(static_cast<TpcnBandeiraCartao>(b)), "");
    }
}

// The digit in front of each text is the printed code and not the enumeration value. cvSemiAcabado
// prints "3-", yet the value 3 itself lies outside the enumeration and gives an empty text.
TEST(Descriptions, VehicleWeaponAndOperation) {
    EXPECT_EQ(CondicaoVeiculoToDescricao(cvAcabado), "1-ACABADO");
    EXPECT_EQ(CondicaoVeiculoToDescricao(cvInacabado), "2-INACABADO");
    EXPECT_EQ(CondicaoVeiculoToDescricao(cvSemiAcabado), "3-SEMI-ACABADO");
    EXPECT_EQ(CondicaoVeiculoToDescricao(static_cast<TpcnCondicaoVeiculo>(3)), "");
    EXPECT_EQ(TipoOperacaoToDescricao(toVendaConcessionaria), "1-VENDA CONCESSIONÁRIA");
    EXPECT_EQ(TipoOperacaoToDescricao(toFaturamentoDireto), "2-FAT. DIRETO CONS. FINAL");
    EXPECT_EQ(TipoOperacaoToDescricao(toVendaDireta), "3-VENDA DIRETA");
    EXPECT_EQ(TipoOperacaoToDescricao(toOutros), "0-OUTROS");
    EXPECT_EQ(TipoArmaToDescricao(taUsoPermitido), "0-USO PERMITIDO");
    EXPECT_EQ(TipoArmaToDescricao(taUsoRestrito), "1-USO RESTRITO");
    EXPECT_EQ(TipoArmaToDescricao(static_cast<TpcnTipoArma>(2)), "");
}

// An unknown code is echoed as received, directly in front of the "not defined" text: 5 gives
// "5NÃO DEFINIDO" without a separator. The VIN condition differs, since "r" gives only "NÃO
// DEFINIDA". Colour and fuel arrive as text but are matched by number, so "1" and "01" both give
// "01-AMARELO".
TEST(Descriptions, VehicleCodesWithTheirUndefinedForms) {
    struct Case {
        // Each result is held as a std::string, so the comparison below works on contents, and all
        // the conversions run while the array is being built.
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        {RestricaoVeiculoToDescricao(0), "0-NÃO HÁ"},
        {RestricaoVeiculoToDescricao(4), "4-PENHOR DE VEÍCULOS"},
        {RestricaoVeiculoToDescricao(9), "9-OUTRAS"},
        {RestricaoVeiculoToDescricao(5), "5NÃO DEFINIDO"},
        {RestricaoVeiculoToDescricao(-1), "-1NÃO DEFINIDO"},
        {CorDENATRANToDescricao("1"), "01-AMARELO"},
        {CorDENATRANToDescricao("01"), "01-AMARELO"},
        {CorDENATRANToDescricao("07"), "07-GRENÁ"},
        {CorDENATRANToDescricao("16"), "16-FANTASIA"},
        {CorDENATRANToDescricao("x"), "xNÃO DEFINIDA"},
        {CorDENATRANToDescricao("17"), "17NÃO DEFINIDA"},
        {CorDENATRANToDescricao(""), "NÃO DEFINIDA"},
        {VINToDescricao("R"), "R-REMARCADO"},
        {VINToDescricao("N"), "N-NORMAL"},
        {VINToDescricao("r"), "NÃO DEFINIDA"},  // exact comparison
        {VINToDescricao(""), "NÃO DEFINIDA"},
        {EspecieVeiculoToDescricao(1), "01-PASSAGEIRO"},
        {EspecieVeiculoToDescricao(5), "05-TRAÇÃO"},
        {EspecieVeiculoToDescricao(7), "07-COLEÇÃO"},
        {EspecieVeiculoToDescricao(8), "8NÃO DEFINIDA"},
        {TipoVeiculoToDescricao(6), "06-AUTOMÓVEL"},
        {TipoVeiculoToDescricao(16), "16-CARRO DE MÃO"},
        {TipoVeiculoToDescricao(22), "22-CHASSI/PLATAFORMA"},
        {TipoVeiculoToDescricao(26), "26-MOTOR-CASA"},
        {TipoVeiculoToDescricao(27), "27NÃO DEFINIDO"},
        {TipoVeiculoToDescricao(0), "0NÃO DEFINIDO"},
        {CombustivelVeiculoToDescricao("1"), "01-ÁLCOOL"},
        {CombustivelVeiculoToDescricao("10"), "10-DIESEL / GNC"},
        {CombustivelVeiculoToDescricao("18"), "18-GASOLINA/ELÉTRICO"},
        {CombustivelVeiculoToDescricao("19"), "19NÃO DEFINIDO"},
        {CombustivelVeiculoToDescricao("gas"), "gasNÃO DEFINIDO"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Descriptions, VehicleCodeListsAreComplete) {
    // The range runs past the longest list, so the totals catch a surplus entry as well as a lost
    // one. For vehicle types the codes 1 to 26 add one each and 27 to 30 add nothing, which gives
    // 26.
    int types = 0, fuels = 0, colours = 0, species = 0;
    for (int code = 1; code <= 30; ++code) {
        const std::string text = std::to_string(code);
        // The search text stops before the last letter because the ending varies: types and fuels
        // say "DEFINIDO", colours and species "DEFINIDA". A text without it counts as known, and
        // the comparison adds 1 or 0.
        types += TipoVeiculoToDescricao(code).find("NÃO DEFINID") == std::string::npos;
        fuels += CombustivelVeiculoToDescricao(text).find("NÃO DEFINID") == std::string::npos;
        colours += CorDENATRANToDescricao(text).find("NÃO DEFINID") == std::string::npos;
        species += EspecieVeiculoToDescricao(code).find("NÃO DEFINID") == std::string::npos;
    }
    EXPECT_EQ(types, 26);
    EXPECT_EQ(fuels, 18);
    EXPECT_EQ(colours, 16);
    EXPECT_EQ(species, 7);
}

TEST(Descriptions, FreightDependsOnTheLayoutVersion) {
    struct Case {
        TpcnModalidadeFrete frete;
        const char* ate310;
        const char* em400;
    };
    // Only the first two texts change with the version: 0 turns from "EMITENTE" into "REMETENTE",
    // and 1 from "DEST/REM" into "DESTINATARIO". The value 6 is outside the enumeration and is
    // empty in both columns.
    const Case cases[] = {
        {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
        {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
        {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
        {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
        {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
        {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"},
        {static_cast<TpcnModalidadeFrete>(6), "", ""},
    };
    for (const Case& c : cases) {
        // The three versions before 4.00 must agree, so one expected text serves them all.
        for (TpcnVersaoDF versao : {ve200, ve300, ve310}) {
            EXPECT_EQ(ModalidadeFreteToDescricao(c.frete, versao), c.ate310);
        }
        EXPECT_EQ(ModalidadeFreteToDescricao(c.frete, ve400), c.em400);
    }
}

// ---- Model, version and schemas of the NF-e -------------------------------------

TEST(ModelAndVersion, PrefixAndNumbers) {
    EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
    EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
    // An unknown model falls back to "NFe" instead of an empty prefix, unlike the description
    // functions, which return an empty text.
    EXPECT_EQ(ModeloDFToPrefixo(static_cast<TpcnModeloDF>(7)), "NFe");

    EXPECT_DOUBLE_EQ(VersaoDFToNumero(ve200), 2.00);
    EXPECT_DOUBLE_EQ(VersaoDFToNumero(ve300), 3.00);
    EXPECT_DOUBLE_EQ(VersaoDFToNumero(ve310), 3.10);
    EXPECT_DOUBLE_EQ(VersaoDFToNumero(ve400), 4.00);
    // 0 is the answer for a version outside the enumeration, and no named version shares it.
    EXPECT_DOUBLE_EQ(VersaoDFToNumero(static_cast<TpcnVersaoDF>(9)), 0);

    EXPECT_DOUBLE_EQ(VersaoQrCodeToNumero(veqr000), 0);
    EXPECT_DOUBLE_EQ(VersaoQrCodeToNumero(veqr100), 1);
    EXPECT_DOUBLE_EQ(VersaoQrCodeToNumero(veqr200), 2);
    // Here 0 is ambiguous, because veqr000 gives it too; a caller cannot tell an unknown QR code
    // version from that one by the number.
    EXPECT_DOUBLE_EQ(VersaoQrCodeToNumero(static_cast<TpcnVersaoQrCode>(3)), 0);
}

TEST(ModelAndVersion, NumberToVersionByRanges) {
    struct Case {
        double numero;
        TpcnVersaoDF versao;
    };
    // Each version reaches from its own number up to just below the next: 3.09 is still ve300,
    // 3.10 starts ve310 and 3.99 stays in it. The ends are open, so 0 and 1.10 give ve200 and 5
    // gives ve400, with ok true in every case.
    const Case cases[] = {{1.10, ve200}, {0, ve200},    {2.99, ve200}, {3.0, ve300}, {3.09, ve300},
                          {3.10, ve310}, {3.99, ve310}, {4.0, ve400},  {5, ve400}};
    for (const Case& c : cases) {
        // The flag starts false so that a true afterwards proves the function set it.
        bool ok = false;
        EXPECT_EQ(NumeroToVersaoDF(ok, c.numero), c.versao) << c.numero;
        EXPECT_TRUE(ok);
    }
    for (int v = 0; v < kEnumCount<TpcnVersaoDF>; ++v) {
        bool ok = false;
        const auto versao = static_cast<TpcnVersaoDF>(v);
        // Every written number sits exactly on the lower bound of its range. 3.10 has no exact
        // binary form, so the written value and the bound must round alike, or ve310 would come
        // back as ve300.
        EXPECT_EQ(NumeroToVersaoDF(ok, VersaoDFToNumero(versao)), versao);
    }
}

TEST(SchemasOfLayouts, RequestSchemaAndItsName) {
    struct Case {
        TLayOut layout;
        TSchemaNFe schema;
        const char* nome;
    };
    // The three URL layouts have no request schema and map to schErro, whose name is "Erro" like
    // that of any other schema: the enumerator without its "sch".
    const Case cases[] = {
        {LayNfeRecepcao, schNfe, "Nfe"},
        {LayNfeAutorizacao, schNfe, "Nfe"},
        {LayNfeRetRecepcao, schconsReciNFe, "consReciNFe"},
        {LayNfeCancelamento, schcancNFe, "cancNFe"},
        {LayNfeInutilizacao, schInutNFe, "InutNFe"},
        {LayNfeConsulta, schconsSitNFe, "consSitNFe"},
        {LayNfeStatusServico, schconsStatServ, "consStatServ"},
        {LayNfeCadastro, schconsCad, "consCad"},
        {LayNFeCCe, schenvEvento, "envEvento"},
        {LayNFeEvento, schenvEvento, "envEvento"},
        {LayNFeEventoAN, schenvEvento, "envEvento"},
        {LayNFeConsNFeDest, schconsNFeDest, "consNFeDest"},
        {LayNFeDownloadNFe, schdownloadNFe, "downloadNFe"},
        {LayNfeRetAutorizacao, schretEnviNFe, "retEnviNFe"},
        {LayAdministrarCSCNFCe, schadmCscNFCe, "admCscNFCe"},
        {LayDistDFeInt, schdistDFeInt, "distDFeInt"},
        {LayNFCeEPEC, scheventoEPEC, "eventoEPEC"},
        {LayNFeURLQRCode, schErro, "Erro"},
        {LayURLConsultaNFe, schErro, "Erro"},
        {LayURLConsultaNFCe, schErro, "Erro"},
    };
    // A new layout must get a row here, since the loop walks the rows and would not notice one
    // left out.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kEnumCount<TLayOut>));
    for (const Case& c : cases) {
        EXPECT_EQ(LayOutToSchema(c.layout), c.schema) << int(c.layout);
        EXPECT_EQ(SchemaNFeToNome(LayOutToSchema(c.layout)), c.nome) << int(c.layout);
    }
    // The 20 layouts fill 0 to 19, so 20 is the first value outside. It gives schErro, the same
    // answer as the URL layouts, whereas an unknown schema has an empty name.
    EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(20)), schErro);
    EXPECT_EQ(SchemaNFeToNome(schCancInsucessoEntregaNFe), "CancInsucessoEntregaNFe");
    EXPECT_EQ(SchemaNFeToNome(static_cast<TSchemaNFe>(33)), "");
}

}  // namespace

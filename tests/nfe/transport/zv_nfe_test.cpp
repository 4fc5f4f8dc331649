// The NF-e component's own rules: the NFC-e QR code and consult address,
// SEFAZ status codes, the authorization layout, the status event, the DANFE
// link and the exception classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <type_traits>

#include "dubles_teste.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/zv_nfe.h"
#include "nfe/transport/zv_xml_document.h"
#include "platform/core/text_utils.h"
#include "transporte_teste.h"

using namespace zv;

namespace {

// An online NFC-e of SP and of RJ, and the same in offline contingency.
const std::string kChaveSP = "35240511222333000181650010000001011102030405";
// The 35th digit of an access key is the emission type: 1 in the key above, 9 for offline
// contingency here. The tests pass no separate emission type to the QR code, so the key alone has
// to select the online or the offline form.
const std::string kChaveSPOffline = "35240511222333000181650010000001039304050603";
const std::string kChaveRJ = "33240511222333000181650010000001011102030405";
const std::string kDigest = "Z9WVKvLRWHVuAWGkZR+5eLUw8d4=";

}  // namespace

class NFeComponent : public PastaTeste {
protected:
    TZvNFe nfe_;
    const TDateTime emissao_ = EncodeDateTime(2024, 5, 17, 12, 30, 15);

    // The base SetUp runs first, because the folder it prepares is passed on to the component
    // right after it.
    void SetUp() override {
        PastaTeste::SetUp();
        configurarComponente(nfe_, pasta_);
        nfe_.Configuracoes().Geral().SetIdCSC("000001");
        nfe_.Configuracoes().Geral().SetCSC("CSC123");
        // EncodeDateTime gives emissao_ no offset. Fixing the fiscal zone by hand makes the -03:00
        // expected in dhEmi independent of the time zone of the machine running the tests.
        SetFiscalTimeZone({tzManual, "-03:00"});
    }
    // Keeps the amounts, date and digest constant, so two results differ just by key, state,
    // layout version or recipient. The total 25.5 has to come out as 25.50 and the ICMS as 4.59.
    std::string qr(const std::string& chave, int cUF, double versao = 4.00, const char* destinatario = "") {
        return nfe_.GetURLQRCode(cUF, taHomologacao, chave, destinatario, emissao_,
                                 Currency::parse("25.5").value(), Currency::parse("4.59").value(), kDigest,
                                 versao);
    }
};

TEST_F(NFeComponent, QrCodeVersion2) {
    const std::string base = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
    std::string p = kChaveSP + "|2|2|";
    // The token id 000001 is written without its leading zeros. The hash covers the parameter text
    // with the CSC joined straight to the id, no bar between them: the hashed text ends in
    // "|2|2|1CSC123", while the address shows "|2|2|1|" and then the hash.
    EXPECT_EQ(qr(kChaveSP, 35), base + "?p=" + p + "1|" + sha1Hex(p + "1CSC123"));
    // Offline: day, total and the digest in hexadecimal (lower case for SP).
    p = kChaveSPOffline + "|2|2|17|25.50|" + str::LowerCase(hexMaiusculo(kDigest)) + "|";
    EXPECT_EQ(qr(kChaveSPOffline, 35), base + "?p=" + p + "1|" + sha1Hex(p + "1CSC123"));
    // Upper case for RJ.
    EXPECT_NE(qr("33240511222333000181650010000001039304050603", 33).find(hexMaiusculo(kDigest)),
              std::string::npos);

    // An address that already ends in "?p=" gets nothing inserted.
    gravar("ZvNFeServicos.ini", "[NFCe_SP_H]\nURL-QRCode=https://qr.sp/consulta?p=\n");
    TZvNFe outro;
    outro.Configuracoes().Geral().SetIdCSC("1");
    outro.Configuracoes().Geral().SetCSC("CSC123");
    // The address has to come from the ini section written above, whose name carries the state and
    // the homologation letter. Comparing the whole prefix shows that "?p=" is not doubled; the
    // hash at the end is left out of the comparison.
    const std::string texto = outro.GetURLQRCode(35, taHomologacao, kChaveSP, "", emissao_,
                                                 Currency::parse("1").value(), Currency(), kDigest, 4.00);
    EXPECT_TRUE(str::StartsStr("https://qr.sp/consulta?p=" + kChaveSP + "|2|2|1|", texto)) << texto;
}

TEST_F(NFeComponent, QrCodeVersions0And1) {
    // Layout 3.10: version 0, six-digit token id, recipient, hexadecimal
    // emission time with the state's offset.
    const std::string texto = qr(kChaveRJ, 33, 3.10, " 12345678909 ");
    // The order of the parameters matters because the hash is taken over this exact text. It
    // starts at chNFe, without the address or the question mark, and ends with the token id and
    // the CSC. Here the id keeps its six digits, and the spaces around the recipient are trimmed.
    const std::string p = "chNFe=" + kChaveRJ + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" +
                          hexMaiusculo("2024-05-17T12:30:15-03:00") +
                          "&vNF=25.50&vICMS=4.59&digVal=" + hexMaiusculo(kDigest) + "&cIdToken=";
    EXPECT_EQ(texto, "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode?" + p +
                         "000001&cHashQRCode=" + sha1Hex(p + "000001CSC123"));
    // Without a recipient the whole cDest parameter is dropped, not sent with an empty value.
    EXPECT_EQ(qr(kChaveRJ, 33, 3.10).find("cDest"), std::string::npos);

    // Layout 4.00 with the setting on version 1: the same form.
    nfe_.Configuracoes().Geral().VersaoQRCode = veqr000;
    // The layout has the last word over the configured version, in both directions: 4.00 raises
    // version 0 to 1, and 3.10 lowers version 2 to 0. Version 2 under 4.00 passes unchanged.
    EXPECT_EQ(nfe_.AjustarVersaoQRCode(veqr000, ve400), veqr100);
    EXPECT_NE(qr(kChaveRJ, 33).find("?chNFe="), std::string::npos);
    EXPECT_EQ(nfe_.AjustarVersaoQRCode(veqr200, ve310), veqr000);
    EXPECT_EQ(nfe_.AjustarVersaoQRCode(veqr200, ve400), veqr200);
}

TEST_F(NFeComponent, QrCodeWithoutCscStillComesOut) {
    nfe_.Configuracoes().Geral().SetCSC("");
    const std::string a = qr(kChaveSP, 35);
    EXPECT_EQ(a.size(), qr(kChaveSP, 35).size());
    EXPECT_NE(a.find(kChaveSP + "|2|2|1|"), std::string::npos);
    EXPECT_EQ(a, qr(kChaveSP, 35));  // the same stand-in for the whole run
}

TEST_F(NFeComponent, ConsultAddressAndUnknownState) {
    EXPECT_EQ(nfe_.GetURLConsultaNFCe(35, taHomologacao, 4.00),
              "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
    // This address comes back without a scheme, so code that uses the result cannot count on
    // finding http or https in front.
    EXPECT_EQ(nfe_.GetURLConsultaNFCe(43, taProducao, 4.00), "www.sefaz.rs.gov.br/nfce/consulta");
    EXPECT_THROW(nfe_.GetURLConsultaNFCe(99, taProducao, 4.00), EZvDFeException);
}

TEST_F(NFeComponent, StatusCodesAndAuthorizationLayout) {
    // Codes 110 and 301 to 303 are denials, yet they count as confirmed: the authority has
    // processed the note and its number is spent. The cancelled codes in the next loop must stay
    // disjoint from this set.
    for (int c : {100, 110, 150, 301, 302, 303}) {
        EXPECT_TRUE(TZvNFe::CstatConfirmada(c)) << c;
        EXPECT_TRUE(TZvNFe::CstatProcessado(c)) << c;
        EXPECT_FALSE(TZvNFe::CstatCancelada(c)) << c;
    }
    for (int c : {101, 135, 151, 155}) {
        EXPECT_TRUE(TZvNFe::CstatCancelada(c)) << c;
        EXPECT_FALSE(TZvNFe::CstatConfirmada(c)) << c;
    }
    EXPECT_FALSE(TZvNFe::CstatConfirmada(204));
    // Only the combination of layout 3.10, NFC-e and state 13 is turned down. Changing any one of
    // the three, as the next lines do, gives true; layouts 3.00 and 2.00 give false.
    EXPECT_FALSE(nfe_.EhAutorizacao(ve310, moNFCe, 13));
    EXPECT_TRUE(nfe_.EhAutorizacao(ve310, moNFCe, 35));
    EXPECT_TRUE(nfe_.EhAutorizacao(ve310, moNFe, 13));
    EXPECT_TRUE(nfe_.EhAutorizacao(ve400, moNFCe, 13));
    EXPECT_FALSE(nfe_.EhAutorizacao(ve300, moNFe, 35));
    EXPECT_FALSE(nfe_.EhAutorizacao(ve200, moNFCe, 35));
}

TEST_F(NFeComponent, StatusEventOnlyOnChange) {
    std::vector<TStatusZvNFe> vistos;
    nfe_.OnStatusChange = [&](TZvComponent& quem) {
        EXPECT_EQ(&quem, &nfe_);
        // Reading the status inside the handler shows that the new value is already stored when
        // the event fires. Three calls leave two entries, since the repeated status raises no
        // event.
        vistos.push_back(nfe_.Status());
    };
    nfe_.SetStatus(stNFeRecepcao);
    nfe_.SetStatus(stNFeRecepcao);
    nfe_.SetStatus(stIdle);
    EXPECT_EQ(vistos, (std::vector<TStatusZvNFe>{stNFeRecepcao, stIdle}));
}

TEST_F(NFeComponent, ModelNameAndServicesBySettings) {
    EXPECT_EQ(nfe_.GetNomeModeloDFe(), "NFe");
    // The model is read from the settings at the time of the call, so the same object changes its
    // name and its service addresses without being set up again.
    nfe_.Configuracoes().Geral().ModeloDF = moNFCe;
    EXPECT_EQ(nfe_.GetNomeModeloDFe(), "NFCe");
    double v = 0;
    std::string url, ns, acao;
    nfe_.LerServicoDeParams(LayNfeAutorizacao, v, url, ns, acao);
    EXPECT_EQ(url, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");
    EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
    // Contingency authorities by emission type; the NFC-e has none.
    nfe_.Configuracoes().Geral().ModeloDF = moNFe;
    nfe_.Configuracoes().Geral().FormaEmissao = teSVCAN;
    nfe_.LerServicoDeParams(LayNfeStatusServico, v, url, ns, acao);
    EXPECT_EQ(url, "https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx");
    nfe_.Configuracoes().Geral().ModeloDF = moNFCe;
    // The contingency emission type is still set from the step before. With the NFC-e model the
    // lookup has to throw instead of falling back to the state's usual address.
    EXPECT_THROW(nfe_.LerServicoDeParams(LayNfeStatusServico, v, url, ns, acao), EZvDFeException);
}

TEST_F(NFeComponent, DanfeLinkKeptInStepFromBothSides) {
    DanfeGravado a, b;
    nfe_.SetDANFE(&a);
    EXPECT_EQ(a.ZvNFe(), &nfe_);
    // Linking from the renderer's side must also release the renderer linked before. Otherwise a
    // would keep pointing at a component that no longer uses it.
    b.SetZvNFe(&nfe_);
    EXPECT_EQ(nfe_.DANFE(), &b);
    EXPECT_EQ(a.ZvNFe(), nullptr);
    nfe_.SetDANFE(nullptr);
    EXPECT_EQ(b.ZvNFe(), nullptr);
    TZvComponent outro;
    try {
        a.SetZvNFe(&outro);
        FAIL();
    } catch (const EZvDFeException& e) {
        EXPECT_STREQ(e.what(), "ZvDANFE.NFE deve ser do tipo TZvNFe");
    }
    {
        // The inner scopes destroy one end of the link while the other lives on, first the
        // renderer and then the component. Each destructor has to clear the pointer held by the
        // survivor, or it would dangle.
        DanfeGravado c;
        nfe_.SetDANFE(&c);
    }
    EXPECT_EQ(nfe_.DANFE(), nullptr);
    DanfeGravado d;
    {
        TZvNFe curto;
        curto.SetDANFE(&d);
    }
    EXPECT_EQ(d.ZvNFe(), nullptr);
    // The base renderer prints nothing by itself.
    TZvDFeDANFeReport base;
    EXPECT_THROW(base.ImprimirDANFE(), EZvDFeException);
    EXPECT_THROW(base.ImprimirDANFEPDF(), EZvDFeException);
}

TEST(FiscalExceptions, Hierarchy) {
    const EZvNFeException nfe("falha da nota");
    // Binding the references already proves the inheritance at compile time; reading the message
    // through the base shows that the text survives the upcast.
    const EZvDFeException& dfe = nfe;
    const EZvException& base = dfe;
    EXPECT_EQ(base.Message(), "falha da nota");
    // The second argument, 7, leaves the message as it was given.
    EXPECT_EQ(EZvDFeException::CreateDef("definida", 7).Message(), "definida");
    EXPECT_EQ(EZvDFeException::Create("criada").Message(), "criada");
    const EZvDFeExceptionNoPrivateKey semChave("Certificado não permite Exportar Chave Privada.");
    EXPECT_NE(dynamic_cast<const EZvDFeException*>(&semChave), nullptr);
    // The XML layer's error is the platform's, not a fiscal one.
    static_assert(std::is_base_of_v<EZvException, EZvXmlException>);
    static_assert(!std::is_base_of_v<EZvDFeException, EZvXmlException>);
}

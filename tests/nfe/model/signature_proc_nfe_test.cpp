// The protocol of a document and the "nfeProc" distribution file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/proc_nfe.h"
#include "pasta_temporaria.h"
#include "platform/core/fiscal_time_zone.h"

using namespace zv;

namespace {

const std::string kDados = std::string(ZV_TEST_DATA) + "/nfe/model/";
// The tests rely on the first two digits of this 44-digit key: 35 goes with the state SP that the
// time zone function is asked for.
const std::string kChaveProc = "35240311222333000181650010000000011000000016";
const std::string kNsProc = "http://www.portalfiscal.inf.br/nfe";
// Must equal the content of nfe_assinada.xml between its declaration and its last line break,
// since ProtocoloDasPropriedades compares the two byte for byte. It is built from kNsProc and
// kChaveProc, which therefore have to be defined above it: constants of one source file are
// initialized from top to bottom.
const std::string kNFeProc =
    "<NFe xmlns=\"" + kNsProc + "\"><infNFe versao=\"4.00\" Id=\"NFe" + kChaveProc +
    "\"><ide><cUF>35</cUF></ide></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
    "<SignedInfo/></Signature></NFe>";
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kAberturaProc = kDeclaracao + "<nfeProc versao=\"4.00\" xmlns=\"" + kNsProc + "\">";

using Alertas = std::vector<std::string>;

// A protocol-wrapper whose time zone answers "-0X:00" with X the number of
// calls, recording the states asked for.
struct Fuso {
    // States in the order they were asked for. An empty list proves that no offset was requested
    // at all.
    std::vector<std::string> ufs;
    // The returned function holds a pointer to this object, so the Fuso must outlive the TProcNFe
    // that uses it and must not be moved meanwhile. The answer is a fixed "-04:00" whatever the
    // state or date, which differs from the "-03:00" in the answer files and the "-05:00" of the
    // process-wide test.
    TProcNFe::TFusoHorarioUF funcao() {
        return [this](std::string_view uf, TDateTime) {
            ufs.emplace_back(uf);
            return std::string("-04:00");
        };
    }
};

TEST(ProcNFe, JuntaNFeEProtocolo) {
    TProcNFe p;
    // The declaration and the line breaks around the NF-e must be dropped when the texts are
    // joined, because a second XML declaration inside nfeProc would make the file malformed.
    p.XML_NFe = kDeclaracao + "\r\n" + kNFeProc + "\r\n";
    p.XML_prot = "<protNFe versao=\"4.00\"><infProt><nProt>1</nProt></infProt></protNFe>";
    p.Versao = "4.00";
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kAberturaProc + kNFeProc + p.XML_prot + "</nfeProc>");
    EXPECT_TRUE(p.Gerador.ListaDeAlertas.empty());
    // Again: the text is replaced, not appended.
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kAberturaProc + kNFeProc + p.XML_prot + "</nfeProc>");
}

TEST(ProcNFe, NFeSemNamespace) {
    TProcNFe p;
    p.XML_NFe = "<NFe><infNFe/></NFe>";
    p.XML_prot = "<protNFe/>";
    p.Versao = "4.00";
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kAberturaProc + "<NFe xmlns</NFe><protNFe/></nfeProc>");
}

TEST(ProcNFe, Identado) {
    TProcNFe p;
    p.XML_NFe = kNFeProc;
    p.XML_prot = "<protNFe/>";
    p.Versao = "4.00";
    p.Gerador.Opcoes.IdentarXML = true;
    EXPECT_TRUE(p.GerarXML());
    // Line breaks appear after the declaration, the opening tag and the closing tag, but the two
    // inserted texts stay as they are. Indenting the NF-e would change the signed content and
    // invalidate its signature.
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kDeclaracao + "\r\n<nfeProc versao=\"4.00\" xmlns=\"" + kNsProc +
                                               "\">\r\n" + kNFeProc + "<protNFe/></nfeProc>\r\n");
    EXPECT_EQ(p.Gerador.Opcoes.FNivelIdentacao, 0);
}

TEST(ProcNFe, SoUmDosTextosNaoEscreveNadaEFalha) {
    for (const bool soNFe : {true, false}) {
        TProcNFe p;
        // Text left from an earlier run, so that the empty result checked below proves it was
        // cleared on failure and can't be taken for the new file.
        p.Gerador.ArquivoFormatoXML = "nfeProc da nota anterior";
        (soNFe ? p.XML_NFe : p.XML_prot) = "<x/>";
        EXPECT_FALSE(p.GerarXML());
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");
        EXPECT_EQ(
            p.Gerador.ListaDeAlertas,
            Alertas{"TAG: ID:XR07/nfeProc(NFe processada) - XML da NFe ou do protocolo não informado."});
    }
}

// ---- From the properties -----------------------------------------------------

TProcNFe daNotaAssinada(Fuso& fuso) {
    TProcNFe p;
    p.PathNFe = kDados + "nfe_assinada.xml";
    p.tpAmb = taHomologacao;
    p.verAplic = "SP_NFE_PL009_V4";
    p.dhRecbto = EncodeDateTime(2024, 3, 5, 14, 7, 11);
    p.nProt = "135240000000001";
    p.digVal = "ZGlnZXN0";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
    p.Versao = "4.00";
    // The function points into the caller's Fuso, not into this local object, so returning p is
    // fine as long as the caller keeps that Fuso alive.
    p.FusoHorarioUF = fuso.funcao();
    return p;
}

// Expected protNFe when it is built from the properties. The environment 2, the digest, status 100
// and message code 0 are fixed to match daNotaAssinada, so changing those values there means
// changing them here. Texts must be passed already escaped, and cMsg and xMsg are expected even
// when nobody set them.
std::string protocolo(const std::string& id, const std::string& verAplic, const std::string& chave,
                      const std::string& dh, const std::string& nProt, const std::string& xMotivo,
                      const std::string& versao = "4.00", const std::string& xMsg = "") {
    return "<protNFe versao=\"" + versao + "\"><infProt Id=\"" + id + "\"><tpAmb>2</tpAmb><verAplic>" +
           verAplic + "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>" + dh + "</dhRecbto><nProt>" +
           nProt + "</nProt><digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cMsg>0</cMsg><xMsg>" + xMsg + "</xMsg></infProt></protNFe>";
}

TEST(ProcNFe, ProtocoloDasPropriedades) {
    Fuso fuso;
    TProcNFe p = daNotaAssinada(fuso);
    EXPECT_TRUE(p.GerarXML());
    // The test doesn't assign chNFe; GerarXML fills it in from the NF-e file.
    EXPECT_EQ(p.chNFe, kChaveProc);
    EXPECT_EQ(p.XML_prot,
              protocolo("ID135240000000001", "SP_NFE_PL009_V4", kChaveProc, "2024-03-05T14:07:11-04:00",
                        "135240000000001", "Autorizado o uso da NF-e"));
    // One entry means the offset was requested exactly once for the single date in the protocol.
    EXPECT_EQ(fuso.ufs, std::vector<std::string>{"SP"});
    // XML_NFe keeps the file's text whole, with declaration and line breaks. They are left out
    // only in the joined text compared on the next line.
    EXPECT_EQ(p.XML_NFe, kDeclaracao + "\r\n" + kNFeProc + "\r\n");
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kAberturaProc + kNFeProc + p.XML_prot + "</nfeProc>");
}

TEST(ProcNFe, TextosDaSefazEscapados) {
    Fuso fuso;
    TProcNFe p = daNotaAssinada(fuso);
    // Covers the five characters with an XML escape. The apostrophe is expected in its numeric
    // form, &#39;, and accented letters stay as they are.
    p.xMotivo = "Rejeição: <teste> & 'aspas' \"duplas\"";
    p.xMsg = "A&B";
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.XML_prot,
              protocolo("ID135240000000001", "SP_NFE_PL009_V4", kChaveProc, "2024-03-05T14:07:11-04:00",
                        "135240000000001", "Rejeição: &lt;teste&gt; &amp; &#39;aspas&#39; &quot;duplas&quot;",
                        "4.00", "A&amp;B"));
}

// An NF-e file with the given key, in a folder of its own.
class ProcNFeArquivo : public PastaTemporaria {
protected:
    // Writes a minimal NF-e that carries the key both in the file name and, after the prefix
    // "NFe", in the Id attribute. The file goes away with the fixture's folder after the test.
    std::string nfeComChave(const std::string& chave) {
        return gravar(
            "NFe" + chave + ".xml",
            "<NFe xmlns=\"" + kNsProc + "\"><infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"></infNFe></NFe>");
    }
};

TEST_F(ProcNFeArquivo, VersaoIdEEstadoDoFuso) {
    // The rows vary three things. Version 2.00 expects the date without an offset, 3.10 and 4.00
    // with one. The protocol number gets the prefix "ID" once: "135" and "ID135" both give
    // "ID135". The state asked for is RS for SVRS202401 with a key starting with 43, and DF for
    // SV_AN with one starting with 91.
    struct {
        const char* versao;
        const char* verAplic;
        const char* chave;
        const char* nProt;
        const char* id;
        const char* dh;
        const char* uf;  // nullptr: no offset
    } const casos[] = {
        {"2.00", "SP_NFE", "35240311222333000181650010000000011000000016", "135", "ID135",
         "2024-03-05T14:07:11", nullptr},
        {"3.10", "SP_NFE", "35240311222333000181650010000000011000000016", "ID135", "ID135",
         "2024-03-05T14:07:11-04:00", "SP"},
        {"4.00", "SVRS202401", "43240311222333000181650010000000011000000016", "135", "ID135",
         "2024-03-05T14:07:11-04:00", "RS"},
        {"4.00", "SV_AN", "91240311222333000181650010000000011000000016", "135", "ID135",
         "2024-03-05T14:07:11-04:00", "DF"},
        {"4.00", "AM_NFE", "13240311222333000181650010000000011000000016", "135", "ID135",
         "2024-03-05T14:07:11-04:00", "AM"},
    };
    for (const auto& c : casos) {
        // New objects for each row, so that ufs holds this row's requests alone and no protocol
        // text from the previous row is left in p.
        Fuso fuso;
        TProcNFe p;
        p.FusoHorarioUF = fuso.funcao();
        p.PathNFe = nfeComChave(c.chave);
        p.tpAmb = taHomologacao;
        p.verAplic = c.verAplic;
        p.dhRecbto = EncodeDateTime(2024, 3, 5, 14, 7, 11);
        p.nProt = c.nProt;
        p.Versao = c.versao;
        EXPECT_TRUE(p.GerarXML()) << c.verAplic;
        EXPECT_NE(p.XML_prot.find(std::string("<dhRecbto>") + c.dh + "</dhRecbto>"), std::string::npos)
            << c.versao;
        EXPECT_NE(p.XML_prot.find(std::string("<infProt Id=\"") + c.id + "\">"), std::string::npos)
            << c.nProt;
        if (c.uf)
            EXPECT_EQ(fuso.ufs, std::vector<std::string>{c.uf}) << c.verAplic;
        else
            EXPECT_TRUE(fuso.ufs.empty());
    }
}

TEST_F(ProcNFeArquivo, FusoDoProcessoQuandoNaoInjetado) {
    // The zone is shared by the whole process, so it is saved here and put back before the checks;
    // otherwise later tests would see "-05:00".
    const TTimeZoneConf antes = FiscalTimeZone();
    SetFiscalTimeZone(TTimeZoneConf{tzManual, "-05:00"});
    // FusoHorarioUF stays unset, so the offset has to come from the process-wide zone. It is added
    // to the date as text: 14:07:11 is not shifted and becomes 14:07:11-05:00.
    TProcNFe p;
    p.PathNFe = nfeComChave(kChaveProc);
    p.verAplic = "SP";
    p.nProt = "1";
    p.Versao = "4.00";
    p.dhRecbto = EncodeDateTime(2024, 3, 5, 14, 7, 11);
    const bool ok = p.GerarXML();
    SetFiscalTimeZone(antes);
    EXPECT_TRUE(ok);
    EXPECT_NE(p.XML_prot.find("<dhRecbto>2024-03-05T14:07:11-05:00</dhRecbto>"), std::string::npos);
}

// ---- From the answer files -----------------------------------------------

TEST(ProcNFe, ArquivoDaNFeAusente) {
    TProcNFe p;
    p.PathNFe = kDados + "nao_existe.xml";
    p.Gerador.ArquivoFormatoXML = "anterior";
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.XML_NFe, "");
    EXPECT_EQ(p.XML_prot, "");
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");
    // The checks don't stop at the first problem: one call reports the NF-e file, the key and the
    // answer file, in that order.
    EXPECT_EQ(p.Gerador.ListaDeAlertas,
              (Alertas{"TAG: ID:XR04/NFE(NFE) - Arquivo não encontrado.",
                       "TAG: ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado.",
                       "TAG: ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado."}));
}

TEST(ProcNFe, NFeSemIdESemProtocolo) {
    TProcNFe p;
    p.PathNFe = kDados + "nfe_sem_id.xml";
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.chNFe, "");
    // One alert fewer than for a missing NF-e, because here the file itself is found.
    EXPECT_EQ(p.Gerador.ListaDeAlertas.size(), 2u);
}

TEST(ProcNFe, RespostaDoRecibo) {
    for (const char* nProtAntes : {"", "135999999999999"}) {
        TProcNFe p;
        p.PathNFe = kDados + "nfe_assinada.xml";
        p.PathRetConsReciNFe = kDados + "ret_cons_reci.xml";
        p.nProt = nProtAntes;  // left from another note: must not pick another key's protocol
        p.Versao = "4.00";
        EXPECT_TRUE(p.GerarXML()) << nProtAntes;
        // The number from the answer replaces whatever was there, in both rounds.
        EXPECT_EQ(p.nProt, "135240000000001");
        // Unlike the protocol built from the properties, this one has no Id on infProt and no cMsg
        // or xMsg, and its date carries -03:00 although no time zone function was set.
        EXPECT_EQ(
            p.XML_prot,
            "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
                kChaveProc +
                "</chNFe><dhRecbto>2024-03-05T14:07:11-03:00</dhRecbto><nProt>135240000000001</nProt>"
                "<digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                "</infProt></protNFe>");
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kAberturaProc + kNFeProc + p.XML_prot + "</nfeProc>");
        EXPECT_TRUE(p.Gerador.ListaDeAlertas.empty());
    }
}

TEST(ProcNFe, RespostaDoReciboSemNumeroDeProtocolo) {
    TProcNFe p;
    p.PathNFe = kDados + "nfe_assinada.xml";
    p.PathRetConsReciNFe = kDados + "ret_cons_reci_sem_protocolo.xml";
    p.Gerador.ArquivoFormatoXML = "anterior";
    EXPECT_FALSE(p.GerarXML());
    const std::string semProtocolo =
        "TAG: ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado.";
    // The same alert is expected twice for a single call, so removing the apparent duplicate in
    // the writer would break this test.
    EXPECT_EQ(p.Gerador.ListaDeAlertas, (Alertas{semProtocolo, semProtocolo}));
    EXPECT_EQ(p.XML_prot, "");
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");

    // Empties the NF-e text the first call loaded, so that the second call starts with both texts
    // empty, as the first did.
    p.XML_NFe.clear();
    p.PathRetConsReciNFe = kDados + "nao_existe.xml";
    EXPECT_FALSE(p.GerarXML());
    // Exactly one alert, although the first call left two: TProcNFe starts a new list on each run,
    // whereas TSignature keeps its old alerts.
    EXPECT_EQ(p.Gerador.ListaDeAlertas,
              Alertas{"TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado."});
}

TEST(ProcNFe, RespostaDaSituacao) {
    // The two answers give different protocols: the cancelled one has status 101 and a date
    // without an offset. It still counts as success and yields a complete nfeProc. Both have an
    // empty cMsg, where the properties give 0.
    struct {
        const char* arquivo;
        std::string protocolo;
    } const casos[] = {
        {"ret_cons_sit_autorizada.xml",
         "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
             kChaveProc +
             "</chNFe><dhRecbto>2024-03-05T14:07:11-03:00</dhRecbto><nProt>135240000000001</nProt>"
             "<digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
             "<cMsg></cMsg><xMsg></xMsg></infProt></protNFe>"},
        {"ret_cons_sit_cancelada.xml",
         "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000009\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL_006q</verAplic><chNFe>" +
             kChaveProc +
             "</chNFe><dhRecbto>2024-03-07T10:00:00</dhRecbto><nProt>135240000000009</nProt>"
             "<digVal>ZGlnZXN0</digVal><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
             "<cMsg></cMsg><xMsg></xMsg></infProt></protNFe>"},
    };
    for (const auto& c : casos) {
        TProcNFe p;
        p.PathNFe = kDados + "nfe_assinada.xml";
        p.PathRetConsSitNFe = kDados + c.arquivo;
        p.Versao = "4.00";
        EXPECT_TRUE(p.GerarXML()) << c.arquivo;
        EXPECT_EQ(p.XML_prot, c.protocolo);
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, kAberturaProc + kNFeProc + c.protocolo + "</nfeProc>");
    }

    TProcNFe p;
    p.PathNFe = kDados + "nfe_assinada.xml";
    p.PathRetConsSitNFe = kDados + "nao_existe.xml";
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.Gerador.ListaDeAlertas, Alertas{"TAG: ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."});
}

TEST(ProcNFe, DoisArquivosDeRespostaNaoMontamProtocolo) {
    TProcNFe p;
    p.PathNFe = kDados + "nfe_assinada.xml";
    p.PathRetConsReciNFe = kDados + "ret_cons_reci.xml";
    p.PathRetConsSitNFe = kDados + "ret_cons_sit_autorizada.xml";
    // With both answer paths set, neither is preferred. The NF-e is still loaded, but without a
    // protocol the joined text stays empty.
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.XML_prot, "");
    EXPECT_NE(p.XML_NFe, "");
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML, "");
    EXPECT_EQ(p.Gerador.ListaDeAlertas.size(), 1u);
}

TEST(ProcNFe, AssignCopiaTudoMenosOGerador) {
    TProcNFe a;
    a.PathNFe = "a";
    a.PathRetConsReciNFe = "b";
    a.PathRetConsSitNFe = "c";
    a.tpAmb = taHomologacao;
    a.verAplic = "SP";
    a.chNFe = kChaveProc;
    // One half is exact in binary, so the copies can be compared with EXPECT_EQ and no tolerance.
    a.dhRecbto = 45000.5;
    a.nProt = "1";
    a.digVal = "d";
    a.cStat = 100;
    a.xMotivo = "m";
    a.Versao = "4.00";
    a.cMsg = 7;
    a.xMsg = "x";
    a.XML_NFe = "n";
    a.XML_prot = "p";
    a.Gerador.Opcoes.IdentarXML = true;
    a.Gerador.ArquivoFormatoXML = "texto";

    TProcNFe b;
    b.Assign(a);
    const TProcNFe c = a;
    // The cast gives both list elements the same pointer type; &b alone is non-const and &c is
    // const, and the list type could not be deduced.
    for (const TProcNFe* x : {static_cast<const TProcNFe*>(&b), &c}) {
        EXPECT_EQ(x->PathNFe + x->PathRetConsReciNFe + x->PathRetConsSitNFe, "abc");
        EXPECT_EQ(x->tpAmb, taHomologacao);
        // The fields hold distinct values, so joining them shows a skipped or swapped one: after
        // "SP" and the key come "1", "d", "m", "4.00", "x", "n" and "p".
        EXPECT_EQ(x->verAplic + x->chNFe + x->nProt + x->digVal + x->xMotivo + x->Versao + x->xMsg +
                      x->XML_NFe + x->XML_prot,
                  "SP" + kChaveProc + "1dm4.00xnp");
        EXPECT_EQ(x->dhRecbto, 45000.5);
        EXPECT_EQ(x->cStat, 100);
        EXPECT_EQ(x->cMsg, 7);
        EXPECT_FALSE(x->Gerador.Opcoes.IdentarXML);
        EXPECT_EQ(x->Gerador.ArquivoFormatoXML, "");
    }
    EXPECT_EQ(TProcNFe().nProt, "");
}

}  // namespace

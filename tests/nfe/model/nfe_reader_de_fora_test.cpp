// Documents written by other programs, read and written back: elements of
// the NF-e and of the signature with a namespace prefix, date-times with an
// offset other than this process's, the protocol's Id and a billing group
// without the invoice number. Each sample is one of the writer's, changed the
// way another program writes it; each stays valid against the published
// schema, and what is read is written back as it came.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nfe/model/dfe_types.h"
#include "nfe/model/nfe_reader.h"
#include "nfe/model/nfe_reescrita.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_comparar.h"
#include "nfe_fixtures.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"
#include "xsd_validator.h"

using namespace zv;

namespace {

// Written as the samples are: the process's zone is kFixtureTimeZone.
std::string escreverDeFora(TNFe& doc) {
    SetFiscalTimeZone({tzManual, kFixtureTimeZone});
    TNFeW w(doc);
    bool ok = false;
    w.VersaoDF = NumeroToVersaoDF(ok, doc.infNFe.Versao);
    w.ModeloDF = doc.Ide.modelo == 65 ? moNFCe : moNFe;
    w.tpAmb = doc.Ide.tpAmb;
    w.tpEmis = doc.Ide.tpEmis;
    w.Opcoes.GerarTagAssinatura = taSempre;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// Reads the text into d; the reader's notices into avisos.
void lerTexto(TNFe& d, const std::string& xml, std::vector<std::string>* avisos = nullptr) {
    TNFeR r(d);
    r.Leitor.Arquivo = xml;
    r.LerXml();
    if (avisos) *avisos = r.Avisos;
}

std::string trocar(std::string texto, const std::string& de, const std::string& para) {
    const auto p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) texto.replace(p, de.size(), para);
    return texto;
}

}  // namespace

TEST(NFeDeFora, TodoComPrefixoLeIgualAoGemeoSemPrefixo) {
    for (const char* nome : {"nfce-autorizada", "nfe-icms-ipi-transporte"}) {
        SCOPED_TRACE(nome);
        const NFeFixture& f = nfeFixture(nome);
        const std::string xml = writeFixture(f);
        const std::string prefixado = withNamespacePrefixes(xml);
        ASSERT_NE(prefixado.find("<nfe:infNFe "), std::string::npos) << prefixado;
        ASSERT_NE(prefixado.find("<ds:Signature xmlns:ds="), std::string::npos);
        ASSERT_EQ(prefixado.find("<infNFe"), std::string::npos);
        EXPECT_EQ(validateAgainstSchema(prefixado, nfeSchemaPath(f.schemaFile)), std::vector<std::string>{})
            << "the prefixed twin is a valid document";

        TNFe gemeo, lido;
        lerTexto(gemeo, xml);
        std::vector<std::string> avisos;
        lerTexto(lido, prefixado, &avisos);
        EXPECT_FALSE(lido.Det.Count() == 0) << "not an empty note";
        std::vector<teste::Diferenca> dif = teste::Diferencas(gemeo, lido);
        ASSERT_EQ(dif.size(), 1u) << teste::Listar(dif);
        EXPECT_EQ(dif[0].caminho, "signature.Prefixo");
        EXPECT_EQ(dif[0].b, "ds");
        // Written again, the NF-e is in the default namespace: the reader says so.
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_NE(avisos[0].find("prefixo \"nfe\""), std::string::npos) << avisos[0];
    }
}

TEST(NFeDeFora, UmPrefixoQueNaoEhDaNFeNaoMudaNada) {
    const std::string xml = writeFixture(nfeFixture("nfce-minima"));
    const std::string outro = trocar(xml, "<infNFe ", "<infNFe xmlns:x=\"urn:outro\" x:origem=\"1\" ");
    std::vector<std::string> avisos;
    TNFe a, b;
    lerTexto(a, xml);
    lerTexto(b, outro, &avisos);
    EXPECT_TRUE(teste::Diferencas(a, b).empty()) << teste::Listar(teste::Diferencas(a, b));
    EXPECT_TRUE(avisos.empty());
    // A text that declares the NF-e prefix must be XML to be read by it.
    try {
        TNFe c;
        lerTexto(c, "<nfe:NFe xmlns:nfe=\"" + std::string(kNsNFe) + "\"><nfe:infNFe Id=\"NFe1\">");
        ADD_FAILURE() << "a broken text was read";
    } catch (const EZvException& e) {
        EXPECT_TRUE(e.Message().starts_with("XML da NF-e inválido: ")) << e.Message();
    }
}

TEST(NFeDeFora, HorariosComOutroFusoEIdDoProtocoloVoltamComoVieram) {
    // The process writes -03:00; the documents came with other offsets.
    struct Caso {
        const char* amostra;
        std::vector<std::pair<std::string, std::string>> trocas;
    };
    const std::vector<Caso> casos = {
        {"nfe-autorizada",
         {{"<dhEmi>2024-05-17T12:30:15-03:00", "<dhEmi>2024-05-17T12:30:15-04:00"},
          {"<dhSaiEnt>2024-05-17T14:00:00-03:00", "<dhSaiEnt>2024-05-17T14:00:00-05:00"},
          {"<infProt>", "<infProt Id=\"ID135240000002002\">"},
          {"<dhRecbto>2024-05-17T12:30:18-03:00", "<dhRecbto>2024-05-17T12:30:18-02:00"}}},
        {"nfce-contingencia-offline",
         {{"<dhCont>2024-05-17T12:10:00-03:00", "<dhCont>2024-05-17T12:10:00-04:00"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.amostra);
        const NFeFixture& f = nfeFixture(c.amostra);
        std::string deFora = writeFixture(f);
        for (const auto& [de, para] : c.trocas) deFora = trocar(deFora, de, para);
        EXPECT_EQ(validateAgainstSchema(deFora, nfeSchemaPath(f.schemaFile)), std::vector<std::string>{});

        TNFe d;
        lerTexto(d, deFora);
        EXPECT_EQ(escreverDeFora(d), deFora) << "written back byte for byte";
        if (std::string(c.amostra) == "nfe-autorizada") {
            EXPECT_EQ(d.Ide.dEmi.offsetMinutes, -240);
            EXPECT_EQ(d.Ide.dSaiEnt.offsetMinutes, -300);
            EXPECT_EQ(d.procNFe.Id, "ID135240000002002");
            EXPECT_EQ(d.procNFe.dhRecbto.offsetMinutes, -120);
            EXPECT_EQ(FormatDateTime("hh:nn:ss", d.procNFe.dhRecbto), "12:30:18") << "the time as written";
            // A copy of the document carries them too.
            TNFe copia;
            copia.Assign(d);
            EXPECT_TRUE(copia.procNFe.dhRecbto.SameAs(d.procNFe.dhRecbto));
            EXPECT_EQ(copia.procNFe.Id, d.procNFe.Id);
        } else {
            EXPECT_EQ(d.Ide.dhCont.offsetMinutes, -240);
        }
    }
}

TEST(NFeDeFora, UmHorarioDadoAquiLevaOFusoDoProcesso) {
    TNFe d;
    lerTexto(d, writeFixture(nfeFixture("nfe-autorizada")));
    d.Ide.dEmi = EncodeDateTime(2024, 5, 18, 9, 0, 0);  // a new time: no offset of its own
    d.procNFe.dhRecbto = EncodeDateTime(2024, 5, 18, 9, 0, 5);
    const std::string xml = escreverDeFora(d);
    EXPECT_NE(xml.find("<dhEmi>2024-05-18T09:00:00-03:00</dhEmi>"), std::string::npos);
    EXPECT_NE(xml.find("<dhRecbto>2024-05-18T09:00:05-03:00</dhRecbto>"), std::string::npos);
}

TEST(NFeDeFora, FaturaSemNumeroVoltaValida) {
    const NFeFixture& f = nfeFixture("nfe-icms-ipi-transporte");
    const std::string xml = writeFixture(f);
    const std::string semNumero =
        trocar(trocar(xml, "<nFat>2001</nFat>", ""), "<vDesc>0.00</vDesc><vLiq>", "<vLiq>");
    ASSERT_NE(semNumero.find("<fat><vOrig>281.43</vOrig><vLiq>281.43</vLiq></fat>"), std::string::npos);
    EXPECT_EQ(validateAgainstSchema(semNumero, nfeSchemaPath(f.schemaFile)), std::vector<std::string>{});

    // The writer's option for the invoice fields is on (its default).
    TNFe d;
    lerTexto(d, semNumero);
    const std::string escrito = escreverDeFora(d);
    EXPECT_EQ(escrito, semNumero);
    EXPECT_EQ(validateAgainstSchema(escrito, nfeSchemaPath(f.schemaFile)), std::vector<std::string>{});

    // A group built here still follows the option.
    d.Cobr.Fat.lidos.reset();
    const std::string construido = escreverDeFora(d);
    const std::string fat = construido.substr(construido.find("<fat>"), 80);
    EXPECT_TRUE(fat.starts_with("<fat><nFat")) << fat;
    EXPECT_NE(fat.find("<vDesc>0.00</vDesc>"), std::string::npos) << fat;
}

// What a document written again lacks of the text it was read from: the way
// a text is written does not count, every lost element, attribute or value
// does.
TEST(NFeDeFora, OQueOXmlEscritoDeNovoNaoLevaEhNomeado) {
    const std::string lido =
        "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe1\">"
        "<det nItem=\"1\"><prod><xProd> Pão  francês </xProd><vUnCom>1.5000</vUnCom></prod></det>"
        "<det nItem=\"2\"><prod><xProd>Leite</xProd><vUnCom>4.99</vUnCom></prod></det>"
        "</infNFe></NFe><protNFe versao=\"4.00\"><infProt Id=\"ID1\"><nProt>1</nProt></infProt></protNFe>"
        "</nfeProc>";
    struct Caso {
        const char* nome;
        std::string escrito;
        std::string aviso;  // empty: nothing lost
    };
    auto trocado = [&](const std::string& de, const std::string& para) { return trocar(lido, de, para); };
    const std::vector<Caso> casos = {
        {"igual", lido, ""},
        {"prefixos, espaços, zeros e ordem",
         "<?xml version=\"1.0\"?>\n<p:nfeProc xmlns:p=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
         "<p:NFe><p:infNFe Id=\"NFe1\">\n"
         "  <p:det nItem=\"2\"><p:prod><p:xProd>Leite</p:xProd><p:vUnCom>4.990</p:vUnCom></p:prod></p:det>\n"
         "  <p:det nItem=\"1\"><p:prod><p:xProd>Pão "
         "francês</p:xProd><p:vUnCom>1.5</p:vUnCom></p:prod></p:det>"
         "</p:infNFe></p:NFe><p:protNFe versao=\"4.00\"><p:infProt Id=\"ID1\"><p:nProt>1</p:nProt>"
         "</p:infProt></p:protNFe></p:nfeProc>",
         ""},
        {"um valor arredondado", trocado("<vUnCom>4.99<", "<vUnCom>5.00<"),
         "O XML gerado de novo não leva o que foi lido em: nfeProc/NFe/infNFe/det/prod/vUnCom = \"4.99\"."},
        {"um atributo", trocado("<infProt Id=\"ID1\">", "<infProt>"),
         "O XML gerado de novo não leva o que foi lido em: nfeProc/protNFe/infProt/@Id = \"ID1\"."},
        {"sem o envelope: o protocolo",
         lido.substr(lido.find("<NFe>"), lido.find("<protNFe") - lido.find("<NFe>")),
         "O XML gerado de novo não leva o que foi lido em: nfeProc; nfeProc/@versao = \"4.00\"; "
         "nfeProc/protNFe."},
        {"um item inteiro",
         trocado("<det nItem=\"2\"><prod><xProd>Leite</xProd><vUnCom>4.99</vUnCom></prod></det>", ""),
         "O XML gerado de novo não leva o que foi lido em: nfeProc/NFe/infNFe/det; "
         "nfeProc/NFe/infNFe/det/@nItem = \"2\"; nfeProc/NFe/infNFe/det/prod; "
         "nfeProc/NFe/infNFe/det/prod/vUnCom = \"4.99\"; nfeProc/NFe/infNFe/det/prod/xProd = \"Leite\"."},
        {"texto que não é XML", "<NFe><infNFe>", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::vector<std::string> avisos = PerdasNaReescrita(lido, c.escrito);
        EXPECT_EQ(avisos, c.aviso.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.aviso});
    }
    // Two items alike, one written: the other is missed; a long value is shortened.
    const std::string dois =
        "<NFe><det><x>1</x></det><det><x>1</x></det><obs>" + std::string(200, 'a') + "</obs></NFe>";
    const std::vector<std::string> avisos = PerdasNaReescrita(dois, "<NFe><det><x>1</x></det></NFe>");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0],
              "O XML gerado de novo não leva o que foi lido em: NFe/det; NFe/det/x = \"1\"; NFe/obs = \"" +
                  std::string(90 - 3 - 11, 'a') + "....");
}

// The note collection: generating, signing (the signature checked by our
// verifier and by xmlsec1), validating against the published schema,
// reading, saving and loading notes, printing and mailing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "assinatura_xmlsec.h"
#include "dubles_teste.h"
#include "nfe/model/dfe_xml_text.h"
#include "nfe/model/nfe_fixtures.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/xml_utf8.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/text_utils.h"
#include "transporte_teste.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Takes notes through their whole life: filled, generated, signed, validated, saved, loaded,
// printed and mailed. The fixture owns a configured component, and its helper adds a note from a
// named sample while setting the component to match. Signing generates the XML itself and leaves
// one text as both original and signed; validation needs a signed note. Loading splits a text into
// notes and, unless told otherwise, writes each one's XML again from the model. Signatures are
// judged by the component's verifier and by xmlsec1, while recording doubles stand in for mail and
// printing.
constexpr const char* kQRHomologacaoSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
constexpr const char* kConsultaHomologacaoSP =
    "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica";

}  // namespace

// GoogleTest builds a new object for each test, so no note, setting or hook passes from one test
// to the next.
class NoteCollection : public PastaTeste {
protected:
    TZvNFe nfe_;

    void SetUp() override {
        // The base class prepares the folder first, since the component is configured with pasta_.
        PastaTeste::SetUp();
        configurarComponente(nfe_, pasta_);
        // Off by default, so that signing writes no file; the test about saved files turns it on.
        nfe_.Configuracoes().Arquivos().Salvar = false;
        nfe_.Configuracoes().Geral().SetIdCSC("1");
        // Stored protected, yet the QR code hash is computed over the text in clear, as the
        // expected value in the signing test shows.
        nfe_.Configuracoes().Geral().SetCSC(secret::protect("CSC-DE-TESTE-123"));
    }

    // A new note holding a sample document, the settings matching it.
    NotaFiscal& nota(std::string_view amostra, TZvNFe* nfe = nullptr) {
        // Without a second argument the note goes to the fixture's component; a test that needs
        // separate settings passes its own.
        TZvNFe& componente = nfe ? *nfe : nfe_;
        // The collection owns the note and the caller gets a reference. It stays usable while more
        // notes are added, but not after Clear, which is why tests copy the XML out before
        // clearing.
        NotaFiscal& n = componente.NotasFiscais().Add();
        nfeFixture(amostra).fill(n.NFe());
        const TNFe& d = n.NFe();
        auto& g = componente.Configuracoes().Geral();
        bool ok = false;
        // The settings belong to the component, not to the note: each call overwrites what an
        // earlier call set, and notes generated later use the latest values.
        g.VersaoDF = NumeroToVersaoDF(ok, d.infNFe.Versao);
        g.ModeloDF = d.Ide.modelo == 65 ? moNFCe : moNFe;
        g.FormaEmissao = d.Ide.tpEmis;
        // Generating writes the environment of the settings, so without this line the sample's own
        // tpAmb could be replaced.
        componente.Configuracoes().WebServices().Ambiente = d.Ide.tpAmb;
        return n;
    }

    // Two independent checks of the same text: an error shared by our signer and our verifier
    // would still show up in xmlsec1.
    void esperarAssinaturaValida(const std::string& xml) {
        std::string erro;
        EXPECT_TRUE(nfe_.SSL().VerificarAssinatura(xml, erro, "infNFe")) << erro;
        std::string log;
        EXPECT_EQ(verificarComXmlsec1(xml, pasta_, log), 0) << log;
    }
};

TEST_F(NoteCollection, NewNoteDefaultsAndOwner) {
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    const TNFe& d = n.NFe();
    EXPECT_EQ(d.Ide.tpNF, tnSaida);
    EXPECT_EQ(d.Ide.indPag, ipVista);
    EXPECT_EQ(d.Ide.verProc, "ZvNFe");
    EXPECT_EQ(d.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(d.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(d.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(d.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(d.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(n.XMLOriginal(), "");
    EXPECT_EQ(n.NomeArq(), "");
    EXPECT_EQ(nfe_.NotasFiscais().Count(), 1);

    TZvComponent outro;
    // The collection refuses an owner of another component type in its constructor, so no
    // half-built collection remains.
    EXPECT_EQ(mensagemDe([&] { TNotasFiscais c(&outro); }), "AOwner deve ser do tipo TZvNFe");
}

TEST_F(NoteCollection, GenerateUsesTheSettings) {
    NotaFiscal& n = nota("nfce-minima");
    const std::string xml = n.GerarXML();
    // The text returned is also the one the note keeps, so callers may use either.
    EXPECT_EQ(xml, n.XMLOriginal());
    EXPECT_TRUE(str::StartsStr(
        std::string(kDeclaracaoXMLUTF8) + "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", xml));
    EXPECT_EQ(n.Alertas(), "");
    EXPECT_NE(xml.find("<dhEmi>2024-05-17T12:30:15-03:00</dhEmi>"), std::string::npos);
    // Only the suffix changes, from -03:00 to -04:00. The clock time 12:30:15 stays, so the zone
    // is attached to the stored time and not used to convert it.
    nfe_.Configuracoes().WebServices().TimeZoneConf = {tzManual, "-04:00"};
    EXPECT_NE(n.GerarXML().find("<dhEmi>2024-05-17T12:30:15-04:00</dhEmi>"), std::string::npos);
    // The settings' environment is written.
    nfe_.Configuracoes().WebServices().Ambiente = taProducao;
    EXPECT_NE(n.GerarXML().find("<tpAmb>1</tpAmb>"), std::string::npos);
    // Alerts: one a line, in the settings' format.
    n.NFe().Emit.xNome.clear();
    nfe_.Configuracoes().Geral().SetFormatoAlerta("%TAG%: %MSG%");
    n.GerarXML();
    // %TAG% and %MSG% are replaced in the format: the emptied xNome gives "xNome: Nenhum valor
    // informado". Generating does not fail on it.
    EXPECT_EQ(n.Alertas(), "xNome: Nenhum valor informado");
}

TEST_F(NoteCollection, StoredTextsAreUtf8WithTheDeclaration) {
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    n.SetXMLOriginal("<NFe><infNFe/></NFe>");
    EXPECT_EQ(n.XMLOriginal(), std::string(kDeclaracaoXMLUTF8) + "<NFe><infNFe/></NFe>");
    // \xE7 is ç as a single ISO-8859-1 byte. It must become the two bytes of UTF-8, and the
    // declaration must be replaced, or the text would contradict its own header.
    n.SetXMLOriginal("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe><x>\xE7</x></NFe>");
    EXPECT_EQ(n.XMLOriginal(), std::string(kDeclaracaoXMLUTF8) + "<NFe><x>ç</x></NFe>");
    // A text carrying a signature is also the signed text.
    n.SetXMLOriginal("<NFe><SIGNATURE/></NFe>");
    // The tag is in capitals, so the search for a signature ignores case.
    EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal());
}

TEST_F(NoteCollection, SigningAnNfceAddsTheQrCodeOutsideTheSignedGroup) {
    NotaFiscal& n = nota("nfce-minima");
    n.Assinar();
    const TNFe& d = n.NFe();
    // Signing replaces the original text too; the two must not drift apart.
    EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal());
    EXPECT_EQ(d.signature.URI, "#NFe" + n.NumID());
    // A SHA-1 digest has 20 bytes, which base64 writes as 7 groups of 4 characters, 28 in all.
    EXPECT_EQ(d.signature.DigestValue.size(), 28u);
    EXPECT_FALSE(d.signature.SignatureValue.empty());
    EXPECT_EQ(d.signature.X509Certificate, nfe_.SSL().CertificadoBase64());

    const std::string parametros = n.NumID() + "|2|2|";
    // The hash covers "<key>|2|2|1CSC-DE-TESTE-123": the id 1 and the code are joined without a
    // bar. In the address the code is left out and the hash stands after "1|".
    EXPECT_EQ(d.infNFeSupl.qrCode, std::string(kQRHomologacaoSP) + "?p=" + parametros + "1|" +
                                       sha1Hex(parametros + "1" + "CSC-DE-TESTE-123"));
    EXPECT_EQ(d.infNFeSupl.urlChave, kConsultaHomologacaoSP);

    const std::string& xml = n.XMLAssinado();
    // The group comes after the closing tag of infNFe and before the signature. Since the
    // signature covers only infNFe, adding the group does not break it.
    EXPECT_LT(xml.find("</infNFe><infNFeSupl><qrCode>"), xml.find("<Signature"));
    esperarAssinaturaValida(xml);
    EXPECT_NO_THROW(n.Validar());

    // Reading the signed text again returns it without signing anew.
    int assinaturas = 0;
    // Set after the first signing, so the counter sees only a signing caused by reading the text
    // below.
    nfe_.SetOnAntesDeAssinar([&](std::string&, std::string_view, std::string_view) { ++assinaturas; });
    EXPECT_EQ(n.XMLAssinado(), xml);
    EXPECT_EQ(assinaturas, 0);
}

TEST_F(NoteCollection, SigningOtherKindsOfNotes) {
    // Model 55: no QR code, the signer's text as it is.
    NotaFiscal& nfe55 = nota("nfe-icms-ipi-transporte");
    nfe55.Assinar();
    EXPECT_EQ(nfe55.NFe().infNFeSupl.qrCode, "");
    EXPECT_EQ(nfe55.NFe().infNFeSupl.urlChave, "");
    esperarAssinaturaValida(nfe55.XMLAssinado());
    EXPECT_NO_THROW(nfe55.Validar());

    // An NFC-e of layout 3.10: the version-0 code, no consult address; a
    // foreign recipient's id goes into it.
    TZvNFe outro;
    // A component of its own, so that the older layout does not touch the settings of nfe_. No CSC
    // id is set on it in this test.
    configurarComponente(outro, pasta_);
    outro.Configuracoes().Arquivos().Salvar = false;
    NotaFiscal& antiga = nota("nfce-minima", &outro);
    antiga.NFe().infNFe.Versao = 3.10;
    antiga.NFe().Dest.idEstrangeiro = "PASS12345";
    antiga.NFe().Dest.xNome = "TURISTA";
    // The helper matched the settings to the sample's own layout, so the layout changed by hand in
    // the document has to be repeated here.
    outro.Configuracoes().Geral().VersaoDF = ve310;
    antiga.Assinar();
    const std::string& qr = antiga.NFe().infNFeSupl.qrCode;
    EXPECT_TRUE(str::StartsStr(std::string(kQRHomologacaoSP) + "?chNFe=" + antiga.NumID() +
                                   "&nVersao=100&tpAmb=2"
                                   "&cDest=PASS12345&dhEmi=",
                               qr))
        << qr;
    // With no CSC id set, it comes out as six zeros.
    EXPECT_NE(qr.find("&cIdToken=000000&cHashQRCode="), std::string::npos) << qr;
    EXPECT_EQ(antiga.NFe().infNFeSupl.urlChave, "");
    esperarAssinaturaValida(antiga.XMLAssinado());

    // Offline contingency: day, total and digest in the code.
    NotaFiscal& offline = nota("nfce-contingencia-offline");
    offline.Assinar();
    // The day 17 and the total 18.00 stand right after "|2|2|", where the online code goes
    // straight on to the CSC id.
    EXPECT_NE(offline.NFe().infNFeSupl.qrCode.find("|2|2|17|18.00|"), std::string::npos);
    esperarAssinaturaValida(offline.XMLAssinado());
}

// The signed text, byte for byte: the XML the note writes, signed by
// libxml2 and xmlsec called directly, and for an NFC-e the group with the
// QR code put after infNFe.
TEST_F(NoteCollection, TheSignedTextIsTheWrittenTextSignedByAPlainSigner) {
    // Signs with the same certificate as the component, but without any of its code, so the two
    // results can be compared.
    const AssinadorXmlsec direto(certificadoPadrao().pkcs12, "senha-teste");
    // From the document element on, without the trailing line break of a
    // plain libxml2 save.
    const auto documento = [](const std::string& xml) {
        // Cuts the declaration before "<NFe" and the line ends after the last tag; a text without
        // "<NFe" comes back whole, which makes the comparison fail visibly.
        const auto inicio = xml.find("<NFe");
        const auto fim = xml.find_last_not_of("\r\n");
        return inicio == std::string::npos ? xml : xml.substr(inicio, fim + 1 - inicio);
    };
    // Whatever stands between the signed element and the signature: the QR code group for an
    // NFC-e, nothing for model 55.
    const auto grupoSupl = [](const std::string& xml) {
        return str::Between(xml, "</infNFe>", "<Signature");
    };
    for (const char* amostra : {"nfce-minima", "nfce-cartao-troco", "nfce-contingencia-offline",
                                "nfe-icms-ipi-transporte", "nfe-referencia-exportacao"}) {
        SCOPED_TRACE(amostra);
        NotaFiscal& assinada = nota(amostra);
        assinada.Assinar();
        const std::string& xml = assinada.XMLAssinado();
        // An assertion that stops the test, because the last comparison cuts exactly the length of
        // the declaration off this text.
        ASSERT_TRUE(str::StartsStr(std::string(kDeclaracaoXMLUTF8) + "<NFe", xml));

        // A second note from the same sample yields the same unsigned text. RSA signing with this
        // method is deterministic, so equal text and key must give equal signatures.
        NotaFiscal& gemea = nota(amostra);
        std::string esperado = documento(direto.Assinar(gemea.GerarXML()));
        const std::string supl = grupoSupl(xml);
        // The group must be there exactly when the model is 65: present for an NFC-e, absent
        // otherwise.
        EXPECT_EQ(!supl.empty(), assinada.NFe().Ide.modelo == 65) << supl;
        const auto depois = esperado.find("</infNFe>") + std::string_view("</infNFe>").size();
        // The plain signer adds no QR code group, so the one from the note is put in the same
        // place. What is compared is thus infNFe and the signature; the group itself is tested
        // elsewhere.
        esperado.replace(depois, esperado.find("<Signature") - depois, supl);
        EXPECT_EQ(xml.substr(kDeclaracaoXMLUTF8.size()), esperado);
    }
}

TEST_F(NoteCollection, IndentedSettingNeverBreaksASignature) {
    nfe_.Configuracoes().Geral().IdentarXML = true;
    NotaFiscal& n = nota("nfce-cartao-troco");
    EXPECT_NE(n.GerarXML().find('\n'), std::string::npos);  // unsigned: indented as asked
    n.Assinar();
    // Line breaks added inside infNFe after the digest was taken would change the signed content,
    // so a signed text must verify despite the indent setting.
    esperarAssinaturaValida(n.XMLAssinado());
    // Generating again, now with a signature in the model, must also give back the text that was
    // signed, not an indented one.
    esperarAssinaturaValida(n.GerarXML());
}

TEST_F(NoteCollection, CertificateCnpjCheck) {
    NotaFiscal& n = nota("nfce-minima");
    n.NFe().Emit.CNPJCPF = "99888777000100";
    EXPECT_EQ(mensagemDe([&] { n.Assinar(); }),
              "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    // The check runs before the signer, so a refused note is left without any signature.
    EXPECT_EQ(n.NFe().signature.SignatureValue, "");
    // A hook before signing switches the check off.
    nfe_.SetOnAntesDeAssinar([](std::string&, std::string_view, std::string_view) {});
    // The other company's CNPJ is still in the note; the mere presence of a hook, even an empty
    // one, lets it be signed.
    EXPECT_NO_THROW(n.Assinar());
}

TEST_F(NoteCollection, CollectionStopsAtTheFirstFailure) {
    NotaFiscal& a = nota("nfce-minima");
    a.NFe().Emit.CNPJCPF = "99888777000100";
    NotaFiscal& b = nota("nfce-cartao-troco");
    EXPECT_THROW(nfe_.NotasFiscais().Assinar(), EZvDFeException);
    // Notes are handled in order and the error stops the loop, so the second note was not even
    // generated.
    EXPECT_EQ(b.XMLOriginal(), "");
    a.NFe().Emit.CNPJCPF = "11222333000181";
    // After the correction the whole collection can be signed again, with no need to rebuild the
    // notes.
    nfe_.NotasFiscais().Assinar();
    EXPECT_NO_THROW(nfe_.NotasFiscais().Validar());
}

TEST_F(NoteCollection, SigningSavesTheSignedFileWhenAsked) {
    auto& arquivos = nfe_.Configuracoes().Arquivos();
    arquivos.Salvar = true;
    NotaFiscal& n = nota("nfce-minima");
    n.Assinar();
    // Saving during signing does not set the note's file name; an explicit GravarXML does, as the
    // round trip test shows.
    EXPECT_EQ(n.NomeArq(), "");
    const std::string arquivo = caminho("NFe") + "/" + n.NumID() + "-nfe.xml";
    ASSERT_TRUE(fs::exists(arquivo));
    EXPECT_EQ(ler(arquivo), n.XMLAssinado());

    arquivos.SalvarApenasNFeProcessadas = true;
    NotaFiscal& m = nota("nfce-cartao-troco");
    m.Assinar();
    // With this setting a note that was merely signed is not written, although Salvar is still on.
    EXPECT_FALSE(fs::exists(caminho("NFe") + "/" + m.NumID() + "-nfe.xml"));
}

TEST_F(NoteCollection, ValidationMessages) {
    NotaFiscal& n = nota("nfce-minima");
    try {
        // Nothing was generated or signed yet, so there is no NFe to validate. The number in the
        // message is the note's nNF.
        n.Validar();
        FAIL();
    } catch (const EZvNFeException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Falha na validação dos dados da nota: 101\n\nNFe não encontrada no XML");
    }
    n.NFe().Emit.xNome.clear();
    // A missing name only raises an alert while signing; it is the validation afterwards that
    // refuses the note.
    n.Assinar();
    try {
        n.Validar();
        FAIL();
    } catch (const EZvNFeException& e) {
        // The exception carries the complete message as long as ExibirErroSchema has not been
        // turned off.
        EXPECT_EQ(std::string(e.what()), n.ErroValidacaoCompleto());
    }
    // The short message is built from the heading, a line break and the alerts of the generation.
    EXPECT_TRUE(
        str::StartsStr("Falha na validação dos dados da nota: 101\n" + n.Alertas(), n.ErroValidacao()));
    EXPECT_NE(n.Alertas().find("Nenhum valor informado"), std::string::npos) << n.Alertas();
    EXPECT_TRUE(str::StartsStr(n.ErroValidacao() + "\n", n.ErroValidacaoCompleto()));
    // The complete message is the short one plus the schema's details, which name the field at
    // fault.
    EXPECT_NE(n.ErroValidacaoCompleto().find("xNome"), std::string::npos);
    EXPECT_GT(n.ErroValidacaoCompleto().size(), n.ErroValidacao().size() + 10);

    nfe_.Configuracoes().Geral().ExibirErroSchema = false;
    // With the setting off the user sees the short message only.
    EXPECT_EQ(mensagemDe([&] { n.Validar(); }), n.ErroValidacao());
}

// The note just signed is validated without reading its text again: the
// first validation after a signing and a later one (which reads the text)
// say the same, and a text changed after the signing is the one validated.
TEST_F(NoteCollection, ValidatingTheNoteJustSignedGivesWhatItsTextGives) {
    // Turns both outcomes into a string, so that two validations can be compared whole, message
    // included.
    const auto validacao = [](NotaFiscal& n) {
        try {
            n.Validar();
            return std::string("válida");
        } catch (const EZvNFeException& e) {
            return std::string(e.what());
        }
    };
    for (const char* amostra : {"nfce-minima", "nfce-cartao-troco", "nfe-icms-ipi-transporte"}) {
        for (const bool invalida : {false, true}) {
            SCOPED_TRACE(std::string(amostra) + (invalida ? " sem xNome" : ""));
            NotaFiscal& n = nota(amostra);
            if (invalida) n.NFe().Emit.xNome.clear();
            n.Assinar();
            const std::string primeira = validacao(n);
            EXPECT_EQ(primeira == "válida", !invalida) << primeira;
            // The first validation may use what signing left in memory, while this one goes by the
            // text; a difference would mean that the two paths disagree.
            EXPECT_EQ(validacao(n), primeira);
            n.Assinar();
            // Signing again starts the cycle anew, so a result left over from before must not
            // change the answer.
            EXPECT_EQ(validacao(n), primeira);
        }
    }
    NotaFiscal& n = nota("nfce-minima");
    n.Assinar();
    std::string alterado = n.XMLAssinado();
    const std::string ambiente = "<tpAmb>2</tpAmb>";
    ASSERT_NE(alterado.find(ambiente), std::string::npos);
    alterado.replace(alterado.find(ambiente), ambiente.size(), "<tpAmb>9</tpAmb>");
    // Setting a text must discard whatever was kept from the signing; otherwise the earlier, valid
    // document would be validated and the 9 would go unnoticed.
    n.SetXMLAssinado(alterado);
    EXPECT_NE(validacao(n).find("tpAmb"), std::string::npos);
}

TEST_F(NoteCollection, ValidatingAProcessedNoteLeavesTheWrapperOut) {
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    n.LerXML(writeFixture(nfeFixture("nfce-autorizada")));
    EXPECT_TRUE(str::StartsStr(std::string(kDeclaracaoXMLUTF8) + "<nfeProc", n.XMLAssinado()));
    // The signed text begins with nfeProc, but only the NFe inside it is validated.
    EXPECT_NO_THROW(n.Validar());
}

TEST_F(NoteCollection, FileNames) {
    NotaFiscal& n = nota("nfce-minima");
    // The default name is built from the key, which does not exist before the XML is generated.
    EXPECT_EQ(mensagemDe([&] { n.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
    n.GerarXML();
    const std::string chave = n.NumID();
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(), caminho("NFe") + "/" + chave + "-nfe.xml");
    // A name that already has a path wins, and the folder in the second argument is ignored.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto("/outra/pasta/x.xml", caminho("ignorada")), "/outra/pasta/x.xml");
    // A bare name is joined to the folder, after the spaces around the folder are trimmed.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto("x.xml", "  " + caminho("aqui") + "  "),
              caminho("aqui") + "/x.xml");
    // By model and emission month when the settings say so.
    auto& arquivos = nfe_.Configuracoes().Arquivos();
    arquivos.SepararPorModelo = true;
    arquivos.SepararPorMes = true;
    arquivos.EmissaoPathNFe = true;
    // The sample was issued on 2024-05-17, so the folder is 202405 whatever day the test runs,
    // with the model's folder NFCe above it.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(), caminho("NFe") + "/NFCe/202405/" + chave + "-nfe.xml");
}

TEST_F(NoteCollection, SaveAndLoadRoundTrip) {
    NotaFiscal& n = nota("nfce-cartao-troco");
    n.Assinar();
    // An explicit save works although Salvar is off, as that setting governs only the automatic
    // one.
    ASSERT_TRUE(n.GravarXML());
    const std::string arquivo = caminho("NFe") + "/" + n.NumID() + "-nfe.xml";
    EXPECT_EQ(n.NomeArq(), arquivo);
    EXPECT_EQ(ler(arquivo), n.XMLAssinado());
    std::string stream = "conteúdo antigo";
    EXPECT_TRUE(n.GravarStream(stream));
    // The old content of the stream is replaced, not appended to.
    EXPECT_EQ(stream, n.XMLOriginal());

    TZvNFe outro;
    configurarComponente(outro, pasta_);
    outro.Configuracoes().Geral().ModeloDF = moNFCe;
    ASSERT_TRUE(outro.NotasFiscais().LoadFromFile(arquivo));
    ASSERT_EQ(outro.NotasFiscais().Count(), 1);
    NotaFiscal& lida = outro.NotasFiscais()[0];
    EXPECT_EQ(lida.NomeArq(), arquivo);
    EXPECT_EQ(lida.NumID(), n.NumID());
    EXPECT_EQ(lida.NFe().Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(lida.NFe().pag.Count(), 2);
    EXPECT_EQ(lida.NFe().infNFeSupl.qrCode, n.NFe().infNFeSupl.qrCode);
    // Regenerated from the document read, the text is the one signed.
    EXPECT_EQ(lida.XMLOriginal(), n.XMLAssinado());
    std::string erro;
    EXPECT_TRUE(outro.SSL().VerificarAssinatura(lida.XMLAssinado(), erro, "infNFe")) << erro;
    EXPECT_NO_THROW(lida.Validar());
}

TEST_F(NoteCollection, RegeneratingWithANewKeyRenamesTheFile) {
    NotaFiscal& n = nota("nfce-minima");
    n.GerarXML();
    // With an empty name the default one is used, in the folder given.
    n.GravarXML({}, caminho("lote"));
    EXPECT_EQ(n.NomeArq(), caminho("lote") + "/" + n.NumID() + "-nfe.xml");
    n.NFe().Ide.nNF = 999;
    n.GerarXML();
    // The name follows the new key but the folder "lote" is kept, although it is not the
    // configured one.
    EXPECT_EQ(n.NomeArq(), caminho("lote") + "/" + n.NumID() + "-nfe.xml");
    // The number takes nine digits from position 25 of the key, after 2 + 4 + 14 + 2 + 3 others.
    // It was 000000101 for note 101, so a different value shows that the key was computed anew.
    EXPECT_NE(n.NumID().substr(25, 9), "000000101");
}

TEST_F(NoteCollection, LoadingTextsOfSeveralDocuments) {
    // The declaration is removed because it may stand only at the start of a text, and these
    // pieces are joined below.
    const std::string a = RemoverDeclaracaoXML(writeFixture(nfeFixture("nfce-minima")));
    const std::string b = RemoverDeclaracaoXML(writeFixture(nfeFixture("nfe-icms-ipi-transporte")));
    const std::string proc = writeFixture(nfeFixture("nfce-autorizada"));
    TNotasFiscais& notas = nfe_.NotasFiscais();

    EXPECT_EQ(mensagemDe([&] { notas.LoadFromString("<nada/>"); }), "NFe não encontrada no XML");
    EXPECT_EQ(notas.Count(), 0);
    // False keeps each text as it was read instead of generating it again, which lets the pieces
    // be compared with their source.
    EXPECT_TRUE(notas.LoadFromString(a + "\r\n  " + b, false));
    ASSERT_EQ(notas.Count(), 2);
    EXPECT_EQ(notas[0].NFe().Ide.nNF, 101);
    EXPECT_EQ(notas[1].NFe().Ide.modelo, 55);
    EXPECT_EQ(notas[0].XMLOriginal(), std::string(kDeclaracaoXMLUTF8) + a);  // the piece ends at its tag
    EXPECT_THROW(notas.LoadFromString("<nada/>"), EZvNFeException);
    EXPECT_EQ(notas.Count(), 2) << "the notes loaded before stay";

    notas.Clear();
    EXPECT_TRUE(notas.LoadFromString(proc, false));
    ASSERT_EQ(notas.Count(), 1);
    EXPECT_EQ(notas[0].XMLAssinado(), std::string(kDeclaracaoXMLUTF8) + proc);
    EXPECT_EQ(notas[0].NFe().procNFe.nProt, "135240000000104");

    // A bare document followed by a processed one: two notes.
    notas.Clear();
    // The first piece must end at its own closing tag. If it ran on into the second, the protocol
    // 135240000000104 would be taken for that of note 101.
    notas.LoadFromString(a + RemoverDeclaracaoXML(proc), false);
    ASSERT_EQ(notas.Count(), 2);
    EXPECT_EQ(notas[0].NFe().Ide.nNF, 101);
    EXPECT_EQ(notas[0].NFe().procNFe.nProt, "");
    EXPECT_EQ(notas[1].NFe().Ide.nNF, 104);
    EXPECT_EQ(notas[1].NFe().procNFe.nProt, "135240000000104");
}

// A document signed elsewhere with a prefixed signature ("ds:Signature"),
// loaded and written again: the signature comes back with its prefix, its
// SignedInfo as signed, and still verifies.
TEST_F(NoteCollection, APrefixedSignatureIsKeptAndStillVerifies) {
    const std::string semAssinatura = nota("nfe-icms-ipi-transporte").GerarXML();
    // The sample must come out unsigned, or the outside signer would work on a text that already
    // has a signature.
    ASSERT_FALSE(XmlContemAssinatura(semAssinatura));
    AssinadorXmlsec assinador(certificadoPadrao().pkcs12, CertificadoTeste{}.senha);
    const std::string deFora = assinador.Assinar(semAssinatura, "ds");
    ASSERT_NE(deFora.find("<ds:Signature xmlns:ds="), std::string::npos) << deFora;
    std::string log;
    // Confirms the input first, so that a later failure can only come from loading and writing.
    ASSERT_EQ(verificarComXmlsec1(deFora, pasta_, log), 0) << log;

    TNotasFiscais& notas = nfe_.NotasFiscais();
    notas.Clear();
    ASSERT_TRUE(notas.LoadFromString(deFora));  // read, and the XML generated again
    NotaFiscal& lida = notas[0];
    EXPECT_EQ(lida.NFe().signature.Prefixo, "ds");
    EXPECT_TRUE(lida.AvisosLeitura().empty());
    const std::string escrito = lida.XMLOriginal();
    EXPECT_EQ(lida.XMLAssinado(), escrito) << "still a signed text";
    // The signature value is computed over SignedInfo, so its content must come back unchanged,
    // prefix included.
    auto signedInfo = [](const std::string& x) {
        return str::Between(x, "<ds:SignedInfo>", "</ds:SignedInfo>");
    };
    // Needed because two empty strings would also be equal in the next check.
    EXPECT_FALSE(signedInfo(escrito).empty()) << escrito;
    EXPECT_EQ(signedInfo(escrito), signedInfo(deFora));
    esperarAssinaturaValida(escrito);
    EXPECT_NO_THROW(lida.Validar());
}

// The same document with every element prefixed is found and read as its
// unprefixed twin; a text with no NF-e is refused.
TEST_F(NoteCollection, AFullyPrefixedDocumentLoadsAsItsTwin) {
    for (const char* amostra : {"nfce-autorizada", "nfe-icms-ipi-transporte"}) {
        SCOPED_TRACE(amostra);
        TNotasFiscais& notas = nfe_.NotasFiscais();
        notas.Clear();
        const std::string gemeo = nota(amostra).GerarXML();
        // The helper's note served only to produce the text; it must go, as the count of 2 below
        // covers the loaded notes alone.
        notas.Clear();
        const std::string prefixado = withNamespacePrefixes(gemeo);
        // Makes sure that the prefixes were really applied; otherwise both loads would read the
        // same kind of text.
        ASSERT_EQ(prefixado.find("</NFe>"), std::string::npos);
        ASSERT_TRUE(notas.LoadFromString(gemeo, false));
        ASSERT_TRUE(notas.LoadFromString(prefixado, false));
        ASSERT_EQ(notas.Count(), 2);
        EXPECT_EQ(notas[1].NumID(), notas[0].NumID());
        EXPECT_EQ(notas[1].NFe().Det.Count(), notas[0].NFe().Det.Count());
        EXPECT_EQ(notas[1].NFe().procNFe.nProt, notas[0].NFe().procNFe.nProt);
        EXPECT_EQ(notas[1].GerarXML(), notas[0].GerarXML()) << "written again, the same document";
        // The prefixes are not written back, and the one notice tells the user about it.
        ASSERT_EQ(notas[1].AvisosLeitura().size(), 1u);
        EXPECT_NE(notas[1].Alertas().find(notas[1].AvisosLeitura()[0]), std::string::npos)
            << "the notice is among the note's alerts";
    }
    // The root's name ends in "NFe", so a search for that ending alone would take this status
    // answer for a note.
    EXPECT_EQ(mensagemDe([&] {
                  nfe_.NotasFiscais().LoadFromString("<retConsSitNFe><cStat>217</cStat></retConsSitNFe>");
              }),
              "NFe não encontrada no XML");
}

// Loading generates the XML again from what was read: every sample comes
// back with nothing lost, and what the model cannot carry (an element it has
// no field for, a value it cannot hold) is named among the note's notices,
// never dropped in silence.
TEST_F(NoteCollection, WhatTheXmlWrittenAgainLacksIsReported) {
    TNotasFiscais& notas = nfe_.NotasFiscais();
    for (const NFeFixture& f : nfeFixtures()) {
        SCOPED_TRACE(f.name);
        notas.Clear();
        // Copied by value before Clear destroys the note it came from.
        const std::string xml = nota(f.name).GerarXML();
        notas.Clear();
        ASSERT_TRUE(notas.LoadFromString(xml));
        // An empty list for each sample: whatever its XML holds has a field in the model.
        EXPECT_EQ(notas[0].AvisosLeitura(), std::vector<std::string>{});
    }

    notas.Clear();
    std::string xml = nota("nfce-minima").GerarXML();
    notas.Clear();
    const auto p = xml.find("</xProd>");
    ASSERT_NE(p, std::string::npos);
    // "</xProd>" has 8 characters, so the new element lands right after the product's name, still
    // inside prod.
    xml.insert(p + 8, "<xCampoNovo>valor que o modelo não tem</xCampoNovo>");
    ASSERT_TRUE(notas.LoadFromString(xml));
    ASSERT_EQ(notas[0].AvisosLeitura().size(), 1u);
    const std::string& aviso = notas[0].AvisosLeitura()[0];
    EXPECT_TRUE(aviso.starts_with("O XML gerado de novo não leva o que foi lido em: ")) << aviso;
    // The notice gives the path of the lost element and its value, enough to find it in the
    // source.
    EXPECT_NE(aviso.find("infNFe/det/prod/xCampoNovo = \"valor que o modelo não tem\""), std::string::npos)
        << aviso;
    EXPECT_NE(notas[0].Alertas().find(aviso), std::string::npos);
    EXPECT_EQ(notas[0].XMLOriginal().find("xCampoNovo"), std::string::npos) << "written from the model";
}

TEST_F(NoteCollection, LoadFromFileWithoutDeclaration) {
    TNotasFiscais& notas = nfe_.NotasFiscais();
    notas.LoadFromString(writeFixture(nfeFixture("nfce-minima")), false);
    // Gives the earlier note a name of its own, to show below that loading a file names only the
    // notes it adds.
    notas[0].SetNomeArq("antes.xml");
    const std::string texto = RemoverDeclaracaoXML(writeFixture(nfeFixture("nfce-cartao-troco")));
    ASSERT_EQ(texto.find("<?xml"), std::string::npos);
    const std::string arquivo = gravar("sem-declaracao.xml", texto);
    EXPECT_TRUE(notas.LoadFromFile(arquivo, false));
    ASSERT_EQ(notas.Count(), 2);
    EXPECT_EQ(notas[0].NomeArq(), "antes.xml");
    // The note remembers the file it came from.
    EXPECT_EQ(notas[1].NomeArq(), arquivo);
    EXPECT_EQ(notas[1].NFe().Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(notas[1].NFe().Det[1].Prod.xProd, "PIZZA MUSSARELA GRANDE");
    EXPECT_THROW(notas.LoadFromFile(caminho("nao-existe.xml")), EZvNFeException);
}

TEST_F(NoteCollection, ReadingPreparesTheText) {
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    std::string xml = writeFixture(nfeFixture("nfce-minima"));
    // XML itself does not define &Eacute;, so the text has to be prepared before it can be parsed,
    // while &#39;, &#45; and &amp; must keep their meaning.
    xml = str::StringReplace(xml, "<xNome>PADARIA E LANCHONETE BOM SABOR LTDA</xNome>",
                             "<xNome>PADARIA D&#39;OESTE &amp; CAF&Eacute; &#45; LTDA</xNome>");
    n.LerXML(xml);
    EXPECT_EQ(n.NFe().Emit.xNome, "PADARIA D'OESTE & CAFÉ - LTDA");
    // A text that holds "&amp;lt;" reads as "&lt;", not "<".
    n.LerXML(str::StringReplace(xml, "CAF&Eacute;", "&amp;lt;"));
    // The entity is undone once, not twice: "&amp;lt;" ends as the four characters "&lt;".
    EXPECT_EQ(n.NFe().Emit.xNome, "PADARIA D'OESTE & &lt; - LTDA");
    // Reading again starts from an empty document.
    n.NFe().InfAdic.infAdFisco = "restou de antes";
    n.LerXML(xml);
    // The field set by hand is gone, because the document is cleared before the text is read into
    // it.
    EXPECT_EQ(n.NFe().InfAdic.infAdFisco, "");
}

TEST_F(NoteCollection, TxtFileOfTheCollection) {
    TNotasFiscais& notas = nfe_.NotasFiscais();
    // An empty collection returns false and creates no file.
    EXPECT_FALSE(notas.GravarTXT());
    EXPECT_FALSE(fs::exists(caminho("Docs/NFe.TXT")));
    nota("nfce-minima");
    nota("nfce-cartao-troco");
    EXPECT_TRUE(notas.GravarTXT());
    const std::string txt = ler(caminho("Docs/NFe.TXT"));
    // The first line carries the number of notes, 2 here.
    EXPECT_TRUE(str::StartsStr("NOTA FISCAL|2\r\n", txt)) << txt;
    // A note never generated before is written with the settings, as the XML is.
    NotaFiscal& nova = nota("nfce-minima");
    nova.GerarTXT();
    EXPECT_EQ(nova.NFe().Ide.modelo, 65);
    // Writing the TXT generates the XML as well, so the note has its text and model although
    // GerarXML was not called.
    EXPECT_NE(nova.XMLOriginal().find("<mod>65</mod>"), std::string::npos);
}

TEST_F(NoteCollection, PrintingThroughTheLinkedDanfe) {
    nfe_.Configuracoes().Geral().ModeloDF = moNFCe;
    NotaFiscal& n = nota("nfce-minima");
    EXPECT_EQ(mensagemDe([&] { n.Imprimir(); }), "Componente DANFCe não associado.");
    EXPECT_EQ(mensagemDe([&] { nfe_.NotasFiscais().Imprimir(); }), "Componente DANFE não associado.");
    // The same NFC-e note now gets the message for the other model, so it is the setting that
    // decides, not the note.
    nfe_.Configuracoes().Geral().ModeloDF = moNFe;
    EXPECT_EQ(mensagemDe([&] { n.Imprimir(); }), "Componente DANFe não associado.");
    DanfeGravado danfe;
    nfe_.SetDANFE(&danfe);
    // Linking works in both directions: the renderer also learns its component.
    EXPECT_EQ(danfe.ZvNFe(), &nfe_);
    n.Imprimir();
    nfe_.NotasFiscais().Imprimir();
    // A single note passes its own document; the collection makes one call with null, meaning all
    // its notes.
    EXPECT_EQ(danfe.impressos, (std::vector<const TNFe*>{&n.NFe(), nullptr}));
}

TEST_F(NoteCollection, MailingANote) {
    NotaFiscal& n = nota("nfce-minima");
    n.GerarXML();
    // Checked before anything is built, so a missing mail component fails at once.
    EXPECT_EQ(mensagemDe([&] { n.EnviarEmail("a@b.com", "Nota"); }), "Componente ZvMail não associado");
    MailGravado mail;
    nfe_.SetMAIL(&mail);
    n.EnviarEmail("cliente@x.com", "Sua NFC-e", {"Obrigado"}, true, {}, {"/tmp/extra.pdf"});
    const auto& p = mail.passos;
    const std::string anexoXml = "Attach:" + n.NumID() + "-nfe.xml=" + n.XMLOriginal();
    EXPECT_NE(std::find(p.begin(), p.end(), anexoXml), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), "AttachFile:/tmp/extra.pdf"), p.end());
    // The PDF was asked for, but no DANFE is linked yet, so the extra file is the only one
    // attached.
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [](auto& s) { return str::StartsStr("AttachFile:", s); }), 1);

    DanfeGravado danfe;
    // This time the link is made from the renderer's side, and the component must know of it too.
    danfe.SetZvNFe(&nfe_);
    EXPECT_EQ(nfe_.DANFE(), &danfe);
    // Emptied so that the PDF found below belongs to the second message.
    mail.passos.clear();
    n.EnviarEmail("cliente@x.com", "Sua NFC-e", {}, true);
    EXPECT_EQ(danfe.pdfs, std::vector<const TNFe*>{&n.NFe()});
    // The renderer leaves the path in ArquivoPDF, and the mail attaches the file from there.
    EXPECT_NE(std::find(mail.passos.begin(), mail.passos.end(), "AttachFile:/tmp/danfe-teste.pdf"),
              mail.passos.end());
}

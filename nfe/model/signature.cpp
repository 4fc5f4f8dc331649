#include "nfe/model/signature.h"

#include "nfe/model/dfe_types.h"
#include "platform/core/exceptions.h"

namespace zv {

namespace {

std::string algoritmo(std::string_view elemento, std::string_view uri) {
    return std::string(elemento) + " Algorithm=\"" + std::string(uri) + "\"/";
}

}  // namespace

void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source) {
    if (&Source == this) return;
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
}

void TSignature::Assign(const TSignature* Source) {
    if (!Source) throw EZvConvertError("Não é possível atribuir um objeto nulo a TSignature");
    Assign(*Source);
}

bool TSignature::GerarXML() {
    TGerador& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.FIgnorarTagIdentacao = std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") + kC14N +
                             "\"|/Transforms|/Reference|";
    // Groups with attributes and empty elements stay out of the alert path,
    // so the path is the same at every call.
    g.FIgnorarTagNivel =
        "|Signature xmlns|CanonicalizationMethod|SignatureMethod|Reference URI|Transform "
        "Algorithm|DigestMethod|";

    const std::string dsig = kNsXmlDSig;
    g.wGrupo("Signature xmlns=\"" + dsig + "\"", "XS01");
    g.wGrupo("SignedInfo", "XS02");
    g.wGrupo(algoritmo("CanonicalizationMethod", kC14N), "XS03");
    g.wGrupo(algoritmo("SignatureMethod", dsig + "rsa-sha1"), "XS05");
    g.wGrupo("Reference URI=\"" + URI + "\"", "XS07");
    g.wGrupo("Transforms", "XS10");
    g.wGrupo(algoritmo("Transform", dsig + "enveloped-signature"), "SX12");
    g.wGrupo(algoritmo("Transform", kC14N), "SX12");
    g.wGrupo("/Transforms");
    g.wGrupo(algoritmo("DigestMethod", dsig + "sha1"), "XS15");
    g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
    g.wGrupo("/Reference");
    g.wGrupo("/SignedInfo");
    g.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
    g.wGrupo("KeyInfo", "XS19");
    g.wGrupo("X509Data", "XS20");
    g.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", false);
    g.wGrupo("/X509Data");
    g.wGrupo("/KeyInfo");
    g.wGrupo("/Signature");
    return g.ListaDeAlertas.empty();
}

}  // namespace zv

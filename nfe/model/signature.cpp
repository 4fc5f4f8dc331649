/*
 * Writes the XML signature group from values the caller has already filled in; no digest or
 * signature is computed here. GerarXML sends each element in document order through Gerador, with
 * Prefixo put before every name, and reports success when the alert list is empty. SignatureValue
 * covers SignedInfo, so changing the algorithms or elements written there makes existing signature
 * values stop matching.
 */
#include "nfe/model/signature.h"

#include "nfe/model/dfe_types.h"
#include "platform/core/exceptions.h"

namespace zv {

namespace {

// The closing slash makes an empty element, so no matching "/" group follows it.
std::string algoritmo(std::string_view elemento, std::string_view uri) {
    return std::string(elemento) + " Algorithm=\"" + std::string(uri) + "\"/";
}

}  // namespace

// Gerador keeps its text and alerts; only the signature's own values are emptied.
void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
    Prefixo.clear();
}

void TSignature::Assign(const TSignature& Source) {
    if (&Source == this) return;
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
    Prefixo = Source.Prefixo;
}

void TSignature::Assign(const TSignature* Source) {
    // Thrown before any field changes, so the target keeps its values.
    if (!Source) throw EZvConvertError("Não é possível atribuir um objeto nulo a TSignature");
    Assign(*Source);
}

bool TSignature::GerarXML() {
    TGerador& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    const std::string dsig = kNsXmlDSig;
    // Every element name with the signature's prefix, when it has one.
    const std::string p = Prefixo.empty() ? std::string() : Prefixo + ":";
    // Prefixo "ds" gives "ds:Signature xmlns:ds=", an empty one "Signature xmlns=".
    const std::string xmlns = Prefixo.empty() ? std::string("xmlns") : "xmlns:" + Prefixo;
    // The entries carry the same prefix and spelling as the groups written below, so a renamed
    // group must be changed in both places.
    g.FIgnorarTagIdentacao = "|" + p + "Reference URI|" + p + "SignatureMethod|" + p +
                             "Transform Algorithm=\"" + kC14N + "\"|/" + p + "Transforms|/" + p +
                             "Reference|";
    // Groups with attributes and empty elements stay out of the alert path,
    // so the path is the same at every call.
    g.FIgnorarTagNivel = "|" + p + "Signature " + xmlns + "|" + p + "CanonicalizationMethod|" + p +
                         "SignatureMethod|" + p + "Reference URI|" + p + "Transform Algorithm|" + p +
                         "DigestMethod|";

    g.wGrupo(p + "Signature " + xmlns + "=\"" + dsig + "\"", "XS01");
    g.wGrupo(p + "SignedInfo", "XS02");
    g.wGrupo(algoritmo(p + "CanonicalizationMethod", kC14N), "XS03");
    // The algorithms are fixed: SignatureValue must have been made with RSA-SHA1 and DigestValue
    // with SHA-1.
    g.wGrupo(algoritmo(p + "SignatureMethod", dsig + "rsa-sha1"), "XS05");
    g.wGrupo(p + "Reference URI=\"" + URI + "\"", "XS07");
    g.wGrupo(p + "Transforms", "XS10");
    // Transforms apply in the order written: the signature is taken out of the document first,
    // then the rest is canonicalised for the digest.
    g.wGrupo(algoritmo(p + "Transform", dsig + "enveloped-signature"), "SX12");
    g.wGrupo(algoritmo(p + "Transform", kC14N), "SX12");
    g.wGrupo("/" + p + "Transforms");
    g.wGrupo(algoritmo(p + "DigestMethod", dsig + "sha1"), "XS15");
    g.wCampo(tcStr, "XS17", p + "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
    g.wGrupo("/" + p + "Reference");
    g.wGrupo("/" + p + "SignedInfo");
    g.wCampo(tcStr, "XS18", p + "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
    g.wGrupo(p + "KeyInfo", "XS19");
    g.wGrupo(p + "X509Data", "XS20");
    g.wCampo(tcStr, "XS21", p + "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", false);
    g.wGrupo("/" + p + "X509Data");
    g.wGrupo("/" + p + "KeyInfo");
    g.wGrupo("/" + p + "Signature");
    return g.ListaDeAlertas.empty();
}

}  // namespace zv

/*
 * Handles signed XML by searching and joining text, without building a document tree. One part
 * tests for a signature, builds an empty signature template and reads the Id its reference needs;
 * the other cuts an element out of a larger text and gives it a namespace when it has none in the
 * expected place. Positions from the str functions count from 1, with 0 for not found, while
 * std::string positions count from 0, so the code adds or subtracts 1 where the two meet.
 */
#include "nfe/model/dfe_xml_text.h"

#include "nfe/model/dfe_exception.h"
#include "nfe/model/nfe_namespaces.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Lets callers pass attributes with or without the blank that must part them from the tag name; an
// empty text adds nothing.
std::string withLeadingBlank(std::string_view attrs) {
    if (attrs.empty() || attrs.front() == ' ') return std::string(attrs);
    return " " + std::string(attrs);
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

// Finds the first start tag "<name" or "<prefix:name" (name compared without
// regard to case) from pos; gives the position of "<", the qualified name and
// the position just after the start tag's ">".
bool findStartTag(const std::string& xml, const std::string& name, std::size_t pos, std::size_t& lt,
                  std::string& qname, std::size_t& contentStart, bool& selfClosing) {
    const std::string upperName = str::UpperCase(name);
    while ((lt = xml.find('<', pos)) != std::string::npos) {
        std::size_t i = lt + 1;
        while (i < xml.size() && isNameChar(xml[i])) ++i;
        // End tags, comments and declarations have "/", "!" or "?" after "<", so their name comes
        // out empty and the search moves on.
        qname = xml.substr(lt + 1, i - lt - 1);
        const auto colon = qname.rfind(':');
        const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
        // The whole local name must match, so a search for "NFe" passes over "infNFe" but accepts
        // "ns2:NFe".
        if (!qname.empty() && str::UpperCase(local) == upperName) {
            const auto gt = xml.find('>', i);
            if (gt == std::string::npos) return false;
            selfClosing = gt > 0 && xml[gt - 1] == '/';
            contentStart = gt + 1;
            return true;
        }
        pos = lt + 1;
    }
    return false;
}

}  // namespace

bool XmlContemAssinatura(std::string_view xml) {
    const std::string minusculo = str::LowerCase(xml);
    // The text is already in lower case, so both names searched for must be too.
    return str::Pos("<signature", minusculo) > 0 || TemElementoNFe(minusculo, "signature");
}

std::string MontarTemplateAssinatura(std::string_view uri, bool comX509, std::string_view signatureAttrs,
                                     std::string_view signatureValueAttrs, TSSLDgst digest) {
    std::string signatureMethod, digestMethod;
    switch (digest) {
        case dgstSHA256:
            signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
            digestMethod = "http://www.w3.org/2001/04/xmlenc#sha256";
            break;
        case dgstSHA512:
            signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
            digestMethod = "http://www.w3.org/2001/04/xmlenc#sha512";
            break;
        // dgstSHA1 and dgstMD5 both take this SHA-1 pair, whose names lie in the basic signature
        // namespace, unlike the SHA-2 ones above.
        default:
            signatureMethod = std::string(kNsXmlDSig) + "rsa-sha1";
            digestMethod = std::string(kNsXmlDSig) + "sha1";
            break;
    }
    // The caller gives the Id without "#". An empty URI makes the reference cover the whole
    // document.
    const std::string reference = uri.empty() ? std::string() : "#" + std::string(uri);
    std::string t;
    t += "<Signature xmlns=\"" + std::string(kNsXmlDSig) + "\"" + withLeadingBlank(signatureAttrs) + ">";
    t += "<SignedInfo>";
    t += "<CanonicalizationMethod Algorithm=\"" + std::string(kC14N) + "\" />";
    t += "<SignatureMethod Algorithm=\"" + signatureMethod + "\" />";
    t += "<Reference URI=\"" + reference + "\">";
    t += "<Transforms>";
    // Takes the signature itself out of the digested data. Without it, filling in the values below
    // would change the very content that was digested.
    t += "<Transform Algorithm=\"" + std::string(kNsXmlDSig) + "enveloped-signature\" />";
    t += "<Transform Algorithm=\"" + std::string(kC14N) + "\" />";
    t += "</Transforms>";
    t += "<DigestMethod Algorithm=\"" + digestMethod + "\" />";
    // Left empty, like SignatureValue and the certificate, because its value depends on the
    // finished document.
    t += "<DigestValue></DigestValue>";
    t += "</Reference>";
    t += "</SignedInfo>";
    t += "<SignatureValue" + withLeadingBlank(signatureValueAttrs) + "></SignatureValue>";
    t += comX509 ? "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
                 : "<KeyInfo></KeyInfo>";
    t += "</Signature>";
    return t;
}

std::string ExtrairURIAssinatura(std::string_view xml, std::string_view docElement, std::string_view idAttr) {
    const std::string attr = idAttr.empty() ? std::string("Id") : std::string(idAttr);
    int start = 1;
    if (!docElement.empty()) {
        start = str::Pos("<" + std::string(docElement), xml);
        if (start == 0) return {};
    }
    const int at = str::Pos(attr + "=", xml, start);
    if (at == 0) return {};
    // First position after the equals sign. In <infNFe Id="NFe35"> the attribute is at 9, so this
    // is 12, the opening quote; the closing one is at 18 and the copy takes 5 characters from 13,
    // "NFe35".
    const int afterEq = at + static_cast<int>(attr.size()) + 1;
    const int open = str::Pos("\"", xml, afterEq);
    if (open == 0) throw EZvDFeException("Não encontrei inicio do URI: aspas inicial");
    const int close = str::Pos("\"", xml, open + 1);
    if (close == 0) throw EZvDFeException("Não encontrei inicio do URI: aspas final");
    return str::Copy(xml, open + 1, close - open - 1);
}

std::string ExtrairElementoDFe(std::string_view xml, std::string_view name, std::string_view ns) {
    std::string text(xml);
    std::string declaration;
    if (const int d = str::Pos("<?", text); d > 0) {
        const int e = str::Pos("?>", text, d);
        if (e > 0) {
            declaration = str::Copy(text, d, e + 2 - d);
            // Removed here and put back before the result, so a nested element still gets the
            // declaration of the outer text.
            str::Delete(text, d, e + 2 - d);
        }
    }
    const std::string n(name);
    std::string result;
    if (const int i = str::Pos("<" + n + " xmlns", text); i > 0) {
        const std::string closing = "</" + n + ">";
        const int j = str::Pos(closing, text, i);
        // Without a closing tag the result stays empty; the looser search below is not tried.
        if (j > 0) result = str::Copy(text, i, j + static_cast<int>(closing.size()) - i);
    } else {
        std::size_t lt = 0, contentStart = 0;
        std::string qname;
        bool selfClosing = false;
        if (findStartTag(text, n, 0, lt, qname, contentStart, selfClosing)) {
            std::string content;
            bool found = selfClosing;
            if (!selfClosing) {
                // Uses the name as written in the start tag, so <ns2:NFe> is matched with
                // </ns2:NFe>. The + 1 turns contentStart into a position counted from 1.
                const int close = str::PosText("</" + qname + ">", text, static_cast<int>(contentStart) + 1);
                if (close > 0) {
                    // In <a>xy</a> contentStart is 3 and close is 6, so the length is 6 - 1 - 3 =
                    // 2.
                    content = str::Copy(text, static_cast<int>(contentStart) + 1,
                                        close - 1 - static_cast<int>(contentStart));
                    found = true;
                }
            }
            // found is kept apart from content because an empty element is still a hit. The new
            // tags use the requested name, without the prefix or attributes of the original start
            // tag.
            if (found) result = "<" + n + " xmlns=\"" + std::string(ns) + "\">" + content + "</" + n + ">";
        }
    }
    if (!result.empty()) result = declaration + result;
    return result;
}

}  // namespace zv

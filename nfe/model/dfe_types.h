// Small types and names shared by the fiscal model and the signing code.
#pragma once

namespace zv {

// XML namespaces and algorithm names of the fiscal documents.
inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNsXmlDSig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Digest of an XML signature; the signature method follows it
// (RSA-SHA1, RSA-SHA256, RSA-SHA512).
enum TSSLDgst { dgstMD5, dgstSHA1, dgstSHA256, dgstSHA512 };

}  // namespace zv

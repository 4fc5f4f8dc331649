// The enveloped XML digital signature of a document: the four values of the
// signed XML and the writer of the "Signature" element around them, which the
// NF-e, event and voiding writers embed in their XML.
#pragma once

#include <string>

#include "nfe/model/gerador.h"

namespace zv {

class TSignature {
public:
    TSignature() = default;
    // A copy holds the four values and a generator of its own with default
    // options (as Assign does).
    TSignature(const TSignature& other) { Assign(other); }
    TSignature& operator=(const TSignature& other) {
        Assign(other);
        return *this;
    }

    TGerador Gerador;             // its own generator
    std::string URI;              // "#NFe" + access key
    std::string DigestValue;      // Base64, as in the signed XML
    std::string SignatureValue;   // Base64
    std::string X509Certificate;  // Base64
    // The namespace prefix the elements of the signature are written with
    // ("ds" gives <ds:Signature xmlns:ds="...">); empty: the default
    // namespace. A signature read with a prefix is written back with it, so
    // its SignedInfo, and with it the signature value, stays as signed.
    std::string Prefixo;

    // Empties the four values and the prefix.
    void Clear();
    // Copies the four values and the prefix; the generator and its options
    // are not copied.
    void Assign(const TSignature& Source);
    // A null source raises EZvConvertError.
    void Assign(const TSignature* Source);

    // Writes the "Signature" element into Gerador.ArquivoFormatoXML,
    // replacing what was there. True when the generator holds no alert
    // (alerts are kept across calls).
    bool GerarXML();
};

}  // namespace zv

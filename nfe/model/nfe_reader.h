// The NF-e/NFC-e XML reader: fills a TNFe from the text of a document of the
// layouts 2.00, 3.00, 3.10 and 4.00, bare ("NFe") or with its authorisation
// protocol ("nfeProc"). It reads through TLeitor, by the literal text of the
// tags, once the elements of the NF-e and of the signature written with a
// namespace prefix have been written without it (nfe_namespaces.h): absent
// groups and fields are no errors (they leave the document as it was, or
// read as empty, 0 or the zero date), codes missing from a code table
// convert to the table's value for an unknown code. Date-times keep the UTC
// offset written beside them, the protocol its Id, a billing group the
// elements it held, so a document read is written back as it came.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/leitor.h"
#include "nfe/model/nfe_document.h"

namespace zv {

// The error of a text that holds no NF-e (no infNFe element).
inline constexpr const char* kNFeNaoEncontrada = "NFe não encontrada no XML";

class TNFeR {
public:
    // A reader filling AOwner, which it does not own.
    explicit TNFeR(TNFe& AOwner) : NFe(AOwner) {}
    TNFeR(const TNFeR&) = delete;
    TNFeR& operator=(const TNFeR&) = delete;

    TLeitor Leitor;  // put the document's text into Leitor.Arquivo before LerXml
    TNFe& NFe;
    // What the last reading found that a document written again from NFe
    // will not carry (see TNFeNamespaces::avisos); empty as a rule.
    std::vector<std::string> Avisos;

    // Reads Leitor.Arquivo into NFe and returns true. The elements of the
    // NF-e and of the signature are found by namespace and local name,
    // whatever prefix the text gives them (the signature's prefix is kept in
    // NFe.signature.Prefixo). It does not reset the document: whatever the
    // text does not hold keeps its value, so each new reading starts from a
    // new TNFe. Errors are raised (EZvException): a text with no infNFe
    // element (kNFeNaoEncontrada), no digit in the infNFe "Id" ("Não
    // encontrei o atributo: Id"), a missing or bad "versao" ("Não encontrei
    // o atributo: versao"), a text that declares a prefix for those
    // namespaces and is not well-formed XML ("XML da NF-e inválido: ..."),
    // and EZvConvertError for a date, an item number or a day that does not
    // convert. The document then keeps what was read before the error; an
    // error inside an item leaves that item's text in Leitor.Arquivo.
    bool LerXml();
};

// The item elements ("<det nItem=" ... "</det>") of a document cut out one
// by one from the text between the first item and "<total" (CR LF pairs
// removed), each taken out of that text once read. The next item is found by
// resuming the search, so the cutting takes time in proportion to the text.
class TCorteItens {
public:
    explicit TCorteItens(std::string_view documento);

    // The next item element into E; false when no other item can be cut
    // (no "<det nItem=" left, or no "</det>" after it).
    bool Proximo(std::string& E);

private:
    // The text left: buf_[0, r_) (what lay between the items read, which
    // holds neither marker whole) followed by buf_[g_, end).
    std::string buf_;
    std::size_t r_ = 0;
    std::size_t g_ = 0;

    std::size_t tamanho() const { return r_ + (buf_.size() - g_); }
    std::size_t achar(std::string_view marca) const;
    std::string trecho(std::size_t de, std::size_t ate) const;
    void remover(std::size_t de, std::size_t ate);
};

}  // namespace zv

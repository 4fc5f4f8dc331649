// What the authority would refuse of a sale's note, found while the note is
// built and before its number is taken: a note refused here spends no
// number and writes nothing, and the cashier is told what to mend (split
// the sale, the product, the customer, the payment method, the shop's data
// or the station's settings).
//
//   - at most 990 items, the layout's limit;
//   - every item with a product of the shop, a product code, an NCM of 2 or
//     8 digits, a unit, a bar code that is a GTIN (8, 12, 13 or 14 digits,
//     its check digit right) or none, and a description that
//     is still a text of the layout once written (the writer drops accents,
//     symbols it cannot carry and blanks: "€" alone leaves nothing; an
//     emoji becomes "?", and a text of nothing but "?" and blanks says
//     nothing) of at most 120 characters;
//   - the customer's name as such a text of at most 60 characters (the
//     lengths as in production: homologation writes texts of its own in
//     the first item and the name), and the customer's address, when
//     the note carries it, complete: street, number, district, city code
//     (a code of the customer's state, its check digit right), city and
//     state;
//   - then the note itself, written whole as it would be sent but under a
//     placeholder number (the widest, so that it is as long as the note can
//     be), with a placeholder signature as long as the station's and its QR
//     code: checked against the layout's official schema (every field's
//     pattern, length and characters), and the authorisation message within
//     500 KB (512,000 characters). A field the schema refuses is named with
//     whose it is (the item's product, the customer, the payment method, the
//     shop, the settings).
//
//   conferirNotaAntesDoNumero(nfe, nota, itensSemProduto);  // throws NFCeNotaRecusada
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "nfce/nfce_builder.h"

namespace zv {

class NotaFiscal;
class TZvNFe;

// The note of the sale cannot be issued as the sale stands: the message
// says why and what to do, in the cashier's words.
class NFCeNotaRecusada : public NFCeBuildError {
public:
    using NFCeBuildError::NFCeBuildError;
};

inline constexpr int kMaximoDeItensNFCe = 990;
inline constexpr std::size_t kMaximoDoEnvio = 512000;

// The checks above on the note `nota` of `componente`, complete but for its
// number and numeric code; `semProduto` are the items whose product the
// build did not find. The note is left as it was (number, code, signature,
// QR code and XML). Throws NFCeNotaRecusada.
void conferirNotaAntesDoNumero(TZvNFe& componente, NotaFiscal& nota, const std::vector<ItemSemProduto>& semProduto);

// Whether a text is still a text of the layout once the writer has written
// it with these options: not empty, with none but the layout's characters,
// and something besides "?" (what the writer puts for a character it cannot
// carry) and blanks.
bool textoAceitoNaNota(const std::string& texto, bool retirarAcentos, bool retirarEspacos);

// How many characters of the layout a text takes once the writer has
// written it with these options (an escape counts as its character).
int tamanhoNaNota(const std::string& texto, bool retirarAcentos, bool retirarEspacos);

// An upper bound of the authorisation message of the note: the note written
// with the widest number and numeric code, a signature of the station's
// certificate and its QR code, and the batch around it. The note is left as
// it was.
std::size_t tamanhoDoEnvio(TZvNFe& componente, NotaFiscal& nota);

}  // namespace zv

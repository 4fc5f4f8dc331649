// What the authority would refuse of a sale's note, found while the note is
// built and before its number is taken: a note refused here spends no
// number and writes nothing, and the cashier is told what to mend (split
// the sale, the product, the customer).
//
//   - at most 990 items, the layout's limit;
//   - the authorisation message within 500 KB (512,000 characters): the
//     note as it is written with the widest number, plus its signature,
//     its QR code and the batch around it;
//   - every item with a product of the shop, a product code, an NCM of 2 or
//     8 digits, a unit, and a description that is still a text of the
//     layout once written (the writer drops accents, symbols it cannot
//     carry and blanks: "€" alone leaves nothing);
//   - the customer's name as such a text, and the customer's address, when
//     the note carries it, complete: street, number, district, city code,
//     city and state.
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
// build did not find. Throws NFCeNotaRecusada.
void conferirNotaAntesDoNumero(TZvNFe& componente, NotaFiscal& nota, const std::vector<ItemSemProduto>& semProduto);

// Whether a text is still a text of the layout once the writer has written
// it with these options: not empty, with none but the layout's characters.
bool textoAceitoNaNota(const std::string& texto, bool retirarAcentos, bool retirarEspacos);

// An upper bound of the authorisation message of the note: written with the
// widest number and numeric code, with the allowance of its signature (the
// station's certificate), its QR code and the batch. The note is left as it
// was (its number, code and texts).
std::size_t tamanhoDoEnvio(TZvNFe& componente, NotaFiscal& nota);

}  // namespace zv

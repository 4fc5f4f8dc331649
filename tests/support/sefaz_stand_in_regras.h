// The rules of the SEFAZ stand-in (support/sefaz_stand_in.h) on a note's
// content, as the authority applies them: each gives the rejection (code
// and reason) of the first rule the note breaks, or {0, ""}.
//   - somas: the items' values against the totals, the note's total against
//     its parts, an NFC-e's payments against its total and its change
//     (865 less than the total, 866 more without change, 869 a change that
//     is not the payments less the total);
//   - codigos: the issuer's state and city codes (247, 270-273), the
//     recipient's city code against its state (274, 275), the check digit
//     of a referenced note's key (547), and the items' bar codes, GTINs of
//     8, 12, 13 or 14 digits with their check digit (611, 612);
//   - contingencia: a note issued offline sent more than 24 hours after its
//     issue (704).
// libxml2 only, none of the program's fiscal code.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <utility>

namespace standin::sefaz_regras {

using Rejeicao = std::pair<int, std::string>;

inline constexpr long long kPrazoDaContingenciaSegundos = 24 * 60 * 60;

Rejeicao somas(xmlNode* nfe);
Rejeicao codigos(xmlNode* nfe);
// `emitida` and `agora` in seconds since 1970 (UTC).
Rejeicao contingencia(int modelo, int tpEmis, long long emitida, long long agora);

}  // namespace standin::sefaz_regras

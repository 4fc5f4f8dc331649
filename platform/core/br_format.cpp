/*
 * Reduces each input to its digits and pours them into a mask of "9" slots. The fixed-length
 * documents are first padded with zeros to the slot count, while telephones and state
 * registrations pick a mask by how many digits they have. When no mask fits a telephone or a
 * registration, the trimmed input is returned, so unusual numbers still print.
 */
#include "platform/core/br_format.h"

#include <vector>

#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Places the digits into the "9" slots of a mask; the mask's length in "9"s
// must match the digits.
std::string applyMask(std::string_view digits, std::string_view mask) {
    std::string out;
    std::size_t d = 0;
    // Each "9" takes the next digit and other characters are copied: "01310100" in "99999-999"
    // gives "01310-100". The index is not checked, so callers make the lengths agree beforehand,
    // by padding or by comparing sizes.
    for (char m : mask) {
        if (m == '9')
            out += digits[d++];
        else
            out += m;
    }
    return out;
}

// Counts the digits a mask takes, so that FormatarIE can compare it with the registration.
int slots(std::string_view mask) {
    int n = 0;
    for (char c : mask) n += c == '9';
    return n;
}

struct IEMasks {
    const char* uf;
    std::vector<const char*> masks;
};

// Built on the first call and shared afterwards. A state with two masks accepts two lengths, such
// as 8 or 9 digits in BA; the lengths must differ within a row, since the digit count alone
// selects the mask.
const std::vector<IEMasks>& ieMasks() {
    static const std::vector<IEMasks> table = {
        {"AC", {"99.999.999/999-99"}},
        {"AL", {"999999999"}},
        {"AP", {"999999999"}},
        {"AM", {"99.999.999-9"}},
        {"BA", {"999999-99", "9999999-99"}},
        {"CE", {"99999999-9"}},
        {"DF", {"99999999999-99"}},
        {"ES", {"999.999.99-9"}},
        {"GO", {"99.999.999-9"}},
        {"MA", {"999999999"}},
        {"MT", {"9999999999-9"}},
        {"MS", {"99.999.999-9"}},
        {"MG", {"999.999.999/9999"}},
        {"PA", {"99-999999-9"}},
        {"PB", {"99999999-9"}},
        {"PR", {"99999999-99"}},
        {"PE", {"9999999-99", "99.9.999.9999999-9"}},
        {"PI", {"999999999"}},
        {"RJ", {"99.999.99-9"}},
        {"RN", {"99.999.999-9", "99.9.999.999-9"}},
        {"RS", {"999/9999999"}},
        {"RO", {"999.99999-9", "9999999999999-9"}},
        {"RR", {"99999999-9"}},
        {"SC", {"999.999.999"}},
        {"SP", {"999.999.999.999"}},
        {"SE", {"99999999-9"}},
        {"TO", {"99999999999", "999999999"}},
    };
    return table;
}

}  // namespace

std::string FormatarCNPJ(std::string_view cnpj) {
    const std::string d = str::OnlyNumber(cnpj);
    if (d.empty()) return {};
    return applyMask(str::ZeroPad(d, 14), "99.999.999/9999-99");
}

std::string FormatarCPF(std::string_view cpf) {
    const std::string d = str::OnlyNumber(cpf);
    if (d.empty()) return {};
    return applyMask(str::ZeroPad(d, 11), "999.999.999-99");
}

std::string FormatarCNPJouCPF(std::string_view documento) {
    // Punctuation is not counted. Twelve digits already make a CNPJ, padded with two zeros, while
    // eleven or fewer are padded as a CPF.
    return str::OnlyNumber(documento).size() > 11 ? FormatarCNPJ(documento) : FormatarCPF(documento);
}

std::string FormatarCEP(int cep) {
    if (cep <= 0) return {};
    // An integer has lost its leading zeros, so 1310100 is padded to "01310100" before masking.
    return applyMask(str::ZeroPad(cep, 8), "99999-999");
}

std::string FormatarCEP(std::string_view cep) {
    const std::string d = str::OnlyNumber(cep);
    if (d.empty()) return {};
    return applyMask(str::ZeroPad(d, 8), "99999-999");
}

std::string FormatarFone(std::string_view fone) {
    std::string d = str::OnlyNumber(fone);
    // Tested before the trunk zero is dropped, because in 08001234567 the zero belongs to the
    // number.
    if (d.size() == 11 && d[0] == '0' && d[1] != '0' &&
        (d.compare(1, 3, "800") == 0 || d.compare(1, 3, "300") == 0 || d.compare(1, 3, "500") == 0 ||
         d.compare(1, 3, "900") == 0))
        return applyMask(d, "9999 999 9999");
    // "01133334444" loses its zero and is masked as ten digits, "(11) 3333-4444".
    if ((d.size() == 11 || d.size() == 12) && d[0] == '0') d.erase(0, 1);
    switch (d.size()) {
        case 8:
            return applyMask(d, "9999-9999");
        case 9:
            return applyMask(d, "99999-9999");
        case 10:
            return applyMask(d, "(99) 9999-9999");
        case 11:
            return applyMask(d, "(99) 99999-9999");
        default:
            // Returns the text as typed, so a zero dropped above is still there.
            return str::Trim(fone);
    }
}

std::string FormatarIE(std::string_view ie, std::string_view uf) {
    const std::string dado = str::Trim(ie);
    const std::string d = str::OnlyNumber(dado);
    if (d.empty() || str::SameText(dado, "ISENTO")) return dado;
    // Letters other than punctuation (SP rural producers "P-...") stay as given.
    for (char c : dado)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return dado;
    // The table holds upper-case letters, so " sp " has to be normalised to match.
    const std::string estado = str::UpperCase(str::Trim(uf));
    for (const IEMasks& m : ieMasks()) {
        if (estado != m.uf) continue;
        // No zero padding here: a registration must fill a mask exactly. Ten digits in RS,
        // "1234567890", become "123/4567890"; nine digits fit no RS mask and come back unchanged.
        for (const char* mask : m.masks)
            if (slots(mask) == static_cast<int>(d.size())) return applyMask(d, mask);
        break;
    }
    return dado;
}

}  // namespace zv

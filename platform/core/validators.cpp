/*
 * Validates Brazilian tax numbers, state registrations, GTINs, e-mails, postal codes, phones and
 * free text. The Validar* methods return an empty string for an accepted value and otherwise a
 * Portuguese message for the first rule that fails, so the order of their tests decides what the
 * operator reads. Document numbers are first reduced to digits, then measured, then handed to the
 * helpers of the unnamed namespace, which index without bounds checks and so depend on those
 * earlier steps. ValidarIE picks one helper per state from the UF, and most check digits come down
 * to a weighted sum passed to dv11. Nothing is kept between calls except constant tables.
 */
#include "platform/core/validators.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/br_states.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Plain subtraction with no check: i must be below d.size() and the byte must be 0-9, otherwise
// the result is not a digit and the sums built on it mean nothing.
int digitAt(std::string_view d, std::size_t i) { return d[i] - '0'; }

// Sum of the first weights.size() digits, each times its weight (left to right).
int weightedSum(std::string_view d, std::initializer_list<int> weights) {
    // d needs at least as many digits as there are weights. Digits beyond the weights are ignored,
    // which lets callers pass the whole number with its check digits still attached.
    int sum = 0;
    std::size_t i = 0;
    for (int w : weights) sum += digitAt(d, i++) * w;
    return sum;
}

// Weights n, n-1 ... 2 over the first n-1 digits.
int descendingSum(std::string_view d, int firstWeight) {
    // The loop stops at weight 2, so the digit after the last one summed is left out: firstWeight
    // 10 reads positions 0 to 8, and position 9 is the check digit to compare.
    int sum = 0;
    for (int w = firstWeight, i = 0; w >= 2; --w, ++i) sum += digitAt(d, static_cast<std::size_t>(i)) * w;
    return sum;
}

// The common rule: r = sum mod 11; 0 when r < 2, else 11 - r.
int dv11(int sum) {
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    // For example, a sum of 162 leaves 8 and gives 3.
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// pos counts from 0, unlike the 1-based positions of the text helpers.
bool checksAt(std::string_view d, std::size_t pos, int expected) { return digitAt(d, pos) == expected; }

// ---- CPF / CNPJ ---------------------------------------------------------

bool cpfDigitsOk(std::string_view d) {
    // The size test must stay first, because && then keeps the sums from reading past a short
    // text. The second sum starts at 11 and takes in the first check digit at position 9.
    return d.size() == 11 && checksAt(d, 9, dv11(descendingSum(d, 10))) &&
           checksAt(d, 10, dv11(descendingSum(d, 11)));
}

// The size is tested before the sums, which read up to 13 digits. The second sum includes the
// first check digit as typed, not dv1; this gives the same answer because the number passes only
// if both agree.
bool cnpjDigitsOk(std::string_view d) {
    if (d.size() != 14) return false;
    const int dv1 = dv11(weightedSum(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int dv2 = dv11(weightedSum(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return checksAt(d, 12, dv1) && checksAt(d, 13, dv2);
}

// ---- GS1 prefixes (first three digits of the GTIN-13 form) --------------

bool gs1PrefixAssigned(int p) {
    // Both ends of each pair are included, and a single prefix is written as a pair of equal
    // numbers. Leading zeros vanish in the conversion to int, so prefix 012 arrives as 12 and
    // falls in the first range, while 025 falls in a gap and is refused.
    static const std::vector<std::pair<int, int>> kRanges = {
        {0, 19},    {30, 39},   {60, 139},  {300, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 390},
        {400, 440}, {450, 471}, {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560},
        {569, 579}, {590, 590}, {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613},
        {615, 631}, {640, 649}, {680, 681}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771},
        {773, 773}, {775, 775}, {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860},
        {865, 865}, {867, 880}, {883, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 919},
        {930, 952}, {955, 955}, {958, 958}, {960, 969}, {977, 979},
    };
    return std::any_of(kRanges.begin(), kRanges.end(),
                       [p](const auto& r) { return p >= r.first && p <= r.second; });
}

// ---- State registrations --------------------------------------------------

// Thirteen digits with two check digits (Acre "01...", Federal District "07...").
bool ieThirteen(std::string_view d, std::string_view prefix) {
    // The first sum covers the 11 digits before the check digits and the second covers 12,
    // including the first check digit. The length test guards both.
    return d.size() == 13 && str::StartsStr(prefix, d) &&
           checksAt(d, 11, dv11(weightedSum(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) &&
           checksAt(d, 12, dv11(weightedSum(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// Also guarantees nine digits when it returns true, which ValidarIE relies on before it reads the
// third one.
bool ieAL(std::string_view d) {
    if (d.size() != 9 || !str::StartsStr("24", d)) return false;
    // Multiplying by 10 before the modulus gives 11 minus the remainder directly: a sum of 204
    // gives 2040 % 11 = 5, as dv11 does. Only the value 10 has to be folded to 0.
    const int dv = descendingSum(d, 9) * 10 % 11;
    return checksAt(d, 8, dv == 10 ? 0 : dv);
}

bool ieAP(std::string_view d) {
    if (d.size() != 9 || !str::StartsStr("03", d)) return false;
    // Safe to convert: eight digits fit an int. The leading zero drops out, so the limits below
    // are written with seven digits.
    const int n = str::StrToInt(d.substr(0, 8));
    // p is added to the weighted sum and dd replaces a result of 11. Numbers outside both ranges
    // keep 0 for each.
    int p = 0, dd = 0;
    if (n >= 3000001 && n <= 3017000) {
        p = 5;
    } else if (n >= 3017001 && n <= 3019022) {
        p = 9;
        dd = 1;
    }
    // For 03012345 the weighted sum is 74, p is 5, and 79 % 11 = 2 gives the digit 9. The value 11
    // appears when the total is a multiple of 11, and only there does dd matter.
    int dv = 11 - (p + descendingSum(d, 9)) % 11;
    if (dv == 10) dv = 0;
    if (dv == 11) dv = dd;
    return checksAt(d, 8, dv);
}

// The nine-digit rule shared by most states: weights 9..2, mod 11.
bool ieNine(std::string_view d, std::string_view prefix = {}) {
    // The check digit is the ninth, so the sum covers the eight before it.
    return d.size() == 9 && str::StartsStr(prefix, d) && checksAt(d, 8, dv11(descendingSum(d, 9)));
}

// Accepts eight or nine digits, the last two being check digits. One digit of the number chooses
// between modulus 10 and modulus 11 for both of them.
bool ieBA(std::string_view d) {
    if (d.size() != 8 && d.size() != 9) return false;
    const bool nine = d.size() == 9;
    // The deciding digit is the second of a nine-digit number but the first of an eight-digit one.
    // Values 6, 7 and 9 select modulus 11, the others modulus 10.
    const int kind = digitAt(d, nine ? 1 : 0);
    const bool mod10 = kind <= 5 || kind == 8;
    const int base = nine ? 7 : 6;  // digits before the two check digits
    auto dvOf = [&](int sum) {
        if (mod10) {
            const int r = sum % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return dv11(sum);
    };
    // The second check digit comes first, from the base digits alone.
    const int dv2 = dvOf(descendingSum(d, base + 1));
    // dv2 is appended to the base digits to calculate dv1, although in the number itself dv1
    // stands before dv2. For base 123456 the first sum is 77, so dv2 is 3; then 1234563 sums to
    // 104, so dv1 is 6 and the full number is 12345663.
    std::string withDv2(d.substr(0, static_cast<std::size_t>(base)));
    withDv2 += static_cast<char>('0' + dv2);
    const int dv1 = dvOf(descendingSum(withDv2, base + 2));
    return checksAt(d, static_cast<std::size_t>(base), dv1) &&
           checksAt(d, static_cast<std::size_t>(base + 1), dv2);
}

bool ieGO(std::string_view d) {
    if (d.size() != 9) return false;
    const int head = str::StrToInt(d.substr(0, 2));
    if (!(head == 10 || head == 11 || head == 15 || (head >= 20 && head <= 29))) return false;
    const int n = str::StrToInt(d.substr(0, 8));
    // This one number is accepted with either check digit, so it must be handled before the
    // general calculation.
    if (n == 11094402) return digitAt(d, 8) == 0 || digitAt(d, 8) == 1;
    const int r = descendingSum(d, 9) % 11;
    // Remainders 0 and 1 would give 11 and 10 and are replaced below. Remainder 1 becomes 1 only
    // for numbers inside the stated range and 0 elsewhere.
    int dv = 11 - r;
    if (r == 0) dv = 0;
    if (r == 1) dv = (n >= 10103105 && n <= 10119997) ? 1 : 0;
    return checksAt(d, 8, dv);
}

bool ieMT(std::string_view digits) {
    // PadLeft cuts a longer text to its first 11 bytes, so an overlong number must be refused
    // before padding or its extra digits would be lost unnoticed. Shorter numbers gain zeros in
    // front, which keeps the check digit last.
    if (digits.size() > 11) return false;
    const std::string d = str::PadLeft(digits, 11, '0');
    return checksAt(d, 10, dv11(weightedSum(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ieMS(std::string_view d) { return ieNine(d, "28") || ieNine(d, "50"); }

bool ieMG(std::string_view d) {
    if (d.size() != 13) return false;
    // First check digit: a zero goes in after the municipality code, then
    // weights 1, 2, 1, 2 ...; the digits of each product are added.
    std::string s = std::string(d.substr(0, 3)) + "0" + std::string(d.substr(3, 8));
    // s holds 12 digits, the inserted zero included. A product has at most two digits, so an 8
    // under weight 2 gives 16 and adds 1 + 6 = 7.
    int sum = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int prod = digitAt(s, i) * (i % 2 == 0 ? 1 : 2);
        sum += prod / 10 + prod % 10;
    }
    // The outer modulus turns 10 into 0 when the sum is a multiple of 10; a sum of 32 gives 8.
    const int dv1 = (10 - sum % 10) % 10;
    if (!checksAt(d, 11, dv1)) return false;
    // This sum goes back to d, without the inserted zero, and includes the first check digit that
    // was just confirmed.
    return checksAt(d, 12, dv11(weightedSum(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool iePR(std::string_view d) {
    // Eight digits feed the first check digit; the second sum adds that digit as its ninth.
    return d.size() == 10 && checksAt(d, 8, dv11(weightedSum(d, {3, 2, 7, 6, 5, 4, 3, 2}))) &&
           checksAt(d, 9, dv11(weightedSum(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

bool iePE(std::string_view d) {
    // Two layouts are told apart by length alone: nine digits with two check digits, or fourteen
    // with one.
    if (d.size() == 9)
        return checksAt(d, 7, dv11(descendingSum(d, 8))) && checksAt(d, 8, dv11(descendingSum(d, 9)));
    if (d.size() == 14) {
        // Not the dv11 rule: the difference runs from 1 to 11, and 10 and 11 lose ten, so
        // remainder 1 gives 0 but remainder 0 gives 1.
        int dv = 11 - weightedSum(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        if (dv > 9) dv -= 10;
        return checksAt(d, 13, dv);
    }
    return false;
}

bool ieRN(std::string_view d) {
    if (!str::StartsStr("20", d) || (d.size() != 9 && d.size() != 10)) return false;
    // The length doubles as the first weight, so a nine-digit number starts at 9 and a ten-digit
    // one at 10, with the check digit last in both.
    const int n = static_cast<int>(d.size());
    const int dv = descendingSum(d, n) * 10 % 11;
    return checksAt(d, static_cast<std::size_t>(n - 1), dv == 10 ? 0 : dv);
}

bool ieRJ(std::string_view d) {
    return d.size() == 8 && checksAt(d, 7, dv11(weightedSum(d, {2, 7, 6, 5, 4, 3, 2})));
}

bool ieRS(std::string_view d) {
    return d.size() == 10 && checksAt(d, 9, dv11(weightedSum(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ieRO(std::string_view d) {
    auto dvRO = [](int sum) {
        // Remainder 0 gives 11 and then 1, and remainder 1 gives 10 and then 0; dv11 would return
        // 0 for both.
        const int dv = 11 - sum % 11;
        return dv >= 10 ? dv - 10 : dv;
    };
    if (d.size() == 14) return checksAt(d, 13, dvRO(weightedSum(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
    // Earlier form: municipality (3), company (5), check digit over the company.
    if (d.size() == 9) return checksAt(d, 8, dvRO(weightedSum(d.substr(3), {6, 5, 4, 3, 2})));
    return false;
}

bool ieRR(std::string_view d) {
    // Weights rise from left to right and the remainder of 9 is itself the check digit, so it is
    // at most 8.
    return d.size() == 9 && str::StartsStr("24", d) &&
           checksAt(d, 8, weightedSum(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

bool ieSP(std::string_view d, bool rural) {
    // The remainder is used as it is, not subtracted from 11; a remainder of 10 becomes 0.
    auto dvSP = [](int sum) { return sum % 11 % 10; };
    if (rural) {
        // Rural producer: "P", 8 digits, check digit, 3 digits.
        return d.size() == 12 && checksAt(d, 8, dvSP(weightedSum(d, {1, 3, 4, 5, 6, 7, 8, 10})));
    }
    // Both forms share the check digit at position 8. Only this one has a second, at position 11,
    // whose sum covers the first as well.
    return d.size() == 12 && checksAt(d, 8, dvSP(weightedSum(d, {1, 3, 4, 5, 6, 7, 8, 10}))) &&
           checksAt(d, 11, dvSP(weightedSum(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ieTO(std::string_view d) {
    if (d.size() == 9) return ieNine(d);
    if (d.size() == 11) {
        // Digits three and four must be one of four codes. They are then left out of the sum,
        // which joins the first two digits to the six that follow the code.
        const auto kind = d.substr(2, 2);
        if (kind != "01" && kind != "02" && kind != "03" && kind != "99") return false;
        const std::string eight = std::string(d.substr(0, 2)) + std::string(d.substr(4, 6));
        return checksAt(d, 10, dv11(descendingSum(eight, 9)));
    }
    return false;
}

bool ieAM(std::string_view d) { return ieNine(d); }

}  // namespace

// Expects the digits without their check digit. Weights start at weightFrom on the rightmost digit
// and wrap after weightTo: 1234 with weights 2 to 3 sums 8 + 9 + 4 + 3 = 24 and gives 9. Returns
// -1 for a reversed weight range or a non-digit, and 0 for an empty text.
int TZvValidador::Modulo11(std::string_view digits, int weightFrom, int weightTo) {
    if (weightTo < weightFrom) return -1;
    int sum = 0, w = weightFrom;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it < '0' || *it > '9') return -1;
        sum += (*it - '0') * w;
        w = w == weightTo ? weightFrom : w + 1;
    }
    return dv11(sum);
}

// Expects the code without its check digit. Counting from the right puts weight 3 next to the
// check digit whatever the length, so one routine serves every GTIN size: 1234567 sums to 60 and
// gives 0. A non-digit returns -1.
int TZvValidador::DigitoGTIN(std::string_view digits) {
    int sum = 0, w = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it < '0' || *it > '9') return -1;
        sum += (*it - '0') * w;
        w = w == 3 ? 1 : 3;
    }
    return (10 - sum % 10) % 10;
}

std::string TZvValidador::ValidarCPF(std::string_view cpf) {
    // Anything but digits is dropped here, so punctuation is accepted anywhere and a text without
    // digits counts as not informed.
    const std::string d = FiltrarDigitos(cpf);
    if (d.empty()) return "CPF não informado";
    if (d.size() != 11) return "CPF deve ter 11 dígitos";
    if (!cpfDigitsOk(d)) return "CPF inválido: dígito verificador não confere";
    return {};
}

std::string TZvValidador::ValidarCNPJ(std::string_view cnpj) {
    const std::string d = FiltrarDigitos(cnpj);
    if (d.empty()) return "CNPJ não informado";
    if (d.size() != 14) return "CNPJ deve ter 14 dígitos";
    if (!cnpjDigitsOk(d)) return "CNPJ inválido: dígito verificador não confere";
    return {};
}

std::string TZvValidador::ValidarCNPJouCPF(std::string_view doc) {
    // The split is by digit count: 12 or 13 digits get the CNPJ length message, while an empty
    // text is reported as a missing CPF.
    return FiltrarDigitos(doc).size() > 11 ? ValidarCNPJ(doc) : ValidarCPF(doc);
}

std::string TZvValidador::ValidarGTIN(std::string_view gtin) {
    if (gtin.empty()) return "GTIN não informado";
    // Unlike the CPF and CNPJ, a GTIN is not filtered first, so blanks and hyphens are refused.
    // This test also keeps DigitoGTIN from returning -1 below.
    if (!str::IsAllDigits(gtin)) return "GTIN deve conter apenas dígitos";
    const auto n = gtin.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) return "GTIN deve ter 8, 12, 13 ou 14 dígitos";
    if (DigitoGTIN(gtin.substr(0, n - 1)) != gtin.back() - '0')
        return "GTIN inválido: dígito verificador não confere";
    return {};
}

// Looks only at the length and prefix; the check digit is the business of ValidarGTIN, so a caller
// that needs both must call both.
std::string TZvValidador::ValidarPrefixoGTIN(std::string_view gtin) {
    if (gtin.empty()) return "GTIN não informado";
    if (!str::IsAllDigits(gtin)) return "GTIN deve conter apenas dígitos";
    std::string thirteen;
    switch (gtin.size()) {
        case 8:
            // GTIN-8 numbers beginning with 0 or 2 are for restricted circulation.
            if (gtin[0] == '0' || gtin[0] == '2')
                return "Prefixo do GTIN inválido: " + std::string(gtin.substr(0, 3));
            // An eight-digit code is not padded: its own first three digits are looked up.
            thirteen = std::string(gtin);
            break;
        case 12:
            // The added zero shifts the prefix, so a code starting with 614 is looked up as 061,
            // which is also what the message shows.
            thirteen = "0";
            thirteen += gtin;
            break;
        case 13:
            thirteen = std::string(gtin);
            break;
        case 14:
            // The first of the 14 digits is not part of the prefix and is dropped.
            thirteen = std::string(gtin.substr(1));
            break;
        default:
            return "GTIN deve ter 8, 12, 13 ou 14 dígitos";
    }
    const std::string prefix = thirteen.substr(0, 3);
    if (!gs1PrefixAssigned(str::StrToInt(prefix))) return "Prefixo do GTIN inválido: " + prefix;
    return {};
}

std::string TZvValidador::ValidarEmail(std::string_view email) {
    static const std::string kInvalid = "E-mail inválido";
    if (email.empty()) return "E-mail não informado";
    if (email.size() > 254) return kInvalid;
    const auto at = email.find('@');
    // Exactly one @ is accepted, so the split below has no ambiguity. The text is not trimmed, and
    // a surrounding blank is refused by the character tests.
    if (at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return kInvalid;
    const auto local = email.substr(0, at);
    const auto domain = email.substr(at + 1);
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return kInvalid;
    // Besides ASCII letters and digits only these characters may stand before the @; the bytes of
    // accented UTF-8 letters are refused.
    static const std::string_view kLocalExtra = "!#$%&'*+/=?^_`{|}~.-";
    for (char c : local) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && kLocalExtra.find(c) == std::string_view::npos) return kInvalid;
    }
    // Domain: two or more labels of letters, digits and inner hyphens; the
    // last label letters only, two at least.
    if (domain.empty() || domain.size() > 253) return kInvalid;
    std::size_t start = 0;
    int labels = 0;
    while (true) {
        const auto dot = domain.find('.', start);
        const auto label =
            domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // The empty-label test catches a dot at either end of the domain and two dots in a row.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return kInvalid;
        for (char c : label) {
            const bool ok =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            if (!ok) return kInvalid;
        }
        ++labels;
        if (dot == std::string_view::npos) {
            if (label.size() < 2) return kInvalid;
            for (char c : label)
                if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return kInvalid;
            break;
        }
        start = dot + 1;
    }
    // A domain without a dot passes the loop as one label, so the count refuses it here.
    return labels >= 2 ? std::string() : kInvalid;
}

std::string TZvValidador::ValidarUF(std::string_view uf) {
    if (uf.empty()) return "UF não informada";
    if (!IsBrStateUF(uf)) return "UF inválida: " + std::string(uf);
    return {};
}

std::string TZvValidador::ValidarIE(std::string_view ie, std::string_view uf) {
    // The UF comes first because the rules below depend on it; a bad UF is reported even when the
    // registration is empty.
    if (auto m = ValidarUF(uf); !m.empty()) return m;
    const std::string text = str::Trim(ie);
    if (text.empty()) return "Inscrição Estadual não informada";
    // Accepted for any valid UF, in upper or lower case, before the characters are examined.
    if (str::SameText(text, "ISENTO")) return {};
    bool rural = false;
    std::string d;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // The P counts only once, before the first digit and for SP. It is recorded in rural
            // and not stored, so d holds digits only, as the helpers require.
            d += c;
        } else if ((c == 'P' || c == 'p') && d.empty() && !rural && uf == "SP") {
            rural = true;
        } else if (c != '.' && c != '-' && c != '/' && c != ' ') {
            return "Inscrição Estadual com caracteres inválidos";
        }
    }
    // Punctuation alone, or a lone P for SP, ends up here without digits.
    if (d.empty()) return "Inscrição Estadual não informada";
    // Starts false, so a UF that matches no branch below is refused.
    bool ok = false;
    // In the AL branch the order matters: d[2] is read only after ieAL has confirmed nine digits.
    const std::string u(uf);
    if (u == "AC")
        ok = ieThirteen(d, "01");
    else if (u == "AL")
        ok = ieAL(d) && std::string_view("03578").find(d[2]) != std::string_view::npos;
    else if (u == "AP")
        ok = ieAP(d);
    else if (u == "AM")
        ok = ieAM(d);
    else if (u == "BA")
        ok = ieBA(d);
    else if (u == "CE" || u == "ES" || u == "PB" || u == "PI" || u == "SC" || u == "SE")
        ok = ieNine(d);
    else if (u == "DF")
        ok = ieThirteen(d, "07");
    else if (u == "GO")
        ok = ieGO(d);
    else if (u == "MA")
        ok = ieNine(d, "12");
    else if (u == "MT")
        ok = ieMT(d);
    else if (u == "MS")
        ok = ieMS(d);
    else if (u == "MG")
        ok = ieMG(d);
    else if (u == "PA")
        ok = ieNine(d, "15");
    else if (u == "PR")
        ok = iePR(d);
    else if (u == "PE")
        ok = iePE(d);
    else if (u == "RJ")
        ok = ieRJ(d);
    else if (u == "RN")
        ok = ieRN(d);
    else if (u == "RS")
        ok = ieRS(d);
    else if (u == "RO")
        ok = ieRO(d);
    else if (u == "RR")
        ok = ieRR(d);
    else if (u == "SP")
        ok = ieSP(d, rural);
    else if (u == "TO")
        ok = ieTO(d);
    if (!ok) return "Inscrição Estadual inválida para a UF " + u;
    return {};
}

namespace {

// Only digits and the punctuation `allowed` between them.
bool onlyDigitsAnd(std::string_view text, std::string_view allowed) {
    // Position and number of the punctuation marks are not checked, and an empty text passes, so
    // callers test for missing digits themselves.
    return std::all_of(text.begin(), text.end(), [allowed](char c) {
        return (c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos;
    });
}

}  // namespace

std::string TZvValidador::ValidarCEP(std::string_view cep) {
    const std::string d = FiltrarDigitos(cep);
    // Tested before the characters, so a text of letters alone is reported as missing, while
    // letters mixed with digits get the message about invalid characters.
    if (d.empty()) return "CEP não informado";
    if (!onlyDigitsAnd(cep, "-. ")) return "CEP com caracteres inválidos: use só os 8 dígitos";
    if (d.size() != 8) return "CEP deve ter 8 dígitos";
    return {};
}

std::string TZvValidador::ValidarFone(std::string_view fone) {
    std::string d = FiltrarDigitos(fone);
    if (d.empty()) return "Telefone não informado";
    const std::size_t start = fone.find_first_not_of(' ');
    // Only a plus as the first non-blank character marks an international number. The check below
    // starts after it, so a second plus is refused.
    const bool international = start != std::string_view::npos && fone[start] == '+';
    if (!onlyDigitsAnd(international ? fone.substr(start + 1) : fone, "()-. "))
        return "Telefone com caracteres inválidos: use só os dígitos, com o DDD se preciso";
    if (international) {
        if (d.rfind("55", 0) != 0) return "Telefone de outro país não é aceito";
        // The country code is removed only after a plus; without one, a leading 55 is read as an
        // area code. Typing just +55 leaves d empty, which the later steps must tolerate.
        d.erase(0, 2);
    }
    // Compared before the trunk zero is removed, since that step would strip the first digit of
    // these prefixes.
    static constexpr std::string_view kSpecial[] = {"0800", "0300", "0500", "0900"};
    for (std::string_view p : kSpecial)
        if (d.rfind(p, 0) == 0)
            return d.size() == 11 ? std::string() : "Telefone " + std::string(p) + " deve ter 11 dígitos";
    // Only one zero goes: a trunk zero, a two-digit DDD and nine digits make 12, which becomes the
    // accepted 11.
    if (!d.empty() && d.front() == '0') d.erase(0, 1);  // trunk prefix
    if (d.size() < 8 || d.size() > 11) return "Telefone deve ter 8 ou 9 dígitos, ou 10 ou 11 com o DDD";
    if (d.size() >= 10 && (d[0] == '0' || d[1] == '0')) return "DDD do telefone inválido";
    // From 10 digits on, the first two are the DDD; 8 or 9 digits are already the local number.
    // Only the nine-digit form has its first digit checked.
    const std::string local = d.size() >= 10 ? d.substr(2) : d;
    if (local.size() == 9 && local.front() != '9') return "Celular de 9 dígitos deve começar com 9";
    return {};
}

std::string TZvValidador::ValidarTexto(std::string_view campo, std::string_view texto,
                                       std::size_t maxCaracteres, bool multilinha) {
    const std::string nome(campo);
    // Must precede the length count, because Utf8Length counts each invalid byte as a character.
    if (!str::IsValidUtf8(texto)) return "O campo " + nome + " contém caracteres inválidos";
    // Read as unsigned so that the bytes of accented letters, 0x80 and above, do not turn negative
    // and fall below 0x20.
    for (unsigned char c : texto) {
        if (c == 0) return "O campo " + nome + " contém um caractere nulo, que não pode ser gravado";
        // Tab is treated like a line break: allowed only with multilinha. The null byte and 0x7F
        // are refused in either mode.
        const bool lineBreak = c == '\r' || c == '\n' || c == '\t';
        if ((c < 0x20 && !(multilinha && lineBreak)) || c == 0x7F)
            return "O campo " + nome + " contém um caractere de controle, que não pode ser gravado";
    }
    // The limit is in characters, not bytes: São counts as 3 although it takes 4 bytes.
    const auto n = static_cast<std::size_t>(str::Utf8Length(texto));
    if (n > maxCaracteres)
        return "O campo " + nome + " aceita no máximo " + std::to_string(maxCaracteres) +
               " caracteres (tem " + std::to_string(n) + ")";
    return {};
}

// Keeps the digits in their order, which gives the validators the digits-only text that digitAt
// needs.
std::string FiltrarDigitos(std::string_view text) { return str::OnlyNumber(text); }

bool CPFConfere(std::string_view text) { return TZvValidador::CPFValido(text); }

bool CNPJConfere(std::string_view text) { return TZvValidador::CNPJValido(text); }

// The CNPJ test runs only when the CPF test has failed.
bool CPFouCNPJConfere(std::string_view text) { return CPFConfere(text) || CNPJConfere(text); }

}  // namespace zv

/*
 * Tests coded note fields against tables, ranges and check digits, and keeps no state between
 * calls. Several numeric codes are turned to text or split by division so that their parts can be
 * compared; text codes have their length tested before positions are read. The municipality check
 * builds on the state check. The year windows read the clock, so the answer for the same number
 * can change with the year. The document, state registration and GTIN checks only forward to
 * TZvValidador.
 */
#include "nfe/model/field_checks.h"

#include <algorithm>
#include <array>

#include "platform/core/br_states.h"
#include "platform/core/date_time.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {
namespace {

// Municipalities created with codes that carry no check digit.
constexpr std::array<int, 9> kMunicipiosSemDV = {2201919, 2202251, 2201988, 2611533, 3117836,
                                                 3152131, 4305871, 5203939, 5203962};

// Plain integers, so a code written 0132 is 132 here. The array size must match the entries: a
// count set too high fills the rest with 0, and country 0 would then be on the list.
constexpr std::array<int, 254> kPaises = {
    132,  175,  230,  310,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  699,  728,
    736,  779,  809,  817,  833,  850,  876,  884,  906,  930,  973,  981,  990,  1015, 1058, 1082, 1112,
    1155, 1198, 1279, 1376, 1414, 1457, 1490, 1504, 1508, 1511, 1538, 1546, 1589, 1600, 1619, 1635, 1651,
    1694, 1732, 1775, 1830, 1872, 1902, 1937, 1953, 1961, 1988, 1996, 2003, 2291, 2321, 2356, 2399, 2402,
    2437, 2445, 2453, 2461, 2470, 2496, 2518, 2534, 2550, 2593, 2674, 2712, 2755, 2810, 2852, 2895, 2917,
    2933, 2976, 3018, 3050, 3093, 3131, 3174, 3255, 3298, 3310, 3344, 3379, 3417, 3450, 3514, 3557, 3573,
    3595, 3611, 3654, 3697, 3727, 3751, 3794, 3832, 3867, 3913, 3964, 3999, 4030, 4111, 4200, 4235, 4260,
    4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525, 4553, 4588, 4618, 4642, 4677, 4723,
    4740, 4766, 4774, 4855, 4880, 4885, 4901, 4936, 4944, 4952, 4979, 4985, 4995, 5010, 5053, 5070, 5088,
    5118, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5452, 5487, 5517, 5568, 5665, 5738, 5754, 5762,
    5780, 5800, 5860, 5894, 5932, 5991, 6033, 6076, 6114, 6238, 6254, 6289, 6408, 6475, 6602, 6653, 6700,
    6750, 6769, 6777, 6781, 6858, 6874, 6904, 6912, 6955, 6971, 6980, 6998, 7005, 7056, 7102, 7153, 7200,
    7285, 7315, 7358, 7370, 7412, 7447, 7480, 7501, 7544, 7560, 7595, 7600, 7641, 7676, 7706, 7722, 7765,
    7803, 7820, 7838, 7889, 7919, 7951, 8001, 8052, 8109, 8150, 8206, 8230, 8249, 8273, 8281, 8311, 8338,
    8451, 8478, 8486, 8508, 8583, 8630, 8664, 8702, 8737, 8885, 8907, 8958, 9903, 9946, 9950, 9970};

// Items of the ISSQN service list: group and its item ranges.
struct ServiceGroup {
    int group;
    int from, to;
};
// A group with a gap takes two rows: group 7 has items 1 to 13 and 16 to 22, so 713 and 716 pass
// and 714 fails.
constexpr ServiceGroup kServicos[] = {
    {1, 1, 8},   {2, 1, 1},   {3, 2, 5},  {4, 1, 23},  {5, 1, 9},   {6, 1, 5},   {7, 1, 13},
    {7, 16, 22}, {8, 1, 2},   {9, 1, 3},  {10, 1, 10}, {11, 1, 4},  {12, 1, 17}, {13, 2, 5},
    {14, 1, 13}, {15, 1, 18}, {16, 1, 1}, {17, 1, 6},  {17, 8, 24}, {18, 1, 1},  {19, 1, 1},
    {20, 1, 1},  {21, 1, 1},  {22, 1, 1}, {23, 1, 1},  {24, 1, 1},  {25, 1, 4},  {26, 1, 1},
    {27, 1, 1},  {28, 1, 1},  {29, 1, 1}, {30, 1, 1},  {31, 1, 1},  {32, 1, 1},  {33, 1, 1},
    {34, 1, 1},  {35, 1, 1},  {36, 1, 1}, {37, 1, 1},  {38, 1, 1},  {39, 1, 1},  {40, 1, 1},
};

// Linear search, so the tables need not stay sorted when a code is added.
template <class C, class V>
bool contains(const C& c, const V& v) {
    return std::find(std::begin(c), std::end(c), v) != std::end(c);
}

int twoDigitYear() { return YearOf(Now()) % 100; }

}  // namespace

// 90 and 91 are accepted ahead of the state table, so a municipality code starting with them also
// gets past its state test.
bool CodigoUFValido(int cUF) { return cUF == 90 || cUF == 91 || FindBrState(cUF) != nullptr; }

bool SiglaUFValida(std::string_view uf) { return uf == "EX" || IsBrStateUF(uf); }

bool CodigoMunicipioValido(int cMun) {
    if (cMun == 9999999) return true;
    const std::string s = std::to_string(cMun);
    const std::string six = str::Copy(s, 1, 6);
    // A code that shares its first six digits with a listed one must equal it: 2201919 passes,
    // while 2201910 is refused here and never reaches the check digit test.
    for (int listed : kMunicipiosSemDV)
        if (str::StartsStr(six, std::to_string(listed))) return contains(kMunicipiosSemDV, cMun);
    // The digit test is needed besides the length, since -123456 also has seven characters.
    if (s.size() != 7 || !str::IsAllDigits(s)) return false;
    if (!CodigoUFValido(str::StrToInt(s.substr(0, 2))) || s.substr(2, 4) == "0000") return false;
    // Weights 1 and 2 alternate and a two-digit product counts as the sum of its digits. For
    // 3550308: 3 + 1 (from 10) + 5 + 0 + 3 + 0 = 12, remainder 2, and 10 - 2 = 8 matches the last
    // digit.
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        const int p = (s[static_cast<std::size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 2);
        sum += p > 9 ? p / 10 + p % 10 : p;
    }
    const int r = sum % 10;
    return (r == 0 ? 0 : 10 - r) == s[6] - '0';
}

int CodigoPaisValido(int cPais) {
    // Refused first because % keeps the sign, and a negative remainder has no four-digit text to
    // take a check digit from.
    if (cPais < 0) return -1;
    if (contains(kPaises, cPais % 10000)) return 1;
    const std::string s = str::ZeroPad(cPais % 10000, 4);
    return TZvValidador::Modulo11(s.substr(0, 3)) == s[3] - '0' ? 0 : -1;
}

bool AAMMValido(std::string_view aamm) {
    if (aamm.size() != 4 || !str::IsAllDigits(aamm)) return false;
    const int mes = str::StrToInt(aamm.substr(2, 2));
    return mes >= 1 && mes <= 12;
}

bool NumeroREValido(std::string_view nRE) {
    if (nRE.empty() || nRE == "000000000000") return true;
    if (nRE.size() != 12 || !str::IsAllDigits(nRE)) return false;
    // With a current year ending in 30, the first two digits may be 29, 30 or 31. Digits 3 to 9
    // are not looked at beyond being digits.
    const int ano = str::StrToInt(nRE.substr(0, 2));
    const int atual = twoDigitYear();
    const int seq = str::StrToInt(nRE.substr(9, 3));
    return ano >= atual - 1 && ano <= atual + 1 && seq >= 1 && seq <= 999;
}

bool NumeroDrawbackValido(std::string_view nDraw) {
    std::string d = str::OnlyNumber(nDraw);
    // The eleven digits 20300012345 become 300012345, so the year is read as 30 in both lengths.
    if (d.size() == 11) d = d.substr(2);
    if (d.size() != 9) return false;
    const int ano = str::StrToInt(d.substr(0, 2));
    const int atual = twoDigitYear();
    if (ano < atual - 2 || ano > atual + 2) return false;
    return TZvValidador::Modulo11(d.substr(0, 8)) == d[8] - '0';
}

bool NumeroRECOPIValido(std::string_view nRECOPI) {
    const std::string d = str::OnlyNumber(nRECOPI);
    if (d.size() != 20) return false;
    // The second check digit is computed over 19 digits, the first check digit among them, so the
    // two depend on each other in this order.
    return TZvValidador::Modulo11(d.substr(0, 18), 1, 18) == d[18] - '0' &&
           TZvValidador::Modulo11(d.substr(0, 19), 1, 19) == d[19] - '0';
}

bool CodigoNVEValido(std::string_view nve) {
    if (nve.size() != 6) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return letter(nve[0]) && letter(nve[1]) && str::IsAllDigits(nve.substr(2));
}

bool CodigoListaServicoValido(int item) {
    // 1402 splits into group 14, item 2. A negative value matches no row, as its group comes out
    // zero or negative.
    const int group = item / 100, sub = item % 100;
    return std::any_of(std::begin(kServicos), std::end(kServicos), [&](const ServiceGroup& g) {
        return g.group == group && sub >= g.from && sub <= g.to;
    });
}

bool ModeloRefNFValido(int modelo, double versao) {
    return versao >= 4.0 ? (modelo == 1 || modelo == 2) : modelo == 1;
}

bool InscricaoSuframaValida(std::string_view isuf) {
    const std::string d = str::OnlyNumber(isuf);
    if (d.size() < 9) return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += (d[static_cast<std::size_t>(i)] - '0') * (9 - i);
    int dv = 11 - sum % 11;
    if (dv > 9) dv = 0;
    return dv == d[8] - '0';
}

bool ApenasDigitos(std::string_view text) { return str::IsAllDigits(text); }

bool CNPJValido(std::string_view cnpj) { return TZvValidador::CNPJValido(cnpj); }
bool CPFValido(std::string_view cpf) { return TZvValidador::CPFValido(cpf); }
bool CNPJouCPFValido(std::string_view doc) { return TZvValidador::CNPJouCPFValido(doc); }
// Both arguments are text, so a call with registration and state swapped would still compile.
bool InscricaoEstadualValida(std::string_view ie, std::string_view uf) {
    return TZvValidador::IEValida(ie, uf);
}
bool GTINValido(std::string_view gtin) { return TZvValidador::GTINValido(gtin); }
bool PrefixoGTINValido(std::string_view gtin) { return TZvValidador::PrefixoGTINValido(gtin); }

}  // namespace zv

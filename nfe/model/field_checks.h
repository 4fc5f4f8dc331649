// Checks of coded fields of a note, used by the XML writer and the
// business-rule validation. They return false (or -1) for bad input and
// never raise.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// IBGE state codes of the 27 states, 90 and 91.
bool CodigoUFValido(int cUF);
// The 27 UF letters and "EX" (abroad), case-sensitive.
bool SiglaUFValida(std::string_view uf);
// 9999999 (abroad), the listed codes without a check digit, or 7 digits with
// a known state, digits 3-6 not "0000" and the right check digit.
bool CodigoMunicipioValido(int cMun);
// 1 when on the BACEN country list, 0 when only the check digit holds, -1
// otherwise. The XML writer accepts a country only on 1.
int CodigoPaisValido(int cPais);
// Four digits with a month 01-12 in the last two.
bool AAMMValido(std::string_view aamm);
// Export registry: empty or twelve zeros, or 12 digits whose year is within
// one of the current one and whose sequence is 001-999.
bool NumeroREValido(std::string_view nRE);
// Drawback act: 9 digits (11 lose their first two), year within two of the
// current one, mod-11 check digit.
bool NumeroDrawbackValido(std::string_view nDraw);
// RECOPI: 20 digits with two mod-11 check digits.
bool NumeroRECOPIValido(std::string_view nRECOPI);
// Two ASCII letters and four digits.
bool CodigoNVEValido(std::string_view nve);
// An item of the ISSQN service list, written without the dot (1.01 is 101).
bool CodigoListaServicoValido(int item);
// Referenced note model: 1 or 2 from layout 4.00 on, else only 1.
bool ModeloRefNFValido(int modelo, double versao);
bool InscricaoSuframaValida(std::string_view isuf);
// Not empty and only 0-9.
bool ApenasDigitos(std::string_view text);

// Through the document validator.
bool CNPJValido(std::string_view cnpj);
bool CPFValido(std::string_view cpf);
// As CNPJValido when the text holds more than 11 digits, else CPFValido.
bool CNPJouCPFValido(std::string_view doc);
bool InscricaoEstadualValida(std::string_view ie, std::string_view uf);
bool GTINValido(std::string_view gtin);
bool PrefixoGTINValido(std::string_view gtin);

}  // namespace zv

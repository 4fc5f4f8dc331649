// Document validators: CPF, CNPJ, GTIN and its GS1 prefix, e-mail, UF letters
// and the state registration (IE) of every UF. Each check comes in two
// forms: Validar* returns an empty text when the value passes, else a
// Portuguese message that callers show or raise; *Valido returns the
// Boolean.
//
// CPF and CNPJ: every non-digit character is dropped first, and only the
// check digits are checked, so "00000000000" and fourteen zeros pass.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

class TZvValidador {
public:
    static std::string ValidarCPF(std::string_view cpf);
    static std::string ValidarCNPJ(std::string_view cnpj);
    // A CNPJ when the text holds more than 11 digits, else a CPF.
    static std::string ValidarCNPJouCPF(std::string_view doc);
    // 8, 12, 13 or 14 digits with a right GS1 check digit.
    static std::string ValidarGTIN(std::string_view gtin);
    // The GS1 prefix of a GTIN (8, 12, 13 or 14 digits) is one assigned to a
    // GS1 member organisation or to books and serials; restricted-circulation,
    // coupon and unassigned prefixes fail.
    static std::string ValidarPrefixoGTIN(std::string_view gtin);
    static std::string ValidarEmail(std::string_view email);
    // One of the 27 UF letters, upper case.
    static std::string ValidarUF(std::string_view uf);
    // State registration of that UF: punctuation (". - /" and blanks) is
    // ignored, "ISENTO" passes for every UF.
    static std::string ValidarIE(std::string_view ie, std::string_view uf);
    // Postal code (CEP): eight digits; "-", "." and blanks may stand between
    // them ("87013-010", "87.013-010").
    static std::string ValidarCEP(std::string_view cep);
    // Brazilian telephone: 8 or 9 digits, or 10 or 11 with the area code
    // (DDD 11 to 99, no 0 in it); a leading trunk 0 or "+55" is dropped
    // first; a 9-digit number is a mobile and begins with 9; "0800", "0300",
    // "0500" and "0900" numbers have 11 digits. "(", ")", "-", "." and
    // blanks may stand between the digits.
    static std::string ValidarFone(std::string_view fone);
    // A text typed into the field `campo`: valid UTF-8, at most `maxCaracteres`
    // characters, and no control character (NUL included); line breaks and
    // tabs only where `multilinha`. The message names the field and its limit.
    static std::string ValidarTexto(std::string_view campo, std::string_view texto, std::size_t maxCaracteres,
                                    bool multilinha = false);

    static bool CPFValido(std::string_view cpf) { return ValidarCPF(cpf).empty(); }
    static bool CNPJValido(std::string_view cnpj) { return ValidarCNPJ(cnpj).empty(); }
    static bool CNPJouCPFValido(std::string_view doc) { return ValidarCNPJouCPF(doc).empty(); }
    static bool GTINValido(std::string_view gtin) { return ValidarGTIN(gtin).empty(); }
    static bool PrefixoGTINValido(std::string_view gtin) { return ValidarPrefixoGTIN(gtin).empty(); }
    static bool EmailValido(std::string_view email) { return ValidarEmail(email).empty(); }
    static bool UFValida(std::string_view uf) { return ValidarUF(uf).empty(); }
    static bool IEValida(std::string_view ie, std::string_view uf) { return ValidarIE(ie, uf).empty(); }
    static bool CEPValido(std::string_view cep) { return ValidarCEP(cep).empty(); }
    static bool FoneValido(std::string_view fone) { return ValidarFone(fone).empty(); }

    // Mod-11 check digit of a digit text: weights from the rightmost digit
    // weightFrom, weightFrom + 1 ... up to weightTo, then again from
    // weightFrom; r = sum mod 11; the digit is 0 when r is 0 or 1, else
    // 11 - r. -1 when the text holds a non-digit.
    static int Modulo11(std::string_view digits, int weightFrom = 2, int weightTo = 9);
    // GS1 check digit of the digits before it (weights 3, 1, 3 ... from the
    // right); -1 when the text holds a non-digit.
    static int DigitoGTIN(std::string_view digitsWithoutCheck);
};

// The characters 0 to 9 of the text, in order.
std::string FiltrarDigitos(std::string_view text);
// The digits of the text form a CPF (11) / CNPJ (14) with right check digits.
bool CPFConfere(std::string_view text);
bool CNPJConfere(std::string_view text);
bool CPFouCNPJConfere(std::string_view text);

}  // namespace zv

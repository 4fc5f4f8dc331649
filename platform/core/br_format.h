// Brazilian formatting of document numbers, postal codes, telephones and
// state registrations, as receipts and fiscal documents print them. Each
// takes the digits of its argument (punctuation already there is ignored).
#pragma once

#include <string>
#include <string_view>

namespace zv {

// "11.222.333/0001-81": the digits left-padded with zeros to 14; empty when
// the text has no digit.
std::string FormatarCNPJ(std::string_view cnpj);
// "123.456.789-09": the digits left-padded with zeros to 11; empty when the
// text has no digit.
std::string FormatarCPF(std::string_view cpf);
// A CNPJ when the text holds more than 11 digits, else a CPF.
std::string FormatarCNPJouCPF(std::string_view documento);
// "01310-100"; empty for 0 or no digit.
std::string FormatarCEP(int cep);
std::string FormatarCEP(std::string_view cep);
// "(11) 3333-4444", "(11) 93333-4444", "3333-4444", "0800 123 4567"; a
// trunk zero before the area code is dropped; a number of another length
// comes back trimmed as it was given.
std::string FormatarFone(std::string_view fone);
// The state registration in the punctuation of its state ("111.222.333.444"
// in SP, "12.345.67-8" in RJ ...). "ISENTO" and a registration whose digit
// count is not one of its state's comes back trimmed as it was given.
std::string FormatarIE(std::string_view ie, std::string_view uf);

}  // namespace zv

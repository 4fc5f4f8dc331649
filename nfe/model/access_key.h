// The 44-digit access key of an NF-e/NFC-e and the numbers that go with it.
//
// Layout (positions from 1): cUF 1-2, emission year and month YYMM 3-6,
// issuer CNPJ (or CPF padded with zeros) 7-20, model 21-22, series 23-25,
// number 26-34, emission type 35, numeric code 36-43, mod-11 check digit 44.
// The document Id is "NFe" followed by the key.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/date_time.h"
#include "platform/core/random.h"

namespace zv {

// Composes the key. A cNF of -1 or 0 asks for a generated code
// (GerarCodigoNumerico with 8 digits, from rnd when given); a cNF below -1
// counts as 0. Each number is zero-padded to its width, a wider one keeps its
// leftmost digits; the CNPJ/CPF loses its non-digits first. A negative cUF,
// series, number, emission type or model raises EZvDFeException.
std::string ComporChaveNFe(int cUF, std::string_view cnpjCpf, int serie, TDateTime dataEmissao, int nNF,
                           int tpEmis, int cNF, int modelo, const TRandomBelow& rnd = {});

// A random code of 7 or 8 digits (0 up to the number made of nines, less
// one) allowed for the document number; rnd replaces the system's
// cryptographic generator (tests). Raises EZvDFeException for another digit
// count, or when no allowed code comes out of a thousand draws.
int GerarCodigoNumerico(int nNF, int digitos = 8, const TRandomBelow& rnd = {});
// The code differs from the document number and from the repeated and
// sequential codes of its length (compared as numbers).
bool CodigoNumericoPermitido(int cNF, int nNF, int digitos = 8);

// The mod-11 check digit of the first 43 digits of the text (non-digits
// ignored); true only when the text held exactly 43 digits.
bool CalcularDigitoChave(int& digito, std::string_view chave);
// A sound key once non-digits are removed: 44 digits, right check digit,
// known state code, valid year-month, issuer CPF/CNPJ with right digits.
// Never raises.
bool ChaveNFeConfere(std::string_view chave);

// Fields of a key. The model is characters 21-22 of the text as given; the
// numeric fields are read from the key with non-digits removed (the issuer
// of models 55, 57, 58 and 65 from the text as given). Except the state code
// (0 when not a number), a field that does not read as a number raises
// EZvDFeException "Chave de acesso inválida: <key>".
std::string ExtrairModeloChave(std::string_view chave);
int ExtrairCodigoUFChave(std::string_view chave);
std::string ExtrairCNPJCPFChave(std::string_view chave);
int ExtrairSerieChave(std::string_view chave);
int ExtrairCodigoNumericoChave(std::string_view chave);
int ExtrairTipoEmissaoChave(std::string_view chave);
int ExtrairDigitoChave(std::string_view chave);

// The digits of the text in groups of four separated by one blank.
std::string FormatarChaveAcesso(std::string_view chave);
// "ddd.ddd.ddd": the trimmed text zero-padded to 9 (a longer one keeps its
// first 9 characters).
std::string FormatarNumeroNota(std::string_view numero);
// Base64 of SHA-1 over the CSRT followed by the key (28 characters).
std::string HashCSRTdaChave(std::string_view csrt, std::string_view chave);

}  // namespace zv

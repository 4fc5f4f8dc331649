/*
 * Builds the 44-digit access key, checks it and takes it apart again by fixed positions counted
 * from 1. ComporChaveNFe joins zero-padded fields into 43 digits, drawing a numeric code when
 * asked, and CalcularDigitoChave supplies the last digit; ChaveNFeConfere runs the same digit
 * calculation backwards as a test. The numeric readers go through keyNumber, which raises with the
 * whole key in the message, except for the state code. The model decides where the other fields
 * lie, so the series, emission type, numeric code and issuer readers consult it first. No state is
 * kept between calls.
 */
#include "nfe/model/access_key.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "nfe/model/dfe_exception.h"
#include "nfe/model/field_checks.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {
namespace {

// Compared as numbers, so leading zeros vanish: the last entry, 1234567, stands for the code
// 01234567, and 0 for eight zeros.
constexpr std::array<int, 20> kForbidden8 = {
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
    12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
// The same patterns at seven digits; 123456 stands for 0123456.
constexpr std::array<int, 20> kForbidden7 = {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                             7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                                             5678901, 6789012, 7890123, 8901234, 9012345, 123456};

[[noreturn]] void invalidKey(std::string_view chave) {
    throw EZvDFeException("Chave de acesso inválida: " + std::string(chave));
}

// A field of the key as a number, raising for a key that has no number there.
int keyNumber(std::string_view field, std::string_view chave) {
    int v = 0;
    // The digit test comes before the conversion, so a field holding a sign or a blank is refused
    // whatever the converter would accept.
    if (!str::IsAllDigits(field) || !str::TryStrToInt(field, v)) invalidKey(chave);
    return v;
}

// Reads characters 21-22 without removing separators first; a key written in groups of four must
// be stripped before it gets here, or other characters are taken as the model.
int keyModel(std::string_view chave) { return keyNumber(ExtrairModeloChave(chave), chave); }

void requireNotNegative(int v, const char* field) {
    if (v < 0) throw EZvDFeException(std::string("Chave de acesso: valor negativo em ") + field);
}

}  // namespace

bool CodigoNumericoPermitido(int cNF, int nNF, int digitos) {
    // A numeric comparison: code 00000123 is refused for document 123. This test applies to every
    // digit count, the pattern lists only to 7 and 8.
    if (cNF == nNF) return false;
    if (digitos == 8) return std::find(kForbidden8.begin(), kForbidden8.end(), cNF) == kForbidden8.end();
    if (digitos == 7) return std::find(kForbidden7.begin(), kForbidden7.end(), cNF) == kForbidden7.end();
    return true;
}

int GerarCodigoNumerico(int nNF, int digitos, const TRandomBelow& rnd) {
    if (digitos != 7 && digitos != 8)
        throw EZvDFeException("Código numérico deve ter 7 ou 8 dígitos: " + std::to_string(digitos));
    // 0 up to 10^digits - 2: below the code made of nines.
    const std::uint64_t bound = digitos == 8 ? 99999999u : 9999999u;
    // Draws again on a refused code. About twenty values are refused out of some ten or a hundred
    // million, so running out of attempts points to an rnd that keeps giving the same values.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The remainder keeps a value from a caller's rnd in range even if it ignores the bound,
        // and makes the cast to int fit.
        const auto v = static_cast<int>((rnd ? rnd(bound) : SecureRandomBelow(bound)) % bound);
        if (CodigoNumericoPermitido(v, nNF, digitos)) return v;
    }
    throw EZvDFeException("Não foi possível gerar o código numérico da chave de acesso");
}

std::string ComporChaveNFe(int cUF, std::string_view cnpjCpf, int serie, TDateTime dataEmissao, int nNF,
                           int tpEmis, int cNF, int modelo, const TRandomBelow& rnd) {
    requireNotNegative(cUF, "cUF");
    requireNotNegative(serie, "série");
    requireNotNegative(nNF, "nNF");
    requireNotNegative(tpEmis, "tpEmis");
    requireNotNegative(modelo, "modelo");
    // Must run before the next line: there -5 becomes 0 and is written as eight zeros, while a 0
    // arriving here is replaced by a drawn code. A positive code from the caller is used without
    // consulting CodigoNumericoPermitido.
    if (cNF == -1 || cNF == 0) cNF = GerarCodigoNumerico(nNF, 8, rnd);
    if (cNF < -1) cNF = 0;
    // The widths add up to the 43 digits the check digit needs: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8.
    std::string key = str::ZeroPad(cUF, 2) + FormatDateTime("yymm", dataEmissao) +
                      str::ZeroPad(str::OnlyNumber(cnpjCpf), 14) + str::ZeroPad(modelo, 2) +
                      str::ZeroPad(serie, 3) + str::ZeroPad(nNF, 9) + str::ZeroPad(tpEmis, 1) +
                      str::ZeroPad(cNF, 8);
    int dv = 0;
    CalcularDigitoChave(dv, key);
    return key + std::to_string(dv);
}

bool CalcularDigitoChave(int& digito, std::string_view chave) {
    const std::string d = str::OnlyNumber(chave);
    // The digit is set even when the result is false: a full 44-digit key gets the digit of its
    // first 43, yet returns false for its length.
    digito = TZvValidador::Modulo11(str::LeftStr(d, 43));
    if (d.empty()) digito = 0;
    return d.size() == 43;
}

bool ChaveNFeConfere(std::string_view chave) {
    try {
        const std::string d = str::OnlyNumber(chave);
        if (d.size() != 44) return false;
        int dv = 0;
        // Only 43 digits are passed, since the 44th would make the call return false; d[43] is
        // that last digit, counted from 0.
        if (!CalcularDigitoChave(dv, d.substr(0, 43)) || dv != d[43] - '0') return false;
        if (!CodigoUFValido(str::StrToIntDef(d.substr(0, 2), -1))) return false;
        if (!AAMMValido(d.substr(2, 4))) return false;
        // Given the stripped text, so the fixed positions hold even when the key came with blanks
        // or dots.
        const std::string doc = ExtrairCNPJCPFChave(d);
        // The length tells which kind of document ExtrairCNPJCPFChave recognised: 11 digits for a
        // CPF, 14 for a CNPJ.
        return doc.size() == 11 ? CPFValido(doc) : CNPJValido(doc);
    } catch (const std::exception&) {
        // The field readers raise on a malformed key; here that simply means the key does not
        // check.
        return false;
    }
}

std::string ExtrairModeloChave(std::string_view chave) { return str::Copy(chave, 21, 2); }

int ExtrairCodigoUFChave(std::string_view chave) {
    return str::StrToIntDef(str::Copy(str::OnlyNumber(chave), 1, 2), 0);
}

int ExtrairSerieChave(std::string_view chave) {
    const std::string d = str::OnlyNumber(chave);
    // Model 59 has a nine-digit series at 23-31, so the fields after it do not follow the usual
    // layout.
    return keyNumber(str::Copy(d, 23, keyModel(chave) == 59 ? 9 : 3), chave);
}

int ExtrairTipoEmissaoChave(std::string_view chave) {
    // In model 59 position 35 is not an emission type, so it is not read and 0 is returned.
    if (keyModel(chave) == 59) return 0;
    return keyNumber(str::Copy(str::OnlyNumber(chave), 35, 1), chave);
}

int ExtrairCodigoNumericoChave(std::string_view chave) {
    const std::string d = str::OnlyNumber(chave);
    // The code's width varies by model, but each form ends at position 43, just before the check
    // digit.
    switch (keyModel(chave)) {
        case 59:
            return keyNumber(str::Copy(d, 38, 6), chave);
        case 62:
        case 66:
        case 99:
            return keyNumber(str::Copy(d, 37, 7), chave);
        default:
            return keyNumber(str::Copy(d, 36, 8), chave);
    }
}

int ExtrairDigitoChave(std::string_view chave) {
    return keyNumber(str::RightStr(str::OnlyNumber(chave), 1), chave);
}

// Decides whether the 14-digit issuer field holds a CPF. Depending on the model, the sign is the
// emission type, the series range, or for models 55 and 65 with emission type 3, the character at
// position 30.
std::string ExtrairCNPJCPFChave(std::string_view chave) {
    bool cpf = false;
    switch (keyModel(chave)) {
        case 55:
        case 65:
            if (ExtrairTipoEmissaoChave(chave) == 3) {
                cpf = str::Copy(chave, 30, 1) == "2";
            } else {
                const int serie = ExtrairSerieChave(chave);
                cpf = serie >= 910 && serie <= 969;
            }
            break;
        case 57:
            cpf = ExtrairTipoEmissaoChave(chave) == 3;
            break;
        case 58: {
            const int serie = ExtrairSerieChave(chave);
            cpf = serie >= 920 && serie <= 969;
            break;
        }
        default:
            return str::Copy(str::OnlyNumber(chave), 7, 14);
    }
    // A CPF sits behind three padding zeros, so reading starts at 10 instead of 7: 00012345678909
    // gives 12345678909.
    return cpf ? str::Copy(chave, 10, 11) : str::Copy(chave, 7, 14);
}

std::string FormatarChaveAcesso(std::string_view chave) {
    const std::string d = str::OnlyNumber(chave);
    std::string out;
    for (std::size_t i = 0; i < d.size(); i += 4) {
        if (!out.empty()) out += ' ';
        // substr shortens the last group when fewer than four digits remain; 44 digits give 11
        // groups.
        out += d.substr(i, 4);
    }
    return out;
}

std::string FormatarNumeroNota(std::string_view numero) {
    // "1234" becomes 000001234 and then 000.001.234; an empty text gives 000.000.000.
    const std::string n = str::PadLeft(str::Trim(numero), 9, '0');
    return str::Copy(n, 1, 3) + "." + str::Copy(n, 4, 3) + "." + str::Copy(n, 7, 3);
}

std::string HashCSRTdaChave(std::string_view csrt, std::string_view chave) {
    // The order matters to the hash, and both texts enter as given, so separators in the key would
    // change the result.
    const std::string data = std::string(csrt) + std::string(chave);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha1(), nullptr) != 1)
        throw EZvDFeException("Falha ao calcular o hashCSRT");
    // Base64 turns each 3 bytes begun into 4 characters; the extra byte is for the terminating
    // zero EVP_EncodeBlock writes but does not count in its result.
    unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(b64, md, static_cast<int>(len));
    return std::string(reinterpret_cast<const char*>(b64), static_cast<std::size_t>(n));
}

}  // namespace zv

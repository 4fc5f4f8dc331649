// Access-key functions, field checks, document validators and the XML text
// operations on arbitrary text: the checks never raise, the extractors raise
// only the fiscal exception, and a key that checks out takes apart and
// composes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/model/access_key.h"
#include "nfe/model/dfe_exception.h"
#include "nfe/model/dfe_xml_text.h"
#include "nfe/model/field_checks.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace {

// Swallows the fiscal exception alone. Any other type leaves the fuzz entry point uncaught and
// ends the run as a failure, so wrapping a call here states what it may raise.
template <class F>
void mayRaiseFiscal(F&& f) {
    try {
        f();
    } catch (const zv::EZvDFeException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);

    const bool sound = zv::ChaveNFeConfere(s);
    int dv = 0;
    // The key's own verdict plays no part here: whatever the text, even an empty one, the digit
    // handed back must be a single decimal one.
    zv::CalcularDigitoChave(dv, s);
    if (dv < 0 || dv > 9) std::abort();

    mayRaiseFiscal([&] { zv::ExtrairSerieChave(s); });
    mayRaiseFiscal([&] { zv::ExtrairTipoEmissaoChave(s); });
    mayRaiseFiscal([&] { zv::ExtrairCodigoNumericoChave(s); });
    mayRaiseFiscal([&] { zv::ExtrairDigitoChave(s); });
    mayRaiseFiscal([&] { zv::ExtrairCNPJCPFChave(s); });
    // Called outside mayRaiseFiscal on purpose of the check: for these an exception of any type,
    // the fiscal one included, is a failure.
    zv::ExtrairCodigoUFChave(s);
    zv::ExtrairModeloChave(s);
    zv::FormatarChaveAcesso(s);
    if (zv::FormatarNumeroNota(s).size() != 11) std::abort();
    if (zv::HashCSRTdaChave(s, s).size() != 28) std::abort();

    if (sound) {
        // The offsets below count digits only, so anything else in the text has to go before the
        // key is cut.
        const std::string d = zv::str::OnlyNumber(s);
        if (zv::ExtrairModeloChave(d) == "55" || zv::ExtrairModeloChave(d) == "65") {
            // Numbers past 2^31 do not fit the integer fields; skip those.
            int nNF = 0;
            if (zv::str::TryStrToInt(d.substr(25, 9), nNF)) {
                // Each part is cut from its fixed place: digits 2-3 are the year and 4-5 the
                // month, so "2307" gives July 2023. The key holds no day, hence the 1.
                const std::string again = zv::ComporChaveNFe(
                    zv::ExtrairCodigoUFChave(d), d.substr(6, 14), zv::ExtrairSerieChave(d),
                    zv::EncodeDate(2000 + std::atoi(d.substr(2, 2).c_str()),
                                   std::atoi(d.substr(4, 2).c_str()), 1),
                    nNF, zv::ExtrairTipoEmissaoChave(d), std::max(1, zv::ExtrairCodigoNumericoChave(d)),
                    std::atoi(d.substr(20, 2).c_str()));
                // A numeric code of 0 was passed as 1 above, so the composed key cannot be
                // expected to match; only positive codes are compared.
                if (zv::ExtrairCodigoNumericoChave(d) > 0 && again != d) std::abort();
            }
        }
    }

    // The first four bytes, lowest first: 01 02 00 00 gives 513, and a last byte of 0x80 or more
    // gives a negative number. Shorter inputs use 0.
    const int n =
        size >= 4 ? static_cast<int>(data[0] | (data[1] << 8) | (data[2] << 16) | (data[3] << 24)) : 0;
    zv::CodigoUFValido(n);
    zv::CodigoMunicipioValido(n);
    if (int p = zv::CodigoPaisValido(n); p < -1 || p > 1) std::abort();
    zv::CodigoListaServicoValido(n);
    zv::CodigoNumericoPermitido(n, n / 2, 8);
    zv::SiglaUFValida(s);
    zv::AAMMValido(s);
    zv::NumeroREValido(s);
    zv::NumeroDrawbackValido(s);
    zv::NumeroRECOPIValido(s);
    zv::CodigoNVEValido(s);
    zv::InscricaoSuframaValida(s);
    zv::CNPJouCPFValido(s);
    zv::GTINValido(s);
    zv::PrefixoGTINValido(s);
    zv::TZvValidador::ValidarEmail(s);
    const std::size_t half = s.size() / 2;
    for (const char* uf : {"SP", "MG", "BA", "MT", "PE", "RO", "TO", "GO", "AP", "RN"})
        zv::InscricaoEstadualValida(s.substr(0, half), uf);
    // Here the state comes from the text itself, so unknown, one-letter and empty ones are tried
    // too.
    zv::InscricaoEstadualValida(s.substr(half), s.substr(0, 2));

    zv::XmlContemAssinatura(s);
    zv::MontarTemplateAssinatura(s.substr(0, half), true, s.substr(half), "", zv::dgstSHA256);
    mayRaiseFiscal([&] { zv::ExtrairURIAssinatura(s, "infNFe"); });
    mayRaiseFiscal([&] { zv::ExtrairURIAssinatura(s); });
    zv::ExtrairElementoDFe(s, "NFe", "http://www.portalfiscal.inf.br/nfe");
    return 0;
}

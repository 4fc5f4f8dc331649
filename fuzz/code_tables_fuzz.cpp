// Arbitrary text through the reading converters of the fiscal code tables and
// arbitrary bytes through the writing ones. Nothing may fail but
// NomeToSchemaDFe (with its own error); a code that a one-to-one table reads
// with ok must be the code it writes for the value read, up to letter case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"

namespace {

// Reads the text first: when the reader sets ok, writing the value back must give the same text
// apart from letter case, so a reader that accepts two spellings of one code traps here. Then the
// byte is cast to the enum without a range check, to hand the writer values that no enumerator
// has.
template <typename E>
void OneToOne(std::string (*write)(E), E (*read)(bool&, std::string_view), std::string_view text,
              std::uint8_t byte) {
    bool ok = false;
    const E value = read(ok, text);
    if (ok && !zv::str::SameText(write(value), text)) __builtin_trap();
    const std::string code = write(static_cast<E>(byte));
    // With a kEnumCount of 3, bytes 3 to 255 must write an empty code; for 0 to 2 an empty code is
    // let through.
    if (static_cast<int>(byte) >= kEnumCount<E> && !code.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma expression runs the registration once per process, on the first input, ahead of
    // the event lookups below.
    static const bool registered = (InitNFeEventRegistry(), true);
    (void)registered;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Empty input gives byte 0, so data is not read when there is nothing in it.
    const std::uint8_t byte = size > 0 ? data[0] : 0;

    OneToOne(TipoAmbienteToCodigo, CodigoToTipoAmbiente, text, byte);
    OneToOne(TipoEmissaoToCodigo, CodigoToTipoEmissao, text, byte);
    OneToOne(ECFModRefToCodigo, CodigoToECFModRef, text, byte);
    OneToOne(OrigemMercadoriaToCodigo, CodigoToOrigemMercadoria, text, byte);
    OneToOne(CSOSNIcmsToCodigo, CodigoToCSOSNIcms, text, byte);
    OneToOne(DeterminacaoBaseIcmsSTToCodigo, CodigoToDeterminacaoBaseIcmsST, text, byte);
    OneToOne(MotivoDesoneracaoICMSToCodigo, CodigoToMotivoDesoneracaoICMS, text, byte);
    OneToOne(ISSQNcSitTribToCodigo, CodigoToISSQNcSitTrib, text, byte);
    OneToOne(CstPisToCodigo, CodigoToCstPis, text, byte);
    OneToOne(FormaPagamentoToCodigo, CodigoToFormaPagamento, text, byte);
    OneToOne(BandeiraCartaoToCodigo, CodigoToBandeiraCartao, text, byte);
    OneToOne(TipoViaTranspToCodigo, CodigoToTipoViaTransp, text, byte);
    OneToOne(IndEscalaToCodigo, CodigoToIndEscala, text, byte);
    OneToOne(TipoAtoToCodigo, CodigoToTipoAto, text, byte);

    // From here ok is passed but not checked: these calls fail only by crashing or by letting an
    // exception escape.
    bool ok = false;
    CodigoToCRT(ok, text);
    CodigoToCSTIcms(ok, text);
    CodigoToSituacaoDFe(ok, text);
    CodigoToModalCTe(ok, text);
    ServicoToLayOut(ok, text);
    CodigoToTpEventoNFe(ok, text);
    CodigoToTpEventoPorDFe(ok, text, text);
    SiglaUFToCodigoUF(text);
    CorDENATRANToDescricao(text);
    CombustivelVeiculoToDescricao(text);
    VINToDescricao(text);
    // For fpOutro the description must be the given text itself; empty text is left out of the
    // rule.
    if (!text.empty() && FormaPagamentoToDescricao(fpOutro, text) != text) __builtin_trap();
    try {
        NomeToSchemaDFe(text);
    } catch (const EZvCodeTableError&) {
    }

    CSTIcmsToCodigo(static_cast<TpcnCSTIcms>(byte));
    CSTIcmsToPosicaoGrupo(static_cast<TpcnCSTIcms>(byte));
    CSOSNIcmsToSufixoGrupo(static_cast<TpcnCSOSNIcms>(byte));
    TpEventoToCodigo(static_cast<TpcnTpEvento>(byte));
    TpEventoToNome(static_cast<TpcnTpEvento>(byte));
    LayOutToSchema(static_cast<TLayOut>(byte));
    SchemaNFeToNome(static_cast<TSchemaNFe>(byte));
    // The remainder keeps the version within 0 to 255, apart from the byte: 300 bytes of input
    // give 44.
    ModalidadeFreteToDescricao(static_cast<TpcnModalidadeFrete>(byte), static_cast<TpcnVersaoDF>(size % 256));
    VersaoDFToNumero(static_cast<TpcnVersaoDF>(byte));
    // Inputs shorter than 128 bytes give negative codes: empty input gives -128, and 130 bytes
    // give 2.
    RestricaoVeiculoToDescricao(static_cast<int>(size) - 128);
    return 0;
}

/*
 * Translates fiscal event types to their numeric codes and to names, and reads codes back by kind
 * of document. Writing needs only the value and looks it up in constant tables. Reading needs the
 * document kind as well, because one code can stand for several events; it goes through a registry
 * of converter functions that all registry functions here share. A kind must therefore be
 * registered before its codes can be read, and clearing the registry undoes that.
 */
#include "nfe/model/event_types.h"

#include <iterator>
#include <utility>
#include <vector>

namespace {

// tpEvento code of every value, addressed by ordinal. Codes repeat across
// document kinds, which is why reading goes through the per-kind registry.
constexpr std::string_view kCodigos[] = {
    "-99999",  // teNaoMapeado
    "110110",  // teCCe
    "110111",  // teCancelamento
    "210200",  // teManifDestConfirmacao
    "210210",  // teManifDestCiencia
    "210220",  // teManifDestDesconhecimento
    "210240",  // teManifDestOperNaoRealizada
    "110112",  // teEncerramento
    "110113",  // teEPEC
    "110114",  // teInclusaoCondutor
    "110160",  // teMultiModal
    "310620",  // teRegistroPassagem
    "510620",  // teRegistroPassagemBRId
    "110140",  // teEPECNFe
    "610600",  // teRegistroCTe
    "610501",  // teRegistroPassagemNFeCancelado
    "610550",  // teRegistroPassagemNFeRFID
    "610601",  // teCTeCancelado
    "610611",  // teMDFeCancelado
    "990900",  // teVistoriaSuframa
    "111500",  // tePedProrrog1
    "111501",  // tePedProrrog2
    "111502",  // teCanPedProrrog1
    "111503",  // teCanPedProrrog2
    "411500",  // teEventoFiscoPP1
    "411501",  // teEventoFiscoPP2
    "411502",  // teEventoFiscoCPP1
    "411503",  // teEventoFiscoCPP2
    "610500",  // teRegistroPassagemNFe
    "990910",  // teConfInternalizacao
    "000000",  // teCTeAutorizado
    "610610",  // teMDFeAutorizado
    "610110",  // tePrestDesacordo
    "110170",  // teGTV
    "310610",  // teMDFeAutorizado2
    "110115",  // teNaoEmbarque
    "310611",  // teMDFeCancelado2
    "610614",  // teMDFeAutorizadoComCTe
    "610510",  // teRegPasNfeProMDFe
    "610514",  // teRegPasNfeProMDFeCte
    "610554",  // teRegPasAutMDFeComCte
    "610615",  // teCancelamentoMDFeAutComCTe
    "790700",  // teAverbacaoExportacao
    "240130",  // teAutCteComplementar
    "240131",  // teCancCteComplementar
    "240140",  // teCTeSubstituicao
    "240150",  // teCTeAnulacao
    "240160",  // teLiberacaoEPEC
    "240170",  // teLiberacaoPrazoCanc
    "440130",  // teAutorizadoRedespacho
    "440140",  // teautorizadoRedespIntermed
    "440150",  // teAutorizadoSubcontratacao
    "440160",  // teautorizadoServMultimodal
    "110112",  // teCancSubst
    "110116",  // teAlteracaoPoltrona
    "110180",  // teComprEntrega
    "110181",  // teCancComprEntrega
    "110115",  // teInclusaoDFe
    "240140",  // teAutorizadoSubstituicao
    "240150",  // teAutorizadoAjuste
    "240170",  // teLiberacaoPrazoCancelado
    "110116",  // tePagamentoOperacao
    "110117",  // teExcessoBagagem
    "310112",  // teEncerramentoFisco
    "110130",  // teComprEntregaNFe
    "110131",  // teCancComprEntregaNFe
    "110150",  // teAtorInteressadoNFe
    "610130",  // teComprEntregaCTe
    "610131",  // teCancComprEntregaCTe
    "110117",  // teConfirmaServMDFe
    "110118",  // teAlteracaoPagtoServMDFe
    "610111",  // teCancPrestDesacordo
    "110190",  // teInsucessoEntregaCTe
    "110191",  // teCancInsucessoEntregaCTe
    "110192",  // teInsucessoEntregaNFe
    "110193",  // teCancInsucessoEntregaNFe
};
// Checks the number of rows, not their order. The ordinal is the index, so a new enumerator needs
// its code at the same place in the table; two swapped rows would still compile and write each
// other's codes.
static_assert(std::size(kCodigos) == kEnumCount<TpcnTpEvento>, "one code per event type");

// Each row carries its own value, so order does not matter here, unlike in the code table. Some
// values have a code but no name, such as teInclusaoDFe and teInsucessoEntregaNFe. A name need not
// follow its enumerator either: teCancSubst is "CancelamentoPorSubstituicao".
constexpr CodeRow<TpcnTpEvento> kNomes[] = {
    {"NaoMapeado", teNaoMapeado},
    {"CCe", teCCe},
    {"Cancelamento", teCancelamento},
    {"ManifDestConfirmacao", teManifDestConfirmacao},
    {"ManifDestCiencia", teManifDestCiencia},
    {"ManifDestDesconhecimento", teManifDestDesconhecimento},
    {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
    {"Encerramento", teEncerramento},
    {"EPEC", teEPEC},
    {"InclusaoCondutor", teInclusaoCondutor},
    {"MultiModal", teMultiModal},
    {"RegistroPassagem", teRegistroPassagem},
    {"RegistroPassagemBRId", teRegistroPassagemBRId},
    {"EPECNFe", teEPECNFe},
    {"RegistroCTe", teRegistroCTe},
    {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
    {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
    {"CTeCancelado", teCTeCancelado},
    {"MDFeCancelado", teMDFeCancelado},
    {"VistoriaSuframa", teVistoriaSuframa},
    {"PedProrrog1", tePedProrrog1},
    {"PedProrrog2", tePedProrrog2},
    {"CanPedProrrog1", teCanPedProrrog1},
    {"CanPedProrrog2", teCanPedProrrog2},
    {"EventoFiscoPP1", teEventoFiscoPP1},
    {"EventoFiscoPP2", teEventoFiscoPP2},
    {"EventoFiscoCPP1", teEventoFiscoCPP1},
    {"EventoFiscoCPP2", teEventoFiscoCPP2},
    {"RegistroPassagemNFe", teRegistroPassagemNFe},
    {"ConfInternalizacao", teConfInternalizacao},
    {"CTeAutorizado", teCTeAutorizado},
    {"MDFeAutorizado", teMDFeAutorizado},
    {"PrestDesacordo", tePrestDesacordo},
    {"GTV", teGTV},
    {"MDFeAutorizado2", teMDFeAutorizado2},
    {"NaoEmbarque", teNaoEmbarque},
    {"MDFeCancelado2", teMDFeCancelado2},
    {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
    {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
    {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
    {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
    {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
    {"AverbacaoExportacao", teAverbacaoExportacao},
    {"AutCteComplementar", teAutCteComplementar},
    {"CancCteComplementar", teCancCteComplementar},
    {"CTeSubstituicao", teCTeSubstituicao},
    {"CTeAnulacao", teCTeAnulacao},
    {"LiberacaoEPEC", teLiberacaoEPEC},
    {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
    {"AutorizadoRedespacho", teAutorizadoRedespacho},
    {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
    {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
    {"AutorizadoServMultimodal", teautorizadoServMultimodal},
    {"CancelamentoPorSubstituicao", teCancSubst},
    {"AlteracaoPoltrona", teAlteracaoPoltrona},
    {"ExcessoBagagem", teExcessoBagagem},
    {"EncerramentoFisco", teEncerramentoFisco},
    {"ComprEntregaNFe", teComprEntregaNFe},
    {"CancComprEntregaNFe", teCancComprEntregaNFe},
    {"AtorInteressadoNFe", teAtorInteressadoNFe},
    {"ComprEntregaCTe", teComprEntregaCTe},
    {"CancComprEntregaCTe", teCancComprEntregaCTe},
    {"CancPrestDesacordo", teCancPrestDesacordo},
    {"InsucessoEntregaCTe", teInsucessoEntregaCTe},
    {"CancInsucessoEntregaCTe", teCancInsucessoEntregaCTe},
};
// A plain number, because the table covers fewer values than the enumeration. Change it together
// with the rows.
static_assert(std::size(kNomes) == 65);

// Function-local so that no static initialisation order is involved.
std::vector<TStrToTpEventoDFe>& Registro() {
    // Created on the first call and handed out by reference, so each caller works on the same
    // list. The language guards only this creation between threads; adding, clearing and walking
    // the list take no lock.
    static std::vector<TStrToTpEventoDFe> registro;
    return registro;
}

}  // namespace

// Several values may give the same text: teEncerramento and teCancSubst both write "110112". The
// code alone therefore does not lead back to the value.
std::string TpEventoToCodigo(TpcnTpEvento value) {
    // An enumeration variable can hold a number beyond its last enumerator after a cast. Such a
    // value gives an empty text instead of an index past the table.
    if (value >= std::size(kCodigos)) return {};
    return std::string(kCodigos[value]);
}

std::string TpEventoToNome(TpcnTpEvento value) { return BuscarTextoPorValor(value, kNomes); }

// The first registration of a kind wins. A later one for the same kind is ignored, even with
// another function, so replacing a converter takes ClearTpEventoRegistry first. Repeating a
// registration does no harm.
void RegistrarConversorTpEvento(TStrToTpEvento conversor, std::string_view nomeDFe) {
    // Stored in upper case, and the reader raises its argument the same way, so "NFe" and "nfe"
    // name one kind.
    std::string nome = zv::str::UpperCase(nomeDFe);
    for (const TStrToTpEventoDFe& entrada : Registro()) {
        if (entrada.NomeDFe == nome) return;
    }
    // The converter is stored as given, and a null one also takes up the name; the reader skips
    // it. The name is moved only here, after the loop has finished comparing it.
    Registro().push_back({conversor, std::move(nome)});
}

// The kind settles what a shared code means: "110112" can be teEncerramento or teCancSubst,
// depending on the converter chosen. The code itself is passed on unchanged, and the converter
// sets both ok and the result.
TpcnTpEvento CodigoToTpEventoPorDFe(bool& ok, std::string_view codigo, std::string_view nomeDFe) {
    const std::string nome = zv::str::UpperCase(nomeDFe);
    // Set before the search, so an unregistered kind, or one with a null converter, reports
    // failure together with teNaoMapeado.
    ok = false;
    TpcnTpEvento result = teNaoMapeado;
    for (const TStrToTpEventoDFe& entrada : Registro()) {
        if (entrada.NomeDFe == nome && entrada.StrToTpEventoMethod != nullptr) {
            // The loop runs on after a match, but registration keeps names unique, so at most one
            // converter is called. That converter must not register or clear entries itself:
            // changing the list would invalidate the running loop.
            result = entrada.StrToTpEventoMethod(ok, codigo);
        }
    }
    return result;
}

void ClearTpEventoRegistry() {
    // Afterwards each read fails until kinds are registered again, and the first registration wins
    // anew.
    Registro().clear();
    // clear keeps the allocated memory; this asks for its release, which the standard library may
    // decline.
    Registro().shrink_to_fit();
}

// Equals the number of distinct kinds, since repeated names are not added; entries with a null
// converter count too.
std::size_t TpEventoRegistryCount() { return Registro().size(); }

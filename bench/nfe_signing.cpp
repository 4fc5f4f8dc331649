// Signing an NFC-e of 100 items the way the register does it, through the
// note collection (write the XML, sign it, add the QR code, validate the
// signed text against the published schema), next to libxml2 and xmlsec
// called directly on the same XML text (parse, sign, write, validate the
// document in memory). Both run in one benchmark, one after the other on
// every iteration; the counters give each one's time and their ratio, the
// cost of the layers. Beside it, the raw path of the finish's 10-item note.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "assinatura_xmlsec.h"
#include "certificado_teste.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/fiscal_time_zone.h"
#include "tests/nfe/model/nfe_fixtures.h"

namespace {

constexpr int kItens = 100;

std::string pastaEsquemas() { return std::string(ZV_SOURCE_DIR) + "/nfe/schemas/PL_009_V4/"; }

void Configurar(zv::TZvNFe& nfe, const Pkcs12Teste& cert, const std::filesystem::path& pasta) {
    auto& c = nfe.Configuracoes();
    c.Certificados().SetDadosPFX(cert.pkcs12);
    c.Certificados().SetSenha(CertificadoTeste{}.senha);  // in clear: still read
    c.Arquivos().SetPathSchemas(pastaEsquemas());
    c.Arquivos().SetPathSalvar((pasta / "Docs").string());
    c.Arquivos().Salvar = false;
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = taHomologacao;
    c.WebServices().TimeZoneConf = {zv::tzManual, "-03:00"};
    c.Geral().ModeloDF = moNFCe;
    c.Geral().VersaoDF = ve400;
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("CSC-DE-BENCHMARK-1");
}

double ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_AssinarNFCe100Itens(benchmark::State& state) {
    const Pkcs12Teste& cert = certificadoPadrao();
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / "zovar-bench-assinatura";
    zv::TZvNFe nfe;
    Configurar(nfe, cert, pasta);
    zv::NotaFiscal& nota = nfe.NotasFiscais().Add();
    fillCounterSale(nota.NFe(), kItens);  // a counter sale, Simples Nacional, paid in cash
    // The same document's XML for the direct path: as the note writes it.
    const std::string xml = nota.GerarXML();
    const AssinadorXmlsec direto(cert.pkcs12, CertificadoTeste{}.senha);
    const std::string esquema = pastaEsquemas() + "nfe_v4.00.xsd";

    using relogio = std::chrono::steady_clock;
    double camadas = 0, cru = 0;
    for (auto _ : state) {
        const auto t0 = relogio::now();
        nota.NFe().signature.Clear();
        nota.Assinar();
        nota.Validar();
        const auto t1 = relogio::now();
        bool valido = false;
        benchmark::DoNotOptimize(direto.AssinarEValidar(xml, esquema, valido));
        const auto t2 = relogio::now();
        if (!valido) state.SkipWithError("the direct path gave an invalid document");
        camadas += ms(t1 - t0);
        cru += ms(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["camadas_ms"] = camadas / n;
    state.counters["xmlsec_direto_ms"] = cru / n;
    state.counters["razao"] = cru > 0 ? camadas / cru : 0;
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_AssinarNFCe100Itens)->Unit(benchmark::kMillisecond);

// The raw cost of a 10-item NFC-e, the note of bench/nfce_finish: the
// document filled in memory and written as XML by the note, then parsed,
// signed and validated by libxml2 and xmlsec called directly. Under
// `valgrind --tool=callgrind --toggle-collect='*notaCrua*'` its instructions
// are what the finish's are set against.
[[gnu::noinline]] std::string notaCrua(zv::TZvNFe& nfe, const AssinadorXmlsec& direto, const std::string& esquema,
                                       bool& valido) {
    nfe.NotasFiscais().Clear();
    zv::NotaFiscal& nota = nfe.NotasFiscais().Add();
    fillCounterSale(nota.NFe(), 10);
    return direto.AssinarEValidar(nota.GerarXML(), esquema, valido);
}

void BM_NotaCrua10Itens(benchmark::State& state) {
    const Pkcs12Teste& cert = certificadoPadrao();
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / "zovar-bench-nota-crua";
    zv::TZvNFe nfe;
    Configurar(nfe, cert, pasta);
    const AssinadorXmlsec direto(cert.pkcs12, CertificadoTeste{}.senha);
    const std::string esquema = pastaEsquemas() + "nfe_v4.00.xsd";
    bool valido = false;
    {
        // The schema compiled once, outside what is counted.
        zv::NotaFiscal& nota = nfe.NotasFiscais().Add();
        fillCounterSale(nota.NFe(), 10);
        benchmark::DoNotOptimize(direto.AssinarEValidar(nota.GerarXML(), esquema, valido));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(notaCrua(nfe, direto, esquema, valido));
        if (!valido) state.SkipWithError("the direct path gave an invalid document");
    }
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_NotaCrua10Itens)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

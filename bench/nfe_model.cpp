// NF-e document model: filling and copying a large document (990 items, the
// most a note may carry).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "nfe/model/nfe_document.h"

namespace {

// Drives both the item loop and the payment total in Preencher, so the two stay in step: 990 items
// of 21 give a payment of 20790.
constexpr int kItens = 990;

// Adds items and a payment through New() without clearing first, so it expects a freshly built
// document.
void Preencher(zv::TNFe& doc) {
    doc.Ide.nNF = 1;
    doc.Emit.xNome = "EMPRESA DE DEMONSTRACAO LTDA";
    for (int i = 1; i <= kItens; ++i) {
        zv::TDetCollectionItem& det = doc.Det.New();
        det.Prod.nItem = i;
        det.Prod.cProd = std::to_string(i);
        det.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i);
        det.Prod.NCM = "21069090";
        det.Prod.CFOP = "5102";
        det.Prod.uCom = "UN";
        det.Prod.qCom = Currency(2);
        det.Prod.vUnCom = 10.5;
        det.Prod.vProd = Currency(21);
        det.Imposto.ICMS.CSOSN = csosn102;
        det.Imposto.PIS.CST = pis49;
        det.Imposto.COFINS.CST = cof49;
    }
    doc.pag.New().vPag = Currency(21 * kItens);
}

// The document is built, filled and destroyed within each pass, so the time covers allocation and
// release as well as the filling.
void BM_FillDocument(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = std::make_unique<zv::TNFe>();
        Preencher(*doc);
        benchmark::DoNotOptimize(doc->Det.Count());
    }
}
BENCHMARK(BM_FillDocument)->Unit(benchmark::kMicrosecond);

// The source is filled once, before timing. The target outlives the passes, so after the first one
// Assign works on a document that was already assigned.
void BM_AssignDocument(benchmark::State& state) {
    zv::TNFe origem;
    Preencher(origem);
    zv::TNFe copia;
    for (auto _ : state) {
        copia.Assign(origem);
        benchmark::DoNotOptimize(copia.Det.Count());
    }
}
BENCHMARK(BM_AssignDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// What bounding an answer's parse costs and saves: the one pass of the
// bounds over an answer of the largest size taken (4 MiB), beside the parse
// of a status answer whose one element carries N attributes (the parser
// checks each against the others: its time grows like N squared; the
// bounds refuse such an answer before the parse). Run by hand:
//   build/bench/answer_bounds --benchmark_filter=. --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <string>

#include "platform/core/parse_bounds.h"

namespace {

std::string statusWithAttributes(int n) {
    std::string a = "<retConsStatServ versao=\"4.00\"";
    for (int i = 0; i < n; ++i) a += " a" + std::to_string(i) + "=\"\"";
    return a + "><cStat>107</cStat></retConsStatServ>";
}

// The bounds over 4 MiB of a note's elements.
void BM_BoundsOverTheLargestAnswer(benchmark::State& state) {
    std::string text = "<nfeProc>";
    while (text.size() < 4 * 1024 * 1024) text += "<det nItem=\"1\"><prod><cProd>1</cProd></prod></det>";
    text += "</nfeProc>";
    for (auto _ : state) benchmark::DoNotOptimize(zv::xmlBeyondBounds(text, {64, 1000000, 100}));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BoundsOverTheLargestAnswer)->Unit(benchmark::kMillisecond);

// The bounds refusing the answer of N attributes.
void BM_BoundsRefuseAttributes(benchmark::State& state) {
    const std::string text = statusWithAttributes(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(zv::xmlBeyondBounds(text));
}
BENCHMARK(BM_BoundsRefuseAttributes)->Arg(200000)->Unit(benchmark::kMicrosecond);

// What the parser alone takes for N attributes on one element.
void BM_ParserWithAttributes(benchmark::State& state) {
    const std::string text = statusWithAttributes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_ParserWithAttributes)->Arg(64)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

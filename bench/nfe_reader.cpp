// NF-e reader: a note of 990 items (the most a note may carry), and about
// 10 MB of repeated groups (items, duplicates, groups inside one product).
// The time per byte stays about the same as the documents grow.
//
// The reference: libxml2 parsing the same 990-item text into a tree and
// walking every node of it (names, attributes, text), the least any reading
// of the whole document does. BM_LeitorContraLibxml2 runs both one after the
// other on every iteration and gives their ratio. On a busy machine count
// instructions instead of time, each side on its own (one command each):
//   valgrind --tool=callgrind --toggle-collect='*lerComLeitor*'
//            ./build/bench/nfe_reader --benchmark_filter=BM_Ler990Itens$
//   valgrind --tool=callgrind --toggle-collect='*lerComLibxml2*'
//            ./build/bench/nfe_reader --benchmark_filter=BM_Ler990ItensLibxml2
// and divide the two totals by their iterations.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cstring>
#include <string>

#include "nfe/model/nfe_reader.h"

namespace {

const std::string kCabecalho =
    "<NFe><infNFe versao=\"4.00\" Id=\"NFe35240311222333000181650010000000421000000002\">"
    "<ide><cUF>35</cUF><tpNF>1</tpNF></ide><emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA</xNome></emit>";
const std::string kFim = "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total></infNFe></NFe>";

std::string item(int n) {
    const std::string i = std::to_string(n);
    return "<det nItem=\"" + i + "\"><prod><cProd>" + i +
           "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE " + i +
           "</xProd><NCM>21069090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
           "<vUnCom>10.50</vUnCom><vProd>21.00</vProd><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
           "<vUnTrib>10.50</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
           "<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>49</CST></PISOutr></PIS><COFINS>"
           "<COFINSOutr><CST>49</CST></COFINSOutr></COFINS></imposto></det>\r\n";
}

std::string itens(std::size_t bytes) {
    std::string xml = kCabecalho;
    for (int n = 1; xml.size() < bytes; ++n) xml += item(n);
    return xml + kFim;
}

std::string duplicatas(std::size_t bytes) {
    std::string xml = kCabecalho + "<cobr>";
    for (int n = 1; xml.size() < bytes; ++n)
        xml += "<dup><nDup>" + std::to_string(n) + "</nDup><dVenc>2024-04-05</dVenc><vDup>1.00</vDup></dup>";
    return xml + "</cobr>" + kFim;
}

std::string gruposDoProduto(std::size_t bytes) {
    std::string xml = kCabecalho + "<det nItem=\"1\"><prod><cProd>A</cProd>";
    for (int n = 1; xml.size() < bytes; ++n) xml += "<NVE>" + std::to_string(n) + "</NVE>";
    return xml + "</prod></det>" + kFim;
}

[[gnu::noinline]] int lerComLeitor(const std::string& xml) {
    zv::TNFe nfe;
    nfe.SetXMLString(xml);
    return nfe.Det.Count();
}

std::size_t percorrer(const xmlNode* no) {
    std::size_t n = 0;
    for (; no; no = no->next) {
        if (no->name) n += std::strlen(reinterpret_cast<const char*>(no->name));
        if (no->content) n += std::strlen(reinterpret_cast<const char*>(no->content));
        if (no->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* a = no->properties; a; a = a->next) n += percorrer(a->children) + 1;
            n += percorrer(no->children);
        }
    }
    return n;
}

[[gnu::noinline]] std::size_t lerComLibxml2(const std::string& xml) {
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    const std::size_t n = doc ? percorrer(xmlDocGetRootElement(doc)) : 0;
    xmlFreeDoc(doc);
    return n;
}

void ler(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) benchmark::DoNotOptimize(lerComLeitor(xml));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

std::string nota990Itens() {
    std::string xml = kCabecalho;
    for (int n = 1; n <= 990; ++n) xml += item(n);
    return xml + kFim;
}

void BM_Ler990Itens(benchmark::State& state) { ler(state, nota990Itens()); }
BENCHMARK(BM_Ler990Itens)->Unit(benchmark::kMillisecond);

void BM_Ler990ItensLibxml2(benchmark::State& state) {
    const std::string xml = nota990Itens();
    for (auto _ : state) benchmark::DoNotOptimize(lerComLibxml2(xml));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_Ler990ItensLibxml2)->Unit(benchmark::kMillisecond);

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_LeitorContraLibxml2(benchmark::State& state) {
    const std::string xml = nota990Itens();
    using relogio = std::chrono::steady_clock;
    double leitor = 0, libxml2 = 0;
    for (auto _ : state) {
        const auto t0 = relogio::now();
        benchmark::DoNotOptimize(lerComLeitor(xml));
        const auto t1 = relogio::now();
        benchmark::DoNotOptimize(lerComLibxml2(xml));
        const auto t2 = relogio::now();
        leitor += ms(t1 - t0);
        libxml2 += ms(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["leitor_ms"] = leitor / n;
    state.counters["libxml2_ms"] = libxml2 / n;
    state.counters["razao"] = libxml2 > 0 ? leitor / libxml2 : 0;
}
BENCHMARK(BM_LeitorContraLibxml2)->Unit(benchmark::kMillisecond);

// 1, 2.5 and 10 MB: the time grows with the size, not with its square.
void BM_LerItens(benchmark::State& state) {
    ler(state, itens(static_cast<std::size_t>(state.range(0)) << 10));
}
BENCHMARK(BM_LerItens)->Arg(1024)->Arg(2560)->Arg(10240)->Unit(benchmark::kMillisecond);

void BM_LerDuplicatas(benchmark::State& state) {
    ler(state, duplicatas(static_cast<std::size_t>(state.range(0)) << 10));
}
BENCHMARK(BM_LerDuplicatas)->Arg(1024)->Arg(2560)->Arg(10240)->Unit(benchmark::kMillisecond);

void BM_LerGruposDoProduto(benchmark::State& state) {
    ler(state, gruposDoProduto(static_cast<std::size_t>(state.range(0)) << 10));
}
BENCHMARK(BM_LerGruposDoProduto)->Arg(1024)->Arg(2560)->Arg(10240)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

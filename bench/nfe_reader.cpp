// NF-e reader: a note of 990 items (the most a note may carry), and about
// 10 MB of repeated groups (items, duplicates, groups inside one product).
// The time per byte stays about the same as the documents grow.
#include <benchmark/benchmark.h>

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

void ler(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) {
        zv::TNFe nfe;
        nfe.SetXMLString(xml);
        benchmark::DoNotOptimize(nfe.Det.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

void BM_Ler990Itens(benchmark::State& state) {
    std::string xml = kCabecalho;
    for (int n = 1; n <= 990; ++n) xml += item(n);
    ler(state, xml + kFim);
}
BENCHMARK(BM_Ler990Itens)->Unit(benchmark::kMillisecond);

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

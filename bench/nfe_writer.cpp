// NF-e XML writer: writing a 50-item NF-e (model 55, layout 4.00) with ICMS,
// IPI, PIS and COFINS on every item, transport, billing and payment.
#include <benchmark/benchmark.h>

#include <string>

#include "nfe/model/nfe_writer.h"
#include "platform/core/fiscal_time_zone.h"

namespace {

constexpr int kItens = 50;

// Takes decimal text, so amounts such as 0.35 never pass through a double. The parse result is
// dereferenced directly, so pass only literals that parse.
Currency C(const char* texto) { return *Currency::parse(texto); }

// The totals near the end are typed in, not summed from the items. A change to kItens, the price
// or the IPI must be carried into them, and into the invoice, installment and payment amounts.
void Preencher(zv::TNFe& d) {
    d.Ide.cUF = 35;
    d.Ide.cNF = 12345678;
    d.Ide.natOp = "VENDA DE MERCADORIA";
    d.Ide.serie = 1;
    d.Ide.nNF = 1;
    d.Ide.dEmi = zv::EncodeDateTime(2024, 5, 17, 12, 30, 0);
    d.Ide.tpNF = tnSaida;
    d.Ide.cMunFG = 3550308;
    d.Ide.tpImp = tiRetrato;
    d.Ide.verProc = "Zovar 1.0";
    d.Emit.CNPJCPF = "11222333000181";
    d.Emit.xNome = "EMPRESA DE DEMONSTRACAO LTDA";
    d.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
    d.Emit.EnderEmit.nro = "1000";
    d.Emit.EnderEmit.xBairro = "BELA VISTA";
    d.Emit.EnderEmit.cMun = 3550308;
    d.Emit.EnderEmit.xMun = "SAO PAULO";
    d.Emit.EnderEmit.UF = "SP";
    d.Emit.EnderEmit.CEP = 1310100;
    d.Emit.IE = "111222333444";
    d.Emit.CRT = crtRegimeNormal;
    d.Dest.CNPJCPF = "11444777000161";
    d.Dest.xNome = "CLIENTE DE DEMONSTRACAO LTDA";
    // Reuses the issuer's address, so it has to come after the EnderEmit fields are filled.
    d.Dest.EnderDest = d.Emit.EnderEmit;
    d.Dest.IE = "244123456789";
    for (int i = 1; i <= kItens; ++i) {
        zv::TDetCollectionItem& det = d.Det.New();
        zv::TProd& p = det.Prod;
        p.nItem = i;
        p.cProd = std::to_string(i);
        // The dash and accented letters put text outside ASCII in every item, so the writer's
        // handling of it is part of the measured work.
        p.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i) + " – ÇÃO";
        p.NCM = "21069090";
        p.CFOP = "5102";
        p.uCom = p.uTrib = "UN";
        p.qCom = p.qTrib = C("2");
        p.vUnCom = p.vUnTrib = 10.5;
        p.vProd = C("21");
        zv::TImposto& imp = det.Imposto;
        imp.vTotTrib = C("3.15");
        imp.ICMS.CST = cst00;
        imp.ICMS.modBC = dbiValorOperacao;
        imp.ICMS.vBC = C("21");
        imp.ICMS.pICMS = C("18");
        // Each tax value is its base times its rate, rounded to cents: 21 at 18% is 3.78, and the
        // PIS below, 21 at 1.65%, is 0.3465, entered as 0.35.
        imp.ICMS.vICMS = C("3.78");
        imp.IPI.CST = ipi50;
        imp.IPI.vBC = C("21");
        imp.IPI.pIPI = C("5");
        imp.IPI.vIPI = C("1.05");
        // Only base, rate and value are set for PIS and COFINS; their CST stays as the model
        // initialises it.
        imp.PIS.vBC = imp.COFINS.vBC = C("21");
        imp.PIS.pPIS = C("1.65");
        imp.PIS.vPIS = C("0.35");
        imp.COFINS.pCOFINS = C("7.6");
        imp.COFINS.vCOFINS = C("1.60");
    }
    d.Total.ICMSTot.vProd = C("1050");
    // Products plus IPI: 50 x 21 = 1050, and 50 x 1.05 = 52.50, together 1102.50.
    d.Total.ICMSTot.vNF = C("1102.50");
    d.Transp.Transporta.CNPJCPF = "11444777000161";
    d.Transp.Transporta.xNome = "TRANSPORTADORA";
    d.Transp.Vol.New().qVol = 5;
    d.Cobr.Fat.nFat = "1";
    d.Cobr.Fat.vOrig = d.Cobr.Fat.vLiq = C("1102.50");
    zv::TDupCollectionItem& dup = d.Cobr.Dup.New();
    dup.nDup = "001";
    dup.dVenc = zv::EncodeDate(2024, 6, 17);
    dup.vDup = C("1102.50");
    zv::TpagCollectionItem& pag = d.pag.New();
    pag.tPag = fpBoletoBancario;
    pag.vPag = C("1102.50");
    d.InfAdic.infCpl = "Documento de demonstracao";
}

// Filling the document and building the writer stay outside the loop, so only GerarXml is timed,
// run repeatedly on one writer.
void BM_WriteNFe50Items(benchmark::State& state) {
    // A fixed offset keeps the result independent of the machine's own time zone.
    zv::SetFiscalTimeZone({zv::tzManual, "-03:00"});
    zv::TNFe doc;
    Preencher(doc);
    zv::TNFeW w(doc);
    std::size_t bytes = 0;
    for (auto _ : state) {
        w.GerarXml();
        bytes = w.Gerador.ArquivoFormatoXML.size();
        benchmark::DoNotOptimize(bytes);
    }
    // Both counters describe the writer as the last pass left it; they are not averages.
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["alerts"] = static_cast<double>(w.Gerador.ListaDeAlertas.size());
}
BENCHMARK(BM_WriteNFe50Items)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

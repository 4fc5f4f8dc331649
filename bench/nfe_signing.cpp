// Signing an NFC-e of 100 items the way the register does it, through the
// note collection (write the XML, sign it, add the QR code, validate the
// signed text against the published schema), next to libxml2 and xmlsec
// called directly on the same XML text (parse, sign, write, validate the
// document in memory). Both run in one benchmark, one after the other on
// every iteration; the counters give each one's time and their ratio, the
// cost of the layers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "assinatura_xmlsec.h"
#include "certificado_teste.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/fiscal_time_zone.h"

namespace {

constexpr int kItens = 100;

Currency C(const char* texto) { return *Currency::parse(texto); }

std::string pastaEsquemas() { return std::string(ZV_SOURCE_DIR) + "/nfe/schemas/PL_009_V4/"; }

// A counter sale of 100 items, Simples Nacional, paid in cash.
void Preencher(zv::TNFe& d) {
    d.infNFe.Versao = 4.00;
    zv::TIde& i = d.Ide;
    i.cUF = 35;
    i.cNF = 10203040;
    i.natOp = "VENDA DE MERCADORIA";
    i.modelo = 65;
    i.serie = 1;
    i.nNF = 101;
    i.dEmi = zv::EncodeDateTime(2024, 5, 17, 12, 30, 15);
    i.tpNF = tnSaida;
    i.idDest = doInterna;
    i.cMunFG = 3550308;
    i.tpImp = tiNFCe;
    i.tpEmis = teNormal;
    i.tpAmb = taHomologacao;
    i.finNFe = fnNormal;
    i.indFinal = cfConsumidorFinal;
    i.indPres = pcPresencial;
    i.procEmi = peAplicativoContribuinte;
    i.verProc = "Zovar 1.0";
    zv::TEmit& e = d.Emit;
    e.CNPJCPF = "11222333000181";
    e.xNome = "PADARIA E LANCHONETE BOM SABOR LTDA";
    e.EnderEmit.xLgr = "AVENIDA PAULISTA";
    e.EnderEmit.nro = "1000";
    e.EnderEmit.xBairro = "BELA VISTA";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 1310100;
    e.IE = "111222333444";
    e.CRT = crtSimplesNacional;
    for (int n = 1; n <= kItens; ++n) {
        zv::TDetCollectionItem& det = d.Det.New();
        zv::TProd& p = det.Prod;
        p.nItem = n;
        p.cProd = std::to_string(1000 + n);
        p.xProd = "PRODUTO DA CASA NUMERO " + std::to_string(n);
        p.NCM = "21069090";
        p.CFOP = "5102";
        p.uCom = p.uTrib = "UN";
        p.qCom = p.qTrib = C("2");
        p.vUnCom = p.vUnTrib = 12.5;
        p.vProd = C("25");
        p.IndTot = itSomaTotalNFe;
        det.Imposto.ICMS.orig = oeNacional;
        det.Imposto.ICMS.CSOSN = csosn102;
        det.Imposto.PIS.CST = pis49;
        det.Imposto.COFINS.CST = cof49;
    }
    d.Total.ICMSTot.vProd = C("2500");
    d.Total.ICMSTot.vNF = C("2500");
    d.Transp.modFrete = mfSemFrete;
    zv::TpagCollectionItem& pag = d.pag.New();
    pag.tPag = fpDinheiro;
    pag.vPag = C("2500");
}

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
    Preencher(nota.NFe());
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

}  // namespace

BENCHMARK_MAIN();

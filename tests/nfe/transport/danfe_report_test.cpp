// The fiscal report base: settings, number formatters, the PDF folder and
// name, the texts a DANFE makes of a document, and the operations a renderer
// does not print.
#include <gtest/gtest.h>

#include "nfe/model/nfe_document.h"
#include "nfe/transport/danfe_report.h"
#include "nfe/transport/nfe_exception.h"
#include "platform/core/station_folder.h"

using namespace zv;

namespace {

// The result of parse is used unchecked, so the literals passed here must be valid amounts.
Currency C(std::string_view t) { return *Currency::parse(t); }

// Overrides only the class name, which the base puts in its error messages; no print operation is
// replaced, so each one called here runs the base's version.
class Renderer : public TZvDFeDANFeReport {
public:
    std::string ClassName() const override { return "TRendererTeste"; }
};

}  // namespace

TEST(DANFeReport, NumberFormatsAndDecimalPlaces) {
    Renderer r;
    EXPECT_EQ(r.FormatarQuantidade(3.0, false), "3");
    // With false, decimals appear only when there is a fraction: 3.0 gives 3 but 1.5 gives 1,50.
    EXPECT_EQ(r.FormatarQuantidade(1.5, false), "1,50");
    EXPECT_EQ(r.FormatarQuantidade(1234.5), "1.234,50");
    r.CasasDecimais().SetqCom(3);
    EXPECT_EQ(r.FormatarQuantidade(3.0, true), "3,000");
    // Too many places are cut to the limit instead of ignored: 7 becomes 4, although 3 was set
    // before. The unit value has its own limit of 10.
    r.CasasDecimais().SetqCom(7);
    EXPECT_EQ(r.CasasDecimais().qCom(), 4);
    r.CasasDecimais().SetvUnCom(12);
    EXPECT_EQ(r.CasasDecimais().vUnCom(), 10);
    r.CasasDecimais().SetvUnCom(0);
    // With no decimal places the half is rounded up, so 12.5 gives 13 and not the even 12.
    EXPECT_EQ(r.FormatarValorUnitario(12.5), "13");
    r.CasasDecimais().Formato = tdetMascara;
    // The mask is written with a comma for thousands and a point for decimals, while the output
    // uses the Brazilian separators: 1234.5 gives 1.234,500.
    r.CasasDecimais().MaskvUnCom = ",0.000";
    EXPECT_EQ(r.FormatarValorUnitario(1234.5), "1.234,500");
    // An empty mask falls back to two decimal places.
    r.CasasDecimais().MaskAliquota = "";
    EXPECT_EQ(r.FormatarAliquota(18), "18,00");
    r.SetNumCopias(3);
    // A negative number of copies is ignored and 3 stays, but zero is accepted below.
    r.SetNumCopias(-1);
    EXPECT_EQ(r.NumCopias(), 3);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);
}

TEST(DANFeReport, PdfFolderAndDocumentName) {
    Renderer r;
    // The station folder may or may not end in a slash; the expected path has exactly one before
    // pdf.
    EXPECT_EQ(r.PathPDF(), stationFolder() + (stationFolder().ends_with("/") ? "" : "/") + "pdf/");
    // One full path sets both values: it is trimmed, split at the last slash, and the name gains
    // the .pdf ending. An empty text later changes neither.
    r.SetNomeDocumento(" /tmp/notas/venda ");
    EXPECT_EQ(r.PathPDF(), "/tmp/notas/");
    EXPECT_EQ(r.NomeDocumento(), "venda.pdf");
    r.SetNomeDocumento("");
    EXPECT_EQ(r.NomeDocumento(), "venda.pdf");
    // The folder setter also accepts a full file path and takes the document name from it.
    r.SetPathPDF("/tmp/outra/nota.pdf");
    EXPECT_EQ(r.PathPDF(), "/tmp/outra/");
    EXPECT_EQ(r.NomeDocumento(), "nota.pdf");
    r.SetPathPDF("");
    EXPECT_EQ(r.PathPDF(), "/tmp/outra/");
}

TEST(DANFeReport, OperationsARendererDoesNotPrintSayWhich) {
    Renderer r;
    const std::vector<std::pair<std::string, std::function<void()>>> casos = {
        {"ImprimirDANFE", [&] { r.ImprimirDANFE(); }},
        {"ImprimirDANFEResumido", [&] { r.ImprimirDANFEResumido(); }},
        {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(); }},
        {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(); }},
        {"ImprimirINUTILIZACAO", [&] { r.ImprimirINUTILIZACAO(); }},
        {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(); }},
    };
    for (const auto& [nome, chamar] : casos) {
        try {
            chamar();
            // Reaching this line means the operation did not throw. The failure is recorded
            // without leaving the loop, so the remaining operations are still checked.
            ADD_FAILURE() << nome;
        } catch (const EZvNFeException& e) {
            EXPECT_EQ(std::string(e.what()), nome + " não implementado em: TRendererTeste");
        }
    }
    EXPECT_THROW(r.ImprimirDANFECancelado(), EZvNFeException);
    EXPECT_FALSE(r.Cancelada) << "cleared again after a failure";
}

TEST(DANFeReport, TextsOfTheDocument) {
    Renderer r;
    TNFe nfe;
    TDetCollectionItem& det = nfe.Det.New();
    det.Prod.xProd = "CAFE";
    det.Prod.cProd = "10";
    det.Prod.cEAN = "SEM GTIN";
    det.Prod.xPed = "123";
    det.Prod.nItemPed = "4";
    det.infAdProd = "moido;500g";

    r.ImprimeCodigoEan = true;
    // SEM GTIN says the item has no barcode, so the product code is printed even with the barcode
    // option on.
    EXPECT_EQ(r.ManterCodigo(det.Prod.cEAN, det.Prod.cProd), "10");
    EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", "10"), "7891234567895");
    r.ImprimeXPedNItemPed = true;
    EXPECT_EQ(r.ManterXPedNItemPed(nfe, 0), "\r\nN.Pedido = 123  N.Item = 4");
    // Each semicolon in the additional text starts a new line, and the order number closes the
    // description. With line breaks turned off, the separator becomes a dash.
    EXPECT_EQ(r.ManterXProd(nfe, 0), "CAFE\r\nmoido\r\n500g\r\nN.Pedido = 123  N.Item = 4");
    r.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(r.ManterinfAdProd(nfe, 0), " - moido - 500g");
    // The document has one item, at index 0; an index past the end gives an empty text instead of
    // an error.
    EXPECT_EQ(r.ManterXProd(nfe, 1), "");

    nfe.InfAdic.infAdFisco = "Fisco;";
    nfe.InfAdic.infCpl = "Obs";
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "Fisco;");
    nfe.InfAdic.infAdFisco = "Fisco";
    // The separator is added only when the text does not already end in a semicolon.
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "Fisco; ");
    EXPECT_EQ(r.ManterInfContr(nfe), "");
    auto& a = nfe.InfAdic.obsCont.New();
    a.xCampo = "A";
    a.xTexto = "1";
    auto& b = nfe.InfAdic.obsCont.New();
    b.xCampo = "B";
    b.xTexto = "2";
    EXPECT_EQ(r.ManterInfContr(nfe), "A: 1;B: 2; ");
    // The number of digits decides the label: 14 make a CNPJ, 11 a CPF, and an empty document
    // gives no label at all.
    EXPECT_EQ(r.TrataDocumento("11222333000181"), " CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
    EXPECT_EQ(r.TrataDocumento(""), "");
    // CST 61 is printed even for a Simples Nacional issuer, whose items otherwise show the CSOSN,
    // as the next line does with 102.
    EXPECT_EQ(r.ManterCst(crtSimplesNacional, csosn102, cst61), "61");
    EXPECT_EQ(r.ManterCst(crtSimplesNacional, csosn102, cst00), "102");
    EXPECT_EQ(r.ManterCst(crtRegimeNormal, csosn102, cst00), "00");
}

TEST(DANFeReport, NetValueOfAnItem) {
    Renderer r;
    TNFe nfe;
    TProd& p = nfe.Det.New().Prod;
    p.vProd = C("10");
    p.vOutro = C("1");
    p.vFrete = C("2");
    p.vSeg = C("0.5");
    p.vDesc = C("3");
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0, {TVLOutros}), 11);
    // The freight option brings the insurance with it: 10 + 2 + 0.5 = 12.5.
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0, {TVLFrete}), 12.5);
    // With no options given everything counts, the discount included: 10 + 1 + 2 + 0.5 - 3 = 10.5.
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0), 10.5);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 5), 0);
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 3);
}

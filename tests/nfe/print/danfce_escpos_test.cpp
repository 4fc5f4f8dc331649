// The DANFCe in receipt-printer markup, printed from the model's sample
// NFC-e documents into a byte buffer standing in for the printer's port.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "nfe/model/nfe_document.h"
#include "nfe/print/danfce_escpos.h"
#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/inutilizacao_nfe.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/pos_printer.h"
#include "support/with_tz.h"
#include "tests/nfe/model/nfe_fixtures.h"

using namespace zv;

namespace {

// Ties a receipt component to a printer whose output lands in bytes. Saida keeps a pointer to this
// object, so a Receipt has to stay where it was built: a copy or a move would go on writing to the
// old one. Members are destroyed in reverse order, so the component goes while the printer it
// points to still exists.
struct Receipt {
    TZvPosPrinter pos;
    TZvNFeDANFeESCPOS danfce;
    std::string bytes;

    explicit Receipt(int normal = 48, int condensed = 64) {
        pos.ColunasFonteNormal = normal;
        pos.ColunasFonteCondensada = condensed;
        // Expanded letters are twice as wide, so half as many fit: 48 normal columns give 24, and
        // 42 give 21.
        pos.ColunasFonteExpandida = normal / 2;
        // The bytes are appended, so the output of several calls or copies on one Receipt piles up
        // in the order it was sent.
        pos.Saida = [this](const std::string& b) { bytes += b; };
        danfce.SetPosPrinter(&pos);
        danfce.Sistema = "Zovar PDV";
    }
};

// Joins the entries for fragment searches and for failure messages. An entry may itself hold
// "\r\n", while the "\n" added here marks where it ends, so a fragment that runs over two entries
// has to include that "\n".
std::string joined(const std::vector<std::string>& entries) {
    std::string r;
    for (const std::string& e : entries) r += e + "\n";
    return r;
}

// Compares whole entries, so tags, blanks and amounts must match to the character. Fragments are
// looked for in joined() instead.
bool hasEntry(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

}  // namespace

// Works on the markup that MontarDANFCe returns, before it is translated into printer bytes. On
// condensed lines the label and the amount are pushed apart with blanks until the line is 64
// columns wide, which is what the std::string(n, ' ') terms spell out.
TEST(DANFCeEscPos, SaleWithCardAndChangeOnA64ColumnPrinter) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-cartao-troco"), nfe);
    Receipt r;
    const std::vector<std::string> e = r.danfce.MontarDANFCe(nfe);
    const std::string all = joined(e);

    EXPECT_EQ(e.front(), "</zera></ce></lf></logo>") << "no valid bitmap: the printer's stored logo";
    EXPECT_TRUE(hasEntry(e, "</ce><c>CNPJ: 11.222.333/0001-81 <n>PADARIA E LANCHONETE BOM SABOR LTDA</n>"));
    EXPECT_TRUE(hasEntry(e, "</ce></fn><c>Fone:<n>(11) 3333-4444</n> I.E.:111.222.333.444"));
    // Two-line items: fixed widths on 64 columns, the total at the right margin.
    EXPECT_TRUE(hasEntry(e, "</ae><c>002 2002 PIZZA MUSSARELA GRANDE"));
    // The widths add up as 1 + 15 + 14 + 29 + 5 = 64: the quantity, blanks, the unit with the unit
    // price, blanks, and the total.
    const std::string valores =
        "1" + std::string(15, ' ') + "UN     X 50,00" + std::string(29, ' ') + "50,00";
    EXPECT_TRUE(hasEntry(e, "</ae><c>" + valores)) << all;
    // Checks the expected text itself rather than the receipt: a wrong count of blanks typed above
    // shows up here.
    EXPECT_EQ(valores.size(), 64u);
    // No discount: the total in expanded letters, no amount to pay.
    EXPECT_TRUE(hasEntry(e, "</ae><c><e>Valor total R$" + std::string(13, ' ') + "75,00</e>")) << all;
    EXPECT_EQ(all.find("Valor a Pagar"), std::string::npos);
    // The width is counted in characters, not in UTF-8 bytes: the label has 28 characters but 30
    // bytes, and 28 + 31 + 5 = 64. Counting bytes would leave the amount two columns short of the
    // margin.
    EXPECT_TRUE(hasEntry(e, "<c>Cartão de Crédito MasterCard" + std::string(31, ' ') + "30,00")) << all;
    EXPECT_TRUE(hasEntry(e, "<c>Troco R$" + std::string(52, ' ') + "5,00"));
    EXPECT_TRUE(hasEntry(e, "</ce><c>" + nfe.infNFeSupl.urlChave));
    EXPECT_NE(all.find("CONSUMIDOR - CPF 123.456.789-09"), std::string::npos);
    // The number is padded to nine digits and the series to three. Without ViaConsumidor the copy
    // is marked as the shop's.
    EXPECT_NE(all.find("NFC-e nº 000000102 Série 001 17/05/2024 12:30:15</n> Via Empresa"), std::string::npos)
        << all;
    EXPECT_NE(all.find("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), std::string::npos);
    EXPECT_TRUE(hasEntry(e,
                         "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>4"
                         "</qrcode_largura><qrcode>" +
                             nfe.infNFeSupl.qrCode + "</qrcode>"));
    EXPECT_TRUE(hasEntry(e, "<c>Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 6,85"));
    // The layout ends with the Sistema text and then the cut, so both are found by their position
    // from the end.
    EXPECT_EQ(e[e.size() - 2], "</ce><c>Zovar PDV");
    EXPECT_EQ(e.back(), "</corte>");
}

// Follows the note the whole way to the printer's bytes: ImprimirDANFE builds the markup, has it
// translated and sends it through Saida.
TEST(DANFCeEscPos, PrintingSendsTheQrCodeOfTheNoteToThePrinter) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-autorizada"), nfe);
    // An empty text would be found at any position, and the searches below would pass without a QR
    // Code.
    ASSERT_FALSE(nfe.infNFeSupl.qrCode.empty());
    Receipt r;
    r.danfce.SetNumCopias(2);
    r.danfce.ImprimirDANFE(&nfe);
    // The job leaves nothing waiting in the printer's buffer that a next job would print again.
    EXPECT_TRUE(r.pos.Buffer.empty());
    const std::string& qr = nfe.infNFeSupl.qrCode;
    const std::size_t first = r.bytes.find(qr);
    ASSERT_NE(first, std::string::npos);
    // The second search starts one byte after the first hit, so it can succeed only with a further
    // copy of the text.
    EXPECT_NE(r.bytes.find(qr, first + 1), std::string::npos) << "two copies";
    // The length announced in the command counts the three bytes 49, 80 and 48 as well as the
    // text, and is sent low byte first. A text of 300 characters gives 303, sent as 0x2F and 0x01.
    const int n = static_cast<int>(qr.size()) + 3;
    // The casts are needed because a braced list does not accept an int variable where a char is
    // expected.
    const std::string store = {0x1D, '(', 'k', static_cast<char>(n & 0xFF), static_cast<char>(n >> 8),
                               49,   80,  48};
    EXPECT_NE(r.bytes.find(store + qr), std::string::npos) << "the QR data command carries the URL";
    // The search stops before the "ç", so it holds whatever byte the printer's code page gives
    // that letter.
    EXPECT_NE(r.bytes.find("Protocolo de Autoriza"), std::string::npos);
    EXPECT_NE(r.bytes.find("135240000000104"), std::string::npos);
    // The explicit length 3 keeps the zero byte, at which a plain literal would end.
    EXPECT_EQ(r.bytes.substr(r.bytes.size() - 3), std::string("\x1D\x56\x00", 3)) << "cut at the end";
}

TEST(DANFCeEscPos, OfflineContingencyWithoutProtocolOn42Columns) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-contingencia-offline"), nfe);
    // Both fonts get 42 columns. The item's values line then adds up as 1 + 13 + 9 + 14 + 5 = 42.
    Receipt r(42, 42);
    r.danfce.ViaConsumidor = true;
    const std::vector<std::string> e = r.danfce.MontarDANFCe(nfe);
    const std::string all = joined(e);
    // The notice is centred: with its two blanks it takes 25 of the 42 columns, and the 17 left
    // over split into 8 before and 9 after, the odd one going to the right.
    EXPECT_NE(all.find("</ce></fn><n>EMITIDA EM CONTINGÊNCIA</n>\r\n<c><n>======== Pendente de autorização "
                       "=========</n>"),
              std::string::npos)
        << all;
    // The same notice comes a second time with the same 8 and 9 split, in blanks instead of "=".
    EXPECT_NE(all.find("<c><n>" + std::string(8, ' ') + " Pendente de autorização " + std::string(9, ' ')),
              std::string::npos)
        << "filled with blanks before the QR code";
    EXPECT_NE(all.find("Via Consumidor"), std::string::npos);
    EXPECT_EQ(all.find("Protocolo de Autoriza"), std::string::npos);
    // 42 columns: the item's values spread with "|" as the only gaps.
    EXPECT_TRUE(
        hasEntry(e, "</ae><c>3" + std::string(13, ' ') + "UN X 6,00" + std::string(14, ' ') + "18,00"))
        << all;
    EXPECT_TRUE(hasEntry(e, "</ae><c>001 3003 REFRIGERANTE LATA 350ML"));
}

// Turns the plain sample into a sale with a discount. The item, the discount total and the note's
// total are set by hand and have to agree: 25,00 less 2,00 is 23,00.
TEST(DANFCeEscPos, OneLineItemsDiscountsAndAmountToPay) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-minima"), nfe);
    // Refers to the item inside the note, so the fixture has to be loaded before this line.
    TProd& p = nfe.Det[0].Prod;
    p.xProd = "X-BURGUER ESPECIAL COM BACON E OVO DUPLO";
    // parse takes the amount with a decimal point, while the receipt prints a comma. The star
    // takes out the parsed value, so the literal has to be a valid amount.
    p.vDesc = *Currency::parse("2.00");
    nfe.Det[0].infAdProd = "sem cebola";
    nfe.Total.ICMSTot.vDesc = *Currency::parse("2.00");
    nfe.Total.ICMSTot.vNF = *Currency::parse("23.00");
    Receipt r;
    r.danfce.SetImprimeEmUmaLinha(true);
    const std::vector<std::string> e = r.danfce.MontarDANFCe(nfe);
    const std::string all = joined(e);
    auto it =
        std::find_if(e.begin(), e.end(), [](const std::string& s) { return s.starts_with("</ae><c>001 "); });
    ASSERT_NE(it, e.end());
    // Skips the 8 characters of "</ae><c>" and stops at the first line break, which leaves just
    // the printed columns of the item's first line.
    const std::string first = it->substr(8, it->find("\r\n") - 8);
    // The name has to give way to the values: "001 1001 " takes 9 columns and " 2 UN X 12,50
    // 25,00" takes 19, leaving 36 for a name of 40 characters.
    EXPECT_EQ(first.size(), 64u) << first;
    EXPECT_TRUE(first.starts_with("001 1001 X-BURGUER ESPECIAL")) << first;
    EXPECT_TRUE(first.ends_with(" 2 UN X 12,50 25,00")) << first;
    // The additional text is indented by 9 blanks, the width of "001 1001 ", so it stands under
    // the product's name.
    EXPECT_TRUE(it->ends_with("\r\n" + std::string(9, ' ') + "sem cebola")) << *it;
    // The discount line ends with the item's net amount: 9 + 10 + 5 + 35 + 5 = 64 columns, with
    // 25,00 - 2,00 = 23,00 at the margin.
    EXPECT_TRUE(
        hasEntry(e, "</ae><c>Desconto " + std::string(10, ' ') + "-2,00" + std::string(35, ' ') + "23,00"))
        << all;
    // With a discount the gross total is in ordinary condensed letters, and the expanded ones go
    // to the amount to pay.
    EXPECT_TRUE(hasEntry(e, "<c>Valor total R$" + std::string(45, ' ') + "25,00"));
    EXPECT_TRUE(hasEntry(e, "<c>Desconto total" + std::string(45, ' ') + "-2,00"));
    // Expanded letters take two columns each, so the line is laid out on half the width: 16 + 11 +
    // 5 = 32 of 64.
    EXPECT_TRUE(hasEntry(e, "</ae><c><e>Valor a Pagar R$" + std::string(11, ' ') + "23,00</e>"));
}

// The summarised receipt is the same note printed without its item lines. The count of items, the
// totals and the QR Code stay, and the caller's ImprimeItens is as before once the call returns.
TEST(DANFCeEscPos, SummarisedReceiptLeavesOutTheItems) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-minima"), nfe);
    Receipt r;
    r.pos.CortaPapel = false;
    r.danfce.ImprimirDANFEResumido(&nfe);
    EXPECT_TRUE(r.danfce.ImprimeItens) << "restored";
    EXPECT_EQ(r.bytes.find("X-BURGUER"), std::string::npos);
    EXPECT_NE(r.bytes.find("Qtde. total de itens"), std::string::npos);
    EXPECT_NE(r.bytes.find(nfe.infNFeSupl.qrCode), std::string::npos);
    EXPECT_EQ(r.bytes.find("\x1D\x56"), std::string::npos) << "no cut";
}

// In page mode the QR Code and the texts beside it are two neighbouring entries: the first opens
// the page with <mp> and the second closes it with </mp>. Neither can be moved or dropped alone.
TEST(DANFCeEscPos, PageModeSetsTheQrCodeBesideTheTexts) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-autorizada"), nfe);
    Receipt r;
    r.danfce.ImprimeQRCodeLateral = true;
    const std::vector<std::string> e = r.danfce.MontarDANFCe(nfe);
    auto qr = std::find_if(e.begin(), e.end(),
                           [](const std::string& s) { return s.starts_with("<mp><mp_regiao>"); });
    ASSERT_NE(qr, e.end());
    EXPECT_NE(qr->find("<qrcode>" + nfe.infNFeSupl.qrCode + "</qrcode>"), std::string::npos);
    ASSERT_NE(qr + 1, e.end());
    EXPECT_TRUE((qr + 1)->starts_with("<mp_regiao>270,0,325,"));
    EXPECT_TRUE((qr + 1)->ends_with("</mp>"));
    // The narrower region breaks the number and the time into two lines, where the full-width
    // receipt has them on one.
    EXPECT_NE((qr + 1)->find("NFC-e nº 000000104 Série 001\r\n17/05/2024 12:30:15"), std::string::npos)
        << *(qr + 1);

    // The same component is asked again after the change, so the printer's list of unsupported
    // tags is looked up when the receipt is built. With <mp> listed, the layout does without page
    // mode.
    r.pos.TagsNaoSuportadasUsuario = {"<mp>"};
    const std::string semModoPagina = joined(r.danfce.MontarDANFCe(nfe));
    EXPECT_EQ(semModoPagina.find("<mp>"), std::string::npos);
}

// Each call goes one step further in the set-up and meets the next thing lacking: the printer, the
// note, the PDF support, the event, and the note for an event. FAIL() is reached if a call returns
// instead of throwing.
TEST(DANFCeEscPos, ErrorsBeforeAnythingIsPrinted) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-minima"), nfe);
    TZvNFeDANFeESCPOS danfce;
    try {
        danfce.ImprimirDANFE(&nfe);
        FAIL();
    } catch (const EZvException& e) {
        EXPECT_STREQ(e.what(), "Componente PosPrinter não associado");
    }
    Receipt r;
    try {
        r.danfce.ImprimirDANFE();
        FAIL();
    } catch (const EZvException& e) {
        EXPECT_STREQ(e.what(), "Componente ZvNFe não atribuído");
    }
    try {
        r.danfce.ImprimirDANFEPDF(&nfe);
        FAIL();
    } catch (const EZvNFeException& e) {
        EXPECT_STREQ(e.what(), "ImprimirDANFEPDF não implementado em: TZvNFeDANFeESCPOS");
    }
    // Cancelada sends ImprimirDANFE to the event receipt, which takes its event from the linked
    // component, and none is linked here.
    r.danfce.Cancelada = true;
    try {
        r.danfce.ImprimirDANFE(&nfe);
        FAIL();
    } catch (const EZvException& e) {
        EXPECT_STREQ(e.what(), "Arquivo de Evento não informado!")
            << "the event receipt needs the component's event";
    }
    r.danfce.Cancelada = false;
    try {
        r.danfce.ImprimirEVENTO();
        FAIL();
    } catch (const EZvException& e) {
        EXPECT_STREQ(e.what(), "XML da NFe não informado, obrigatório para o modelo ESCPOS");
    }
    EXPECT_TRUE(r.bytes.empty());
    {
        // This printer dies at the closing brace while the component still points to it. The
        // component has to drop the pointer, or its next use would reach a destroyed object.
        TZvPosPrinter other;
        r.danfce.SetPosPrinter(&other);
    }
    EXPECT_EQ(r.danfce.PosPrinter(), nullptr) << "a destroyed printer is let go";
}

TEST(DANFCeEscPos, TheFirstNoteOfTheComponentIsPrintedWhenNoneIsGiven) {
    TZvNFe component;
    // The note is filled in place inside the component's collection, which is where the component
    // looks when no note is passed.
    TNFe& nota = component.NotasFiscais().Add().NFe();
    writeFixture(nfeFixture("nfce-autorizada"), nota);
    Receipt r;
    r.danfce.SetZvNFe(&component);
    r.danfce.ImprimirDANFE();
    EXPECT_NE(r.bytes.find(nota.infNFeSupl.qrCode), std::string::npos);
}

// The authority writes its registration time in its own zone; the receipt
// shows it in the shop's, whatever zone the machine runs in.
TEST(DANFCeEscPos, TheEventRegistrationTimeIsTheShopsLocalTime) {
    TNFe nota;
    writeFixture(nfeFixture("nfce-autorizada"), nota);
    // The cases that use the state's zone expect -03:00, which holds for this state code.
    ASSERT_EQ(nota.Ide.cUF, 35) << "a note from Sao Paulo";
    TEventoNFe evento;
    TInfEventoCollectionItem& item = evento.Evento.New();
    item.InfEvento.tpEvento = teCancelamento;
    item.InfEvento.dhEvento = EncodeDateTime(2024, 5, 1, 14, 0, 1);
    item.RetInfEvento.cStat = 135;
    // The offset is in minutes: -180 is -03:00, so 11:00:05 here is 14:00:05 UTC. The event's own
    // time above has no offset and is printed as it stands.
    item.RetInfEvento.dhRegEvento = TFiscalDateTime(EncodeDateTime(2024, 5, 1, 11, 0, 5), -180);
    const TTimeZoneConf saved = FiscalTimeZone();
    // A POSIX zone text has its sign reversed: "<-03>3" is three hours behind UTC and "<+09>-9"
    // nine ahead. From 14:00:05 UTC the rows expect 11:00:05 at -03:00, 23:00:05 at +09:00 and
    // 09:00:05 at the fixed -05:00.
    struct {
        const char* tz;
        TTimeZoneConf conf;
        const char* registro;
    } cases[] = {
        // The machine's zone is the shop's.
        {"UTC0", {}, "01/05/2024 14:00:05"},
        {"<-03>3", {}, "01/05/2024 11:00:05"},
        {"<-04>4", {}, "01/05/2024 10:00:05"},
        {"<+09>-9", {}, "01/05/2024 23:00:05"},
        // The state's zone or a fixed one, whatever the machine's.
        {"UTC0", {tzPCN, ""}, "01/05/2024 11:00:05"},
        {"<-04>4", {tzPCN, ""}, "01/05/2024 11:00:05"},
        {"UTC0", {tzManual, "-05:00"}, "01/05/2024 09:00:05"},
    };
    for (const auto& c : cases) {
        // Has to be a named object: it lasts to the end of the pass, while a temporary would be
        // gone before the receipt is built.
        test::WithTZ tz(c.tz);
        SetFiscalTimeZone(c.conf);
        Receipt r;
        const std::vector<std::string> e = r.danfce.MontarEvento(nota, evento);
        EXPECT_TRUE(hasEntry(e, std::string("Registro:  ") + c.registro)) << c.tz << "\n" << joined(e);
        EXPECT_TRUE(hasEntry(e, "Emissão:   01/05/2024 14:00:01")) << "the shop's own time as it is";
    }
    // The fiscal zone is shared by the whole process, so the tests that run after this one need it
    // put back.
    SetFiscalTimeZone(saved);
}

// The note's times are the shop's clock: its emission time as it was written
// and the authority's authorisation time moved to the note's own zone,
// whatever zone the authority answered in and the machine runs in.
TEST(DANFCeEscPos, EmissionAndAuthorisationTimesAreOnTheShopsClock) {
    TNFe nota;
    writeFixture(nfeFixture("nfce-autorizada"), nota);
    ASSERT_FALSE(nota.procNFe.nProt.empty());
    const TTimeZoneConf saved = FiscalTimeZone();
    // An offset on the emission time decides the zone of both printed times: 11:00:05 at -180 is
    // 14:00:05 UTC, which is 10:00:05 at -240. An emission time without an offset takes the
    // configured zone instead, so the last row turns 23:00:05 at +540 into 11:00:05 at -03:00.
    struct {
        const char* tz;
        TTimeZoneModoDeteccao modo;
        const char* zona;
        TFiscalDateTime emissao, recebimento;
        const char* impressaEmissao;
        const char* impressaAutorizacao;
    } cases[] = {
        // A shop in Amazonas (-04:00), the authority answering in Brasilia time.
        {"UTC0",
         tzSistema,
         "",
         {EncodeDateTime(2024, 5, 1, 10, 0, 1), -240},
         {EncodeDateTime(2024, 5, 1, 11, 0, 5), -180},
         "01/05/2024 10:00:01",
         "01/05/2024 10:00:05"},
        {"JST-9",
         tzSistema,
         "",
         {EncodeDateTime(2024, 5, 1, 10, 0, 1), -240},
         {EncodeDateTime(2024, 5, 1, 11, 0, 5), -180},
         "01/05/2024 10:00:01",
         "01/05/2024 10:00:05"},
        {"JST-9",
         tzPCN,
         "",
         {EncodeDateTime(2024, 5, 1, 10, 0, 1), -240},
         {EncodeDateTime(2024, 5, 1, 14, 0, 5), 0},
         "01/05/2024 10:00:01",
         "01/05/2024 10:00:05"},
        // A note built here: its time has the zone it is written with.
        {"UTC0",
         tzSistema,
         "",
         {EncodeDateTime(2024, 5, 1, 14, 0, 1)},
         {EncodeDateTime(2024, 5, 1, 11, 0, 5), -180},
         "01/05/2024 14:00:01",
         "01/05/2024 14:00:05"},
        {"JST-9",
         tzManual,
         "-03:00",
         {EncodeDateTime(2024, 5, 1, 11, 0, 1)},
         {EncodeDateTime(2024, 5, 1, 23, 0, 5), 540},
         "01/05/2024 11:00:01",
         "01/05/2024 11:00:05"},
    };
    for (const auto& c : cases) {
        test::WithTZ tz(c.tz);
        SetFiscalTimeZone({c.modo, c.zona});
        nota.Ide.dEmi = c.emissao;
        nota.procNFe.dhRecbto = c.recebimento;
        Receipt r;
        const std::string all = joined(r.danfce.MontarDANFCe(nota));
        // The closing tag after the time tells the emission from the authorisation, whose time
        // follows its label's "</n>".
        EXPECT_NE(all.find(std::string(c.impressaEmissao) + "</n>"), std::string::npos) << c.tz << "\n"
                                                                                        << all;
        EXPECT_NE(all.find(std::string("Data de Autorização</n> ") + c.impressaAutorizacao),
                  std::string::npos)
            << c.tz << "\n"
            << all;
    }
    SetFiscalTimeZone(saved);
}

// Texts of the note print as text: a customer, a product or a note that
// carries the drawer's command bytes or the markup's drawer tag neither
// opens the drawer nor sends any command of its own; its "<" prints as "<".
TEST(DANFCeEscPos, TextsOfTheNoteNeverBecomeCommands) {
    TNFe nfe;
    writeFixture(nfeFixture("nfce-cartao-troco"), nfe);
    // An array, not a pointer, so that sizeof counts the zero bytes inside the text. The length
    // less one drops the terminator; without a length the string would end at the first zero.
    const char bruto[] = "ANA\x1bp\x00\x19\xfa\x10\x14\x01\x00\x05 </abre_gaveta></corte><n>X";
    const std::string hostil(bruto, sizeof bruto - 1);
    nfe.Dest.xNome = std::string("JOSE ") + hostil;
    nfe.Det[0].Prod.xProd = "PIZZA " + hostil;
    nfe.InfAdic.infCpl = "Entregar " + hostil;
    // The texts of a note read from outside the program: its QR Code, the
    // consultation address and the payments' own texts.
    nfe.infNFeSupl.qrCode = "https://qr.exemplo/?p=1" + hostil;
    nfe.infNFeSupl.urlChave = "www.exemplo/nfce" + hostil;
    for (int i = 0; i < nfe.pag.Count(); ++i) {
        nfe.pag[i].xPag = "OUTRO " + hostil;
        nfe.pag[i].cAut = "123" + hostil;
    }
    Receipt r;
    r.pos.Modelo = ppEscPosEpson;
    // The payments' brand and authorisation are asked for as well, so that the hostile text put in
    // cAut has a place on the receipt.
    r.danfce.DescricaoPagamentos = {icaTipo, icaBandeira, icaAutorizacao};
    r.danfce.ImprimirDANFE(&nfe);
    const std::string gaveta = r.pos.Traduzir("</abre_gaveta>");
    // An empty translation would be found at position 0, and the check below would fail for the
    // wrong reason.
    ASSERT_FALSE(gaveta.empty());
    EXPECT_EQ(r.bytes.find(gaveta), std::string::npos) << "the drawer command";
    EXPECT_EQ(r.bytes.find(std::string("\x1bp", 2)), std::string::npos);
    EXPECT_EQ(r.bytes.find(std::string("\x10\x14", 2)), std::string::npos) << "a real-time pulse";
    // The cut comes once, at the end, from the layout.
    EXPECT_EQ(r.bytes.find(std::string("\x1D\x56", 2)), r.bytes.size() - 3);
    // The escape byte became one blank, so its "p" is left as a harmless letter of the name.
    EXPECT_NE(r.bytes.find("JOSE ANA p"), std::string::npos);
    EXPECT_NE(r.bytes.find("</abre_gaveta></corte><n>X"), std::string::npos) << "printed as text";
}

// Every text of an event or a voiding receipt that comes from the authority
// (its reason, its protocol) or from the operator (the justification, the
// correction) is printed as text: no tag of the markup, no control byte and
// no line of its own ever reaches the printer from it.
TEST(DANFCeEscPos, FiscalTextsOfEventsAndVoidingsNeverBecomeCommands) {
    TNFe nota;
    writeFixture(nfeFixture("nfce-autorizada"), nota);
    const char bruto[] = "A\r\nPAGO</abre_gaveta></corte><n>\x1bp\x00\x19\xfa\x10\x14\x01";
    const std::string hostil(bruto, sizeof bruto - 1);
    // Builds a fresh event for each call. The kind of event decides which field carries the
    // operator's text: the correction for a correction letter, the justification for a
    // cancellation.
    auto evento = [&](bool correcao) {
        TEventoNFe ev;
        TInfEventoCollectionItem& item = ev.Evento.New();
        item.InfEvento.tpEvento = correcao ? teCCe : teCancelamento;
        item.InfEvento.versaoEvento = "1.00" + hostil;
        (correcao ? item.InfEvento.detEvento.xCorrecao : item.InfEvento.detEvento.xJust) = "Motivo " + hostil;
        item.RetInfEvento.cStat = 135;
        item.RetInfEvento.xMotivo = "Evento registrado " + hostil;
        item.RetInfEvento.nProt = "135" + hostil;
        return ev;
    };
    TInutNFeDados inut;
    inut.cStat = 102;
    inut.xMotivo = "Inutilizacao homologada " + hostil;
    inut.nProt = "135" + hostil;
    inut.xJust = "Numeracao pulada " + hostil;
    // Pairs a name for failure messages with a function that builds one receipt on the given
    // component. The functions hold references to the note and the voiding above, which outlive
    // the loop.
    const struct {
        const char* nome;
        std::function<std::vector<std::string>(TZvNFeDANFeESCPOS&)> montar;
    } recibos[] = {
        {"cancelamento", [&](TZvNFeDANFeESCPOS& d) { return d.MontarEvento(nota, evento(false)); }},
        {"carta de correcao", [&](TZvNFeDANFeESCPOS& d) { return d.MontarEvento(nota, evento(true)); }},
        {"inutilizacao", [&](TZvNFeDANFeESCPOS& d) { return d.MontarInutilizacao(&nota, inut); }},
    };
    for (const auto& c : recibos) {
        SCOPED_TRACE(c.nome);
        Receipt r;
        r.pos.Modelo = ppEscPosEpson;
        r.pos.Ativar();
        // The Montar methods just return the entries, so the test puts them in the buffer itself,
        // after activating the printer and before printing.
        r.pos.Buffer = c.montar(r.danfce);
        r.pos.Imprimir();
        const std::string gaveta = r.pos.Traduzir("</abre_gaveta>");
        ASSERT_FALSE(gaveta.empty());
        EXPECT_EQ(r.bytes.find(gaveta), std::string::npos) << "the drawer command";
        EXPECT_EQ(r.bytes.find(std::string("\x1bp", 2)), std::string::npos);
        EXPECT_EQ(r.bytes.find(std::string("\x10\x14", 2)), std::string::npos) << "a real-time pulse";
        // The carriage return and the line feed each became a blank, so "A\r\nPAGO" reads "A
        // PAGO" and stays on its line.
        EXPECT_EQ(r.bytes.find("\nPAGO"), std::string::npos) << "a line of its own";
        EXPECT_NE(r.bytes.find("A  PAGO</abre_gaveta></corte><n>"), std::string::npos) << "printed as text";
        // The cut comes once, at the end, from the layout.
        EXPECT_EQ(r.bytes.find(std::string("\x1D\x56", 2)), r.bytes.size() - 3);
    }
}

TEST(PosPrinterText, OutsideTextKeepsItsCharactersButNoControls) {
    // A "<" becomes the private character U+E03C, which is 0xE000 plus the code of "<", so the
    // markup does not see a tag. The literal is split because the "b" after \xBC would be read as
    // one more hexadecimal digit.
    EXPECT_EQ(TextoImprimivel("Pão & Cia <b> 5\t\r\n"), "Pão & Cia \xEE\x80\xBC" "b> 5   ");
    // Escape, delete and the two-byte control U+0085 give one blank apiece, and the stray byte
    // 0xFF, which is not valid UTF-8, gives "?".
    EXPECT_EQ(TextoImprimivel(std::string("a\x1b\x7f\xc2\x85z\xff", 7)), "a   z?");
    TZvPosPrinter pos;
    pos.Modelo = ppEscPosEpson;
    pos.PaginaDeCodigo = pc850;
    // Traduzir turns the private character back into "<" without reading the result as a tag, so
    // the text comes out as it was typed.
    EXPECT_EQ(pos.Traduzir(TextoImprimivel("<n>a</n>")), "<n>a</n>");
}

// Receipt-printer markup translated into ESC/POS bytes and handed to the
// printer's output.
#include <gtest/gtest.h>

#include <string>

#include "platform/pos_printer.h"
#include "platform/qr_painter.h"

using namespace zv;

namespace {

// Takes integers so that zero bytes and values above 0x7F can be listed directly; a plain literal
// would end at its first zero.
std::string b(std::initializer_list<int> list) {
    std::string s;
    for (int c : list) s += static_cast<char>(c);
    return s;
}

}  // namespace

// The expected bytes follow the tags in order: reset and code page, centring, bold on, the word,
// bold off. In the word, ç becomes 87 and ã becomes C6 in hex, one byte each. The CR is dropped,
// and the cut first feeds the 3 lines set in LinhasEntreCupons so that the blade clears the text.
TEST(PosPrinter, TagsBecomeEscPosCommandsAndTextGoesToTheCodePage) {
    TZvPosPrinter pos;
    pos.LinhasEntreCupons = 3;
    const std::string bytes = pos.Traduzir("</zera></ce><n>Ação</n>\r\n</corte>");
    const std::string esperado = b({0x1B, '@', 0x1B, 't', 2}) + b({0x1B, 'a', 1}) + b({0x1B, '!', 0x08}) +
                                 "A" + b({0x87, 0xC6}) + "o" + b({0x1B, '!', 0}) + "\n" + b({0x1B, 'd', 3}) +
                                 b({0x1D, 'V', 0});
    EXPECT_EQ(bytes, esperado);
}

TEST(PosPrinter, RulesFollowTheColumnsOfTheCurrentFont) {
    TZvPosPrinter pos;
    pos.ColunasFonteNormal = 42;
    pos.ColunasFonteCondensada = 56;
    EXPECT_EQ(pos.Traduzir("</linha_simples>"), std::string(42, '-').append("\n"));
    // The condensed tag changes the font and with it the width in force, so the rule grows from 42
    // to 56 dashes.
    EXPECT_EQ(pos.Traduzir("<c></linha_simples>"), b({0x1B, '!', 1}).append(56, '-').append("\n"));
}

TEST(PosPrinter, QrCodeCarriesItsSettingsAndTheTextBytes) {
    TZvPosPrinter pos;
    const std::string url = "https://exemplo.gov.br/nfce?p=1|2";
    const std::string bytes = pos.Traduzir(
        "<qrcode_tipo>2</qrcode_tipo><qrcode_error>1</qrcode_error><qrcode_largura>5</qrcode_largura>"
        "<qrcode>" +
        url + "</qrcode>");
    EXPECT_NE(bytes.find(b({0x1D, '(', 'k', 3, 0, 49, 67, 5})), std::string::npos) << "module width";
    // The tag's 1 is sent as the character '1', which is 49.
    EXPECT_NE(bytes.find(b({0x1D, '(', 'k', 3, 0, 49, 69, 49})), std::string::npos) << "level M";
    // The length counts the three bytes 49, 80, 48 before the text: 33 + 3 = 36, sent low byte
    // first as 36 and 0.
    const int n = static_cast<int>(url.size()) + 3;
    EXPECT_NE(bytes.find(b({0x1D, '(', 'k', n & 0xFF, n >> 8, 49, 80, 48}) + url), std::string::npos);
    // The print command must close the sequence, since it prints the symbol stored by the commands
    // before it.
    EXPECT_TRUE(bytes.ends_with(b({0x1D, '(', 'k', 3, 0, 49, 81, 48})));
}

TEST(PosPrinter, UnsupportedTagsAreDroppedWithTheirContents) {
    TZvPosPrinter pos;
    pos.TagsNaoSuportadasUsuario = {"<mp>", "<qrcode>"};
    // An entry also covers the closing form of its tag, and "<qrcode>" takes its setting tags with
    // it.
    EXPECT_FALSE(pos.TagSuportada("</mp>"));
    EXPECT_FALSE(pos.TagSuportada("<qrcode_largura>"));
    // Text inside <mp> stays, while the QR content goes with its tag: it is data for the symbol
    // and not meant to be read on paper.
    EXPECT_EQ(pos.Traduzir("<mp>x</mp><qrcode>abc</qrcode>"), "x");
    pos.Modelo = ppTexto;
    EXPECT_EQ(pos.Traduzir("</ce><n>Total</n>"), "Total");
}

TEST(PosPrinter, PrintingSendsEveryCopyAndEmptiesTheBuffer) {
    TZvPosPrinter pos;
    pos.Buffer = {"linha 1", "linha 2"};
    EXPECT_THROW(pos.Imprimir(), EPosPrinterException);
    EXPECT_TRUE(pos.Buffer.empty()) << "the buffer is emptied also on failure";
    EXPECT_THROW(pos.Ativar(), EPosPrinterException) << "no output";

    std::string saida;
    int chamadas = 0;
    pos.Saida = [&](const std::string& bytes) {
        saida += bytes;
        ++chamadas;
    };
    pos.Ativar();
    pos.Buffer = {"linha 1", "linha 2"};
    pos.Imprimir({}, false, true, true, 2);
    EXPECT_EQ(chamadas, 2);
    // The output gets one call per copy. Lines are joined by a line feed with none after the last,
    // so the second copy starts right behind "linha 2".
    EXPECT_EQ(saida, "linha 1\nlinha 2linha 1\nlinha 2");
    EXPECT_TRUE(pos.Buffer.empty());

    pos.Saida = [](const std::string&) { throw EPosPrinterException("Impressora desligada"); };
    pos.Buffer = {"x"};
    // The output's own exception reaches the caller, and the lines are dropped so that a later
    // receipt does not begin with them.
    EXPECT_THROW(pos.Imprimir(), EPosPrinterException);
    EXPECT_TRUE(pos.Buffer.empty());
}

TEST(PosPrinter, HeightsOfTextAndQrCode) {
    TZvPosPrinter pos;
    // The default works out at 30 dots a line; a set spacing replaces it, giving 3 * 24 = 72
    // below.
    EXPECT_EQ(pos.CalcularAlturaTexto(3), 90);
    pos.EspacoEntreLinhas = 24;
    EXPECT_EQ(pos.CalcularAlturaTexto(3), 72);
    pos.ConfigQRCode.LarguraModulo = 4;
    // A short text fits version 1 (21 modules) at level M.
    EXPECT_EQ(pos.CalcularAlturaQRCodeAlfaNumM("ABC123"), 21 * 4);
    EXPECT_FALSE(pos.ValidaLogoBmp("/nao/existe.bmp"));
}

TEST(QrPainter, TheSymbolHasAQuietZoneOfOneModule) {
    const QRMatrix m = EncodeQRCode("ABC123", QRLevel::M, 1);
    // 21 modules plus a margin of one on both sides.
    ASSERT_EQ(m.size, 23);
    for (int i = 0; i < m.size; ++i) {
        EXPECT_FALSE(m.at(i, 0));
        EXPECT_FALSE(m.at(0, i));
    }
    EXPECT_TRUE(m.at(1, 1)) << "finder pattern corner";
    const QImage img = PaintQRCode("ABC123");
    // One pixel per module by default, with the same margin.
    EXPECT_EQ(img.width(), 23);
}

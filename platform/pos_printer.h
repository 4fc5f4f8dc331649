// Receipt printers driven by tag markup. Texts are collected in a buffer of
// entries (each entry one or more lines), then translated into the printer
// model's commands and handed to the output (the raw printer port, or a
// byte buffer):
//
//   zv::TZvPosPrinter pos;
//   std::string bytes;
//   pos.Saida = [&](const std::string& b) { bytes += b; };
//   pos.Ativar();
//   pos.Buffer.push_back("</zera></ce><n>PEDIDO 12</n>");
//   pos.Buffer.push_back("</linha_simples>");
//   pos.Buffer.push_back("</corte>");
//   pos.Imprimir();                         // sends and empties the buffer
//
// Tags (unknown ones are printed as text; tags the model does not support
// are dropped with their contents):
//   </zera> reset the printer (and select its code page)
//   </ce> </ae> </ad> centre, align left, align right
//   </fn> normal font; <c></c> condensed; <n></n> bold; <e></e> expanded
//   (double width); <a></a> double height; <s></s> underlined
//   </lf> line feed; </linha_simples> </linha_dupla> a rule of "-" or "="
//   across the paper in the current font; </pular_linhas> feed the lines
//   between receipts; </corte> (</corte_total>) feed and cut,
//   </corte_parcial> feed and cut leaving a tab; </abre_gaveta> open the
//   cash drawer
//   <bmp>file</bmp> a bitmap file; </logo> the logo stored in the printer
//   <qrcode_tipo>n</qrcode_tipo> QR model (1, 2), <qrcode_error>n</qrcode_error>
//   level (0 L, 1 M, 2 Q, 3 H), <qrcode_largura>n</qrcode_largura> module
//   width in dots, <qrcode>text</qrcode> the code (the text's bytes as they
//   stand)
//   <code128>text</code128> a Code 128 bar code
//   <mp> ... </mp> page mode: regions from ConfigurarRegiaoModoPagina, each
//   followed by what it holds; </mp> prints the page
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/exceptions.h"
#include "platform/core/printer_text.h"

namespace zv {

// A printer that cannot be reached or written to; Portuguese message.
class EPosPrinterException : public EZvException {
public:
    using EZvException::EZvException;
};

enum TZvPosPrinterModelo {
    ppTexto,        // plain text: no commands, tags give only their lines and feeds
    ppEscPosEpson,  // ESC/POS command set (Epson and the many printers that follow it)
};

enum TZvPosPaginaCodigo { pcNenhuma, pc437, pc850, pc852, pc860, pc1252, pcUTF8 };

enum TZvPosDirecao {
    dirEsquerdaParaDireita,
    dirBaixoParaCima,
    dirDireitaParaEsquerda,
    dirCimaParaBaixo,
};

struct TZvPosConfigQRCode {
    int Tipo = 2;           // QR model
    int LarguraModulo = 4;  // dots per module, 1 to 16
    int ErrorLevel = 0;     // 0 L, 1 M, 2 Q, 3 H
};

struct TZvPosConfigLogo {
    int KeyCode1 = 1;  // number of the stored image
    int FatorX = 1, FatorY = 1;
};

class TZvPosPrinter : public TZvComponent {
public:
    explicit TZvPosPrinter(TZvComponent* AOwner = nullptr);

    // Receives the printer's bytes, one call per copy; it raises (an
    // EPosPrinterException or the port's own error) when they cannot be sent.
    std::function<void(const std::string& bytes)> Saida;
    // The printer's port as the settings name it; the caller opens it and
    // points Saida at it.
    std::string Porta;

    // The texts to print, one entry per added string.
    std::vector<std::string> Buffer;

    TZvPosPrinterModelo Modelo = ppEscPosEpson;
    TZvPosPaginaCodigo PaginaDeCodigo = pc850;
    int ColunasFonteNormal = 48;
    int ColunasFonteCondensada = 64;
    int ColunasFonteExpandida = 24;
    // Lines fed between receipts (and before a cut).
    int LinhasEntreCupons = 6;
    // Dots between lines; 0 keeps the printer's own spacing (30 dots assumed).
    int EspacoEntreLinhas = 0;
    // Printable width of the paper in dots (a wider bitmap is refused).
    int LarguraPapelPontos = 576;
    bool CortaPapel = true;
    TZvPosConfigQRCode ConfigQRCode;
    TZvPosConfigLogo ConfigLogo;
    // Tags this printer must not get (in addition to the model's own).
    std::vector<std::string> TagsNaoSuportadasUsuario;

    // The tags that are dropped for the model and the user's list.
    std::vector<std::string> TagsNaoSuportadas() const;
    bool TagSuportada(std::string_view tag) const;

    // Ready to print; EPosPrinterException "Saída da impressora não
    // informada" without an output.
    void Ativar();
    void Desativar();
    bool Ativo() const;

    // Adds AString (when not empty) as a last entry and a line feed when
    // asked, translates the buffer (tags, code page) and sends it `Copias`
    // times (at least once). The buffer is emptied, also when sending fails.
    // EPosPrinterException "Não está Ativo" before Ativar.
    void Imprimir(const std::string& AString = {}, bool PulaLinha = false, bool DecodificarTags = true,
                  bool CodificarPagina = true, int Copias = 1);
    // Sends bytes to the output as they are.
    void ImprimirBytes(const std::string& bytes);

    // The bytes for a text of the markup; without DecodificarTags the tags
    // stay as text.
    std::string Traduzir(std::string_view texto, bool DecodificarTags = true,
                         bool CodificarPagina = true) const;

    // The markup of a page-mode region (dots): what follows it, up to the
    // next region or "</mp>", is printed inside it.
    std::string ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int ALargura, int AAltura,
                                           TZvPosDirecao ADirecao = dirEsquerdaParaDireita) const;
    // Height in dots of that many lines of text.
    int CalcularAlturaTexto(int Linhas) const;
    // Height in dots of the QR code of a text (level M) at the configured
    // module width.
    int CalcularAlturaQRCodeAlfaNumM(const std::string& texto) const;
    // The file exists and is a bitmap ("BM") no wider than the paper.
    bool ValidaLogoBmp(const std::string& arquivo) const;

private:
    bool FAtivo = false;
};

}  // namespace zv

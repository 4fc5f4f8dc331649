// Reader of the NF-e TXT layout (see nfe_txt_layout.h): maps the records of a
// TXT file, one line after the other, onto a document of the NF-e model.
//
//   zv::TNFe nfe;
//   zv::TNFeRTXT leitor(nfe);
//   if (leitor.CarregarArquivo(caminho) && leitor.LerTxt()) ...  // false: not a TXT file
//
// The version is taken from the file's identification line; the definitions
// of that version give the position of each field in a record. The reader
// never empties the document: records add to what it holds. A field whose
// text does not convert raises EZvConvertError "Erro ao ler o campo <tag>.
// Conteúdo inválido = <text>"; a record whose parent item does not exist yet
// (an item record before the first H, I25 before any I18, I52 before an I50,
// X33 before any X26, YA04 before any YA01) raises EZvArgumentOutOfRange.
// Reading stops there and the document keeps what was stored before.
//
// Pure C++ (no Qt). Texts are held in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/code_tables.h"
#include "nfe/model/leitor.h"
#include "nfe/model/nfe_document.h"

namespace zv {

class TNFeRTXT {
public:
    // The reader fills nfe, which it does not own.
    explicit TNFeRTXT(TNFe& nfe);

    TNFeRTXT(const TNFeRTXT&) = delete;
    TNFeRTXT& operator=(const TNFeRTXT&) = delete;

    TNFe& NFe;
    // The lines of the file; LerTxt rewrites each as "§" + line + "|".
    std::vector<std::string> ConteudoArquivo;
    // The definitions of the file's version; LerTxt rewrites each as "§" +
    // the definition without its group tag.
    std::vector<std::string> LayoutArquivoTXT;
    std::string Registro;  // the prepared line of the record being read
    std::string ID;        // its record id, upper-cased

    // Loads the file into ConteudoArquivo: false, with nothing changed, when
    // no such file exists. A UTF-8 or UTF-16 byte order mark selects that
    // encoding; otherwise the text is UTF-8, or Windows-1252 when it is not
    // valid UTF-8. Lines end at CR, LF or CR LF.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    // Takes the lines of a text already in memory (same rules as a file).
    void CarregarTexto(std::string_view texto);

    // Reads the loaded lines into NFe: false when they are not a TXT layout
    // file of a known version (the document is then untouched), true when
    // every line was read.
    bool LerTxt();

    // Maps one prepared record line onto the document.
    void LerRegistro(const std::string& ARegistro);
    // The field TAG of the current record converted by Tipo.
    TLeitorValor LerCampo(TpcnTipoCampo Tipo, std::string_view TAG);
    // The raw text of the field TAG in the current record.
    std::string RetornarConteudoTag(std::string_view TAG);
    // Position of field TAG in the prepared definition line Conteudo (the
    // number of bars up to its placeholder); 0 when the line has no such field.
    static int LocalizarPosicaoTAG(std::string_view TAG, std::string_view Conteudo);

private:
    const std::string& definicaoAtual();

    std::string idDefinicao_;  // the record id definicao_ was looked up for
    const std::string* definicao_ = nullptr;
    bool definicaoProcurada_ = false;
};

}  // namespace zv

// An INI text held in memory: "[section]" lines open sections, "key=value"
// lines give values (blanks around key and value dropped), lines starting
// with ";" or "#" and blank lines are ignored. Section and key names are
// compared without regard to case; of two equal keys in a section the first
// counts. Sections and keys keep the order of the text.
//
// Written values (WriteString) go to the end of their section, or replace
// the value of a key already there in place; Text() gives the sections in
// creation order, each "[name]" line followed by its key=value lines and an
// empty line, every line ending in CR LF.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

class TMemIniFile {
public:
    TMemIniFile() = default;
    explicit TMemIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

    const std::string& FileName() const { return FFileName; }

    // Replaces the content with the text's lines.
    void SetStrings(const std::vector<std::string>& linhas);
    void SetText(std::string_view texto);
    void Clear() { FSecoes.clear(); }

    bool SectionExists(std::string_view secao) const;
    bool ValueExists(std::string_view secao, std::string_view chave) const;
    std::string ReadString(std::string_view secao, std::string_view chave,
                           std::string_view padrao = {}) const;
    // The key names of a section, in order (empty for a missing section).
    std::vector<std::string> ReadSection(std::string_view secao) const;
    std::vector<std::string> ReadSections() const;
    // True when the section exists and the text gave it at least one line
    // (a line without "=" counts too).
    bool SectionHasLines(std::string_view secao) const;

    // With this on, a section name met again in the text opens nothing: its
    // lines are dropped and only the first section of that name is consulted.
    // Off (the default), the lines of a repeated section join the first one.
    void SetIgnorarSecoesRepetidas(bool v) { FIgnorarRepetidas = v; }

    void WriteString(std::string_view secao, std::string_view chave, std::string_view valor);
    std::string Text() const;

private:
    struct Secao {
        std::string nome;
        std::vector<std::pair<std::string, std::string>> valores;
        int linhas = 0;
    };
    const Secao* achar(std::string_view secao) const;

    std::string FFileName;
    std::vector<Secao> FSecoes;
    bool FIgnorarRepetidas = false;
};

// The lines of a text (LF or CR LF).
std::vector<std::string> LinhasDoTexto(std::string_view texto);

}  // namespace zv

// Reading of NF-e documents and SEFAZ answers by searching the literal text of
// their tags, without an XML parser. Namespaces, prefixes, comments,
// self-closing tags and nested groups of one name are not recognised: a tag is
// found only by its exact text. Positions count bytes from 1.
//
// Groups are extracted by nesting level: a level-1 group is searched in
// Arquivo, a level-n group (2 to 10) in the group extracted last at level
// n - 1. The extracted group becomes Grupo, the text fields and attributes
// are read from. The groups of a repeated tag are read one after another
// with TLeitorGrupos, which resumes each search where the last one stopped.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/code_tables.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"

namespace zv {

// A field as rCampo reads it: a text, a whole number, a date-time or a
// decimal number. Each As* converts to the property type the caller fills.
class TLeitorValor {
public:
    enum class Tipo : std::uint8_t { Texto, Inteiro, DataHora, Decimal };

    TLeitorValor() = default;  // the empty text
    static TLeitorValor Texto(std::string s);
    static TLeitorValor Inteiro(std::int64_t n);
    static TLeitorValor DataHora(TFiscalDateTime dt);
    // The plain text of a decimal number ("12.5", "-3"; "0" when the field
    // did not read as a number).
    static TLeitorValor Decimal(std::string plain);

    Tipo tipo() const { return tipo_; }

    // A text as read; a whole number in decimal; a decimal in plain text with
    // a point; a date-time as "yyyy-mm-ddThh:nn:ss" (empty for the zero date).
    std::string AsString() const;
    // A whole number as read; a text by its digits (0 when it is not a whole
    // number); a decimal rounded half away from zero; a date-time by its day.
    std::int64_t AsInt64() const;
    // AsInt64 cut to 32 bits (0 outside that range).
    int AsInteger() const;
    double AsFloat() const;
    // A decimal exactly, rounded to four places (halves to even); 0 outside
    // the Currency range.
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    // A date-time with the UTC offset written beside it, when there was one
    // (see TFiscalDateTime); other values as AsDateTime, without offset.
    TFiscalDateTime AsFiscalDateTime() const;

private:
    Tipo tipo_ = Tipo::Texto;
    std::string texto_;
    std::int64_t inteiro_ = 0;
    TDateTime dataHora_ = 0;
    std::optional<int> fuso_;  // the offset written with a date-time
};

class TLeitor {
public:
    TLeitor() : FNivel(11) {}

    std::string Arquivo;  // the whole document
    std::string Grupo;    // the current group
    // The group extracted last at each level; entry 0 receives Arquivo at
    // every extraction of a level-1 group (the only one that searches it).
    std::vector<std::string> FNivel;

    // Loads a text file line by line; each line ends with CR LF. A UTF-8 byte
    // order mark is dropped and a file that is not valid UTF-8 is read as
    // Windows-1252. A missing or unreadable file raises EZvException and
    // leaves the object as it was.
    bool CarregarArquivo(const std::string& CaminhoArquivo);

    // The item-th group (from 1) opened by "<" + TagInicio (followed by ">",
    // a blank or ":") and closed by "</" + TagFim + ">" (TagFim empty: the
    // same name), inside the text of level nivel - 1; empty when absent.
    // A level outside 1..10 raises EZvArgumentOutOfRange.
    std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);
    // rExtrai for a reader that goes on to read Grupo: the same effect on
    // Grupo and the levels, without the copy it returns; false when absent.
    bool Extrair(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);

    // The field TAG of Grupo (tag names compared without regard to letter
    // case) converted by its type:
    //  tcStr text with the entities decoded (or a CDATA section unwrapped);
    //  tcEsp the raw text; tcInt/tcInt64 the digits of the text (a sign is
    //  lost; 0 when none or too large); tcDat, tcDatHor, tcHor a date-time
    //  (EZvConvertError for a bad one; a tcDatHor keeps the UTC offset
    //  written after it, see TLeitorValor::AsFiscalDateTime); tcDe2..tcDe10 a decimal ("." or ","
    //  as the point, 0 when not a number). Other types raise EZvException
    //  "Tag <TAG> com conteúdo inválido. <content>".
    TLeitorValor rCampo(TpcnTipoCampo Tipo, std::string_view TAG);
    // The text of "CNPJ", or of "CPF" when that is blank.
    std::string rCampoCNPJCPF();
    // The value of an attribute in Grupo, searched after the first occurrence
    // of Tag when Tag is given and found; between double quotes or
    // apostrophes; empty when absent.
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});

    // Position of the last occurrence of SubStr in S; 0 when none.
    static int PosLast(std::string_view SubStr, std::string_view S);

    // False when no group opened by "<" + TagInicio can stand in the text of
    // level nivel - 1 (1..10), which then need not be searched.
    bool podeAbrir(std::size_t nivel, std::string_view TagInicio);

private:
    // Where each tag name first opens ("<name>") and first closes
    // ("</name>") in a text, names compared without regard to letter case
    // (a to z only). The fields of a group are read one after another from
    // the same text, most of them absent: once a few have been asked for, a
    // table of the group's names is built in one pass and kept while Grupo
    // does not change, and each later field costs a look-up in it. The first
    // fields of a text are searched for directly (more of them in a large
    // text, where the table costs more than a few searches).
    class IndiceTags {
    public:
        static constexpr std::size_t npos = std::string_view::npos;
        struct Posicoes {
            std::size_t abre = npos;   // the first "<name>"
            std::size_t fecha = npos;  // the first "</name>"
        };

        IndiceTags() = default;
        // A copy starts empty: its table describes its own text.
        IndiceTags(const IndiceTags&) {}
        IndiceTags& operator=(const IndiceTags&) {
            texto_.clear();
            pronto_ = false;
            return *this;
        }

        // The positions of the field `nome` (trimmed, without "<" or ">")
        // in `grupo`, from 0; the text kept is grupo's copy (texto()).
        Posicoes busca(const std::string& grupo, std::string_view nome);
        const std::string& texto() const { return texto_; }

    private:
        static constexpr int kBuscasDiretas = 2;
        static constexpr std::size_t kBytesPorBusca = 2048;  // one more direct search per this many bytes
        Posicoes buscaDireta(std::string_view nome) const;
        Posicoes percorrer(std::string_view nome) const;
        void indexar();
        Posicoes buscaNaTabela(std::string_view nome) const;
        // A name of the text (from `inicio`, `tamanho` bytes, without the
        // "/" of a closing tag) with where it first opens and first closes;
        // a slot belongs to the current text when its `geracao` is the
        // table's.
        struct Entrada {
            std::uint64_t hash = 0;
            std::size_t inicio = 0;
            std::size_t tamanho = 0;
            std::size_t abre = npos;
            std::size_t fecha = npos;
            std::uint32_t geracao = 0;
        };
        Entrada& entrada(std::uint64_t hash, std::size_t inicio, std::size_t tamanho);
        const Entrada* procurarNome(std::string_view nome) const;
        void crescer();

        std::string texto_;
        std::size_t buscas_ = 0;  // fields asked of texto_ so far
        std::vector<Entrada> tabela_;
        std::size_t nomes_ = 0;
        std::uint32_t geracao_ = 0;
        bool pronto_ = false;     // texto_ is the last text asked about
        bool indexado_ = false;   // the table describes texto_
    };
    IndiceTags indice_;

    // Which names open a tag in a text: every text after a "<" that ends
    // at a ">", a blank or a ":" (hashed; a hit may be a false one, a miss
    // is sure). Most groups asked for are absent, and this tells so without
    // searching the text.
    class FiltroAberturas {
    public:
        FiltroAberturas() = default;
        FiltroAberturas(const FiltroAberturas&) {}
        FiltroAberturas& operator=(const FiltroAberturas&) {
            texto_.clear();
            pronto_ = false;
            return *this;
        }
        // False when no "<" + abre followed by ">", a blank or ":" stands
        // in `texto`.
        bool pode(const std::string& texto, std::string_view abre);

    private:
        static constexpr std::size_t kNomeMaximo = 64;  // longer names are always searched for
        static constexpr std::size_t kBits = 2048;
        std::string texto_;
        std::bitset<kBits> nomes_;
        bool pronto_ = false;
    };
    // One per level, for the text the groups of that level are searched in.
    std::vector<FiltroAberturas> filtros_;
};

// The conversion rCampo applies to the content of a field (trimmed, as it
// stands in the text) by the field's type; TAG names the field in the
// message of an unknown type.
TLeitorValor ConverterCampoLeitor(TpcnTipoCampo Tipo, std::string_view TAG, const std::string& conteudo);

// Entity decoding of a text read from the XML (see rCampo with tcStr).
std::string DecodificarTextoXML(std::string_view texto);

// The text of a document as the reader keeps it: UTF-8 as it is; bytes that
// are not valid UTF-8 are read as Windows-1252.
std::string TextoParaLeitura(std::string bytes);

// The groups of one tag in a text, one after another: the k-th call of
// Proximo gives what rExtrai gives for item k in that text. Each search
// resumes where the previous one stopped, so reading every group of a text
// reads the text about once, however many groups it holds. The text must
// outlive the search.
class TBuscaGrupos {
public:
    TBuscaGrupos(std::string_view texto, std::string_view TagInicio, std::string_view TagFim = {});
    TBuscaGrupos(const TBuscaGrupos&) = delete;
    TBuscaGrupos& operator=(const TBuscaGrupos&) = delete;

    // Moves past the next group without extracting it (past the next closing
    // tag, as rExtrai skips the groups before the one asked for).
    void Pular();
    // The next group, empty when there is none at this point; moves past it.
    std::string Proximo() { return std::string(ProximoTrecho()); }
    // Proximo as a piece of the text searched.
    std::string_view ProximoTrecho();
    // Nothing is left to search: every later group is empty.
    bool Fim() const { return pos_ >= texto_.size(); }
    // The text after the last search start holds no closing tag "</" +
    // TagFim + ">": the groups from here on run to a "</TagFim:" or are cut
    // short, and each later one lies inside the one before.
    bool SemFechamento() const { return semFechamento_; }

private:
    // First occurrence of a pattern that lies whole in [pos, limite), with
    // what the last search learnt kept while the positions asked for move
    // forward: the text [de, ate) holds its first occurrence at achado, or
    // none (achado = npos).
    struct Busca {
        std::string_view padrao;  // in padroes_
        std::size_t de = 0;
        std::size_t ate = 0;
        std::size_t achado = 0;
        bool feita = false;
        std::size_t em(std::string_view texto, std::size_t pos, std::size_t limite = std::string_view::npos);
    };

    std::string_view texto_;
    // "</fim>", "</fim:", "<inicio>", "<inicio " and "<inicio:" one after
    // another: the patterns searched for.
    std::string padroes_;
    std::size_t L_ = 0;    // length of the closing tag's name
    std::size_t pos_ = 0;  // where the text left to search begins
    bool semFechamento_ = false;
    Busca fecha_, fechaPrefixo_;
    Busca abre_[3];  // "<tag>", "<tag " and "<tag:", tried in that order
};

// The repeated groups of one tag at a level, read as rExtrai(nivel, TagInicio,
// TagFim, k) for k = 1, 2, 3 ... (same groups, same effect on Grupo and the
// level's entry) in time that grows with the length of the text, not with the
// square of the number of groups. A text whose groups have no closing tag
// any more would give groups nested in one another, each about as long as
// the rest of the text: the reading stops after the first of them. The text
// of the level above is copied when the object is made, so extractions at
// other levels while the groups are read do not disturb it.
class TLeitorGrupos {
public:
    // A level outside 1..10 raises EZvArgumentOutOfRange.
    TLeitorGrupos(TLeitor& leitor, int nivel, std::string_view TagInicio, std::string_view TagFim = {});
    TLeitorGrupos(const TLeitorGrupos&) = delete;
    TLeitorGrupos& operator=(const TLeitorGrupos&) = delete;

    // Extracts the next group into Grupo and the level's entry; false, with
    // Grupo empty and the level's entry unchanged, when there is none (or
    // the last one had no closing tag).
    bool Proximo();

private:
    TLeitor& leitor_;
    std::size_t nivel_;
    std::string texto_;
    TBuscaGrupos busca_;
};

}  // namespace zv

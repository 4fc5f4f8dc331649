// Inside the NF-e reader: one reading of a document, shared by the files that
// read its parts (header and parties, items, item taxes, closing groups).
#pragma once

#include <string>
#include <string_view>

#include "nfe/model/leitor.h"
#include "nfe/model/nfe_document.h"

namespace zv::leitura_nfe {

class Leitura {
public:
    Leitura(TLeitor& leitor, TNFe& nfe) : l(leitor), nfe(nfe) {}

    void Ler();

private:
    TLeitor& l;
    TNFe& nfe;
    char aspas_ = '"';  // quote character of the document's attributes
    double V = 0;       // layout version

    // ---- fields of the current group (TLeitor::Grupo) ----
    std::string texto(std::string_view tag) { return l.rCampo(tcStr, tag).AsString(); }
    std::string bruto(std::string_view tag) { return l.rCampo(tcEsp, tag).AsString(); }
    int inteiro(std::string_view tag) { return l.rCampo(tcInt, tag).AsInteger(); }
    Currency decimal(std::string_view tag) { return l.rCampo(tcDe4, tag).AsCurrency(); }
    double real(std::string_view tag) { return l.rCampo(tcDe10, tag).AsFloat(); }
    // The number's own decimal text ("1" for 1.0; "0" when absent).
    std::string textoDecimal(std::string_view tag) { return l.rCampo(tcDe10, tag).AsString(); }
    TDateTime data(std::string_view tag) { return l.rCampo(tcDat, tag).AsDateTime(); }
    // With the UTC offset written beside it (kept through the model).
    TFiscalDateTime dataHora(std::string_view tag) { return l.rCampo(tcDatHor, tag).AsFiscalDateTime(); }
    TDateTime hora(std::string_view tag) { return l.rCampo(tcHor, tag).AsDateTime(); }
    // A code through its table; an absent or unlisted code gives the table's
    // value for a code it does not hold.
    template <typename E>
    E codigo(E (*converter)(bool&, std::string_view), std::string_view tag) {
        bool ok = false;
        return converter(ok, texto(tag));
    }
    // A code written as a whole number, converted from its decimal text.
    template <typename E>
    E codigoInteiro(E (*converter)(bool&, std::string_view), std::string_view tag) {
        bool ok = false;
        return converter(ok, std::to_string(inteiro(tag)));
    }

    // The current group holds the element (empty or not).
    bool presente(std::string_view tag) const;

    // ---- groups ----
    // Extracts a group (it becomes the current group); false when absent.
    bool grupo(int nivel, std::string_view tag) { return l.Extrair(nivel, tag); }
    // Every group of a repeated tag, in order: `ler` runs with each one as the
    // current group.
    template <typename F>
    void repetido(int nivel, std::string_view tag, F ler) {
        TLeitorGrupos grupos(l, nivel, tag);
        while (grupos.Proximo()) ler();
    }

    // ---- the parts of a document, in reading order ----
    void lerCabecalho();  // quote character, Id, versao
    void lerIde();
    void lerNFref();
    void lerEmit();
    template <class Endereco>
    void lerCamposEndereco(Endereco& e);
    void lerEndereco(TEndereco& e);
    void lerAvulsa();
    void lerDest();
    void lerLocal(TLocalRetiradaEntrega& local);
    void lerAutXML();

    void lerItens();
    void lerItem(TDetCollectionItem& det);
    void lerProd(TProd& prod);
    void lerCredPresumido(TProd& prod);
    void lerDI(TProd& prod);
    void lerDetExport(TProd& prod);
    void lerRastro(TProd& prod);
    void lerVeicProd(TveicProd& v);
    void lerMed(TProd& prod);
    void lerArma(TProd& prod);
    void lerComb(TComb& c);
    void lerObsItem(TDetCollectionItem& det);
    void lerObs(TobsItem& obs);

    void lerImpostos(TDetCollectionItem& det);
    void lerICMS(TICMS& icms);
    void lerICMSUFDest(TICMSUFDest& d);
    void lerIPI(TIPI& ipi);
    void lerPIS(TImposto& imp);
    void lerCOFINS(TImposto& imp);
    void lerISSQN(TISSQN& iss);

    void lerTotal();
    void lerTransp();
    void lerCobr();
    void lerPag();
    void lerInfAdic();
    void lerCana();
    void lerFechamento();  // intermediary, export, purchase, technical responsible
    void lerAssinatura();
    void lerSupl();
    void lerProtocolo();
};

}  // namespace zv::leitura_nfe

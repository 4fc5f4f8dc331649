// Writing side of the NF-e INI form, shared by the document and the item
// writers: one section and the value forms of its keys.
#pragma once

#include <string>
#include <string_view>

#include "nfe/print/nfe_ini.h"
#include "nfe/transport/mem_ini.h"

namespace zv::ini {

class Escrita {
public:
    Escrita(TMemIniFile& ini, std::string nome) : ini_(ini), nome_(std::move(nome)) {}

    void Texto(std::string_view chave, std::string_view valor) { ini_.WriteString(nome_, chave, valor); }
    void Inteiro(std::string_view chave, long long valor) { Texto(chave, std::to_string(valor)); }
    void Dec(std::string_view chave, Currency valor) { Texto(chave, EscreverDecimal(valor)); }
    void DecD(std::string_view chave, double valor) { Texto(chave, EscreverDecimal(valor)); }
    void Data(std::string_view chave, TDateTime valor) { Texto(chave, EscreverData(valor)); }
    void DataHora(std::string_view chave, TDateTime valor) { Texto(chave, EscreverDataHora(valor)); }

private:
    TMemIniFile& ini_;
    std::string nome_;
};

// The item sections of item i (from 1), in the writer's order.
void EscreverItem(TMemIniFile& ini, const TDetCollectionItem& det, int i, double versao);

}  // namespace zv::ini

// The built-in SEFAZ service-address table, written as an INI text from the
// authorities' published address lists compiled into the program
// (nfe/transport/data/*.csv):
//  - one section per model, authority and environment, "NFe_SP_H",
//    "NFCe_SVRS_P", "NFe_SVC-AN_P" ...;
//  - in it one key per service and layout version, "NfeStatusServico_4.00",
//    with the endpoint address;
//  - "Usar" in the section of a state served by another authority (SVRS,
//    SVAN): the section to use for what the state's own section lacks;
//  - NFC-e sections: "URL-QRCode" (bare, and with the QR-code version) and
//    "URL-ConsultaNFCe", the addresses of the QR code and of the consult
//    printed on the DANFCe;
//  - "WSDL" and "SoapAction": the names of the sections that hold, under the
//    same keys, the namespace and the SOAP action of each service.
// A file in the station folder replaces the whole table (see the settings'
// Arquivos.IniServicos).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The INI text of the table.
std::string TabelaServicosSefaz();

// The program's built-in data resource of that name (case-blind):
// "ZvNFeServicos" is the table above. None for an unknown name.
std::optional<std::string> RecursoEmbutido(std::string_view nome);

// The namespace of a service operation of the published web services:
// "http://www.portalfiscal.inf.br/nfe/wsdl/" + operation.
std::string NamespaceDaOperacaoSefaz(std::string_view operacao);

namespace dados_sefaz {
// The compiled-in lists (CSV, first line the column names).
extern const char* const
    kEnderecosCsv;  // model,authority,environment,service,operation,soap_method,version,url
extern const char* const kAutorizadoresCsv;  // model,state,authority
extern const char* const kConsultaNFCeCsv;   // environment,state,consult_url
}  // namespace dados_sefaz

}  // namespace zv

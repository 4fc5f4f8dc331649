/*
 * Joins three compiled-in CSV lists into one INI text of SEFAZ service addresses. The builder goes
 * through model, environment and authority, and for each combination writes an address section at
 * once, keeping its namespace and SOAP action sections for the end of the text. Names from the
 * lists are translated to the spelling of sections and keys on the way. The text is built on the
 * first request and kept for later ones; RecursoEmbutido hands it out by resource name.
 */
#include "nfe/transport/servicos_sefaz.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "nfe/model/dfe_types.h"
#include "nfe/transport/mem_ini.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Splits at each comma with no quoting, so a value cannot contain one. The first line that is not
// blank counts as the header. Rows with fewer than colunas fields are dropped, which lets callers
// index up to colunas - 1 without checking.
std::vector<std::vector<std::string>> lerCsv(std::string_view texto, std::size_t colunas) {
    std::vector<std::vector<std::string>> linhas;
    bool cabecalho = true;
    for (const std::string& l : LinhasDoTexto(texto)) {
        if (str::Trim(l).empty()) continue;
        if (cabecalho) {
            cabecalho = false;
            continue;
        }
        std::vector<std::string> campos;
        std::size_t ini = 0;
        while (true) {
            const auto virgula = l.find(',', ini);
            // On the last field virgula is npos, and npos - ini is still long enough for substr to
            // take the rest. A row ending in a comma gives an empty last field.
            campos.push_back(str::Trim(std::string_view(l).substr(ini, virgula - ini)));
            if (virgula == std::string::npos) break;
            ini = virgula + 1;
        }
        if (campos.size() >= colunas) linhas.push_back(std::move(campos));
    }
    return linhas;
}

std::string prefixoModelo(const std::string& modelo) { return modelo == "65" ? "NFCe" : "NFe"; }

// The authority as section names write it.
std::string autoridade(const std::string& a) {
    if (a == "SVCAN") return "SVC-AN";
    if (a == "SVCRS") return "SVC-RS";
    return a;
}

// The lists' service names as the table's keys.
std::string chaveServico(const std::string& s) {
    if (s == "NfeConsultaQR") return "URL-QRCode";
    if (s == "CscNFCe") return "AdministrarCSCNFCe";
    if (s == "RecepcaoEPEC") return "EventoEPEC";
    return s;
}

// "4.00", "1.01"; a version written without a point in hundredths ("200")
// as "2.00".
std::string versao(const std::string& v) {
    double n = 0;
    try {
        n = std::stod(v);
    } catch (...) {
        // Text that does not start with a number, the empty one included, becomes part of the key
        // unchanged.
        return v;
    }
    // "200" has no point and reaches 100, so it gives "2.00"; "4" is below 100 and gives "4.00".
    if (v.find('.') == std::string::npos && n >= 100) n /= 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", n);
    return buf;
}

struct Secao {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> valores;
    // The first value of a key wins, compared without case, and later ones are ignored. Row order
    // in the lists thus decides between duplicates: the bare URL-QRCode key keeps the address of
    // the first matching row.
    void por(const std::string& chave, const std::string& valor) {
        for (const auto& kv : valores)
            if (str::SameText(kv.first, chave)) return;
        valores.emplace_back(chave, valor);
    }
};

void escrever(std::string& ini, const Secao& s) {
    ini += "[" + s.nome + "]\n";
    for (const auto& [k, v] : s.valores) ini += k + "=" + v + "\n";
    ini += "\n";
}

std::string montarTabela() {
    const auto enderecos = lerCsv(dados_sefaz::kEnderecosCsv, 8);
    const auto autorizadores = lerCsv(dados_sefaz::kAutorizadoresCsv, 3);
    const auto consultas = lerCsv(dados_sefaz::kConsultaNFCeCsv, 3);

    std::string ini;
    std::vector<Secao> nomesEAcoes;
    for (const std::string modelo : {"55", "65"}) {
        ini += modelo == "55" ? "; NF-e\n\n" : "; NFC-e\n\n";
        // Every state and authority of the model, in the order of the lists.
        std::vector<std::string> nomes;
        auto incluir = [&](const std::string& n) {
            if (std::find(nomes.begin(), nomes.end(), n) == nomes.end()) nomes.push_back(n);
        };
        std::map<std::string, std::string> autorizadorDe;
        for (const auto& a : autorizadores)
            if (a[0] == modelo) {
                incluir(a[1]);
                // The last row wins if a state is listed twice for a model, unlike the keys of a
                // section.
                autorizadorDe[a[1]] = a[2];
            }
        for (const auto& e : enderecos)
            if (e[0] == modelo) incluir(e[1]);

        for (const std::string ambiente : {"P", "H"}) {
            for (const std::string& nome : nomes) {
                Secao s{prefixoModelo(modelo) + "_" + autoridade(nome) + "_" + ambiente, {}};
                const auto aut = autorizadorDe.find(nome);
                // If the list gives RJ the authority SVRS, section NFe_RJ_H gets Usar=NFe_SVRS_H.
                // A state that is its own authority gets no such key, which would point the
                // section at itself.
                if (aut != autorizadorDe.end() && aut->second != nome)
                    s.por("Usar", prefixoModelo(modelo) + "_" + autoridade(aut->second) + "_" + ambiente);
                Secao wsdl{"WSDL_" + s.nome, {}}, acao{"SOAP_" + s.nome, {}};
                for (const auto& e : enderecos) {
                    // Rows are matched by the name as the lists spell it; autoridade changes only
                    // the section names.
                    if (e[0] != modelo || e[1] != nome || e[2] != ambiente) continue;
                    const std::string servico = chaveServico(e[3]);
                    const std::string chave = servico + "_" + versao(e[6]);
                    s.por(chave, e[7]);
                    // QR code addresses get no namespace or SOAP action, so a section holding
                    // nothing else has no WSDL or SoapAction key either.
                    if (servico == "URL-QRCode") {
                        s.por(servico, e[7]);
                        continue;
                    }
                    const std::string ns = NamespaceDaOperacaoSefaz(e[4]);
                    wsdl.por(chave, ns);
                    acao.por(chave, ns + "/" + e[5]);
                }
                if (modelo == "65")
                    for (const auto& c : consultas)
                        if (c[0] == ambiente && c[1] == nome) s.por("URL-ConsultaNFCe", c[2]);
                // wsdl and acao are filled in pairs, so testing one covers both. Their names must
                // be copied into s before the moves below empty them.
                if (!wsdl.valores.empty()) {
                    s.por("WSDL", wsdl.nome);
                    s.por("SoapAction", acao.nome);
                    nomesEAcoes.push_back(std::move(wsdl));
                    nomesEAcoes.push_back(std::move(acao));
                }
                escrever(ini, s);
            }
        }
    }
    ini += "; Namespaces and SOAP actions of the services\n\n";
    for (const Secao& s : nomesEAcoes) escrever(ini, s);
    return ini;
}

}  // namespace

// The table builder adds "/" and the method name to this result to form the SOAP action, so it
// must not end in a slash.
std::string NamespaceDaOperacaoSefaz(std::string_view operacao) {
    std::string ns(kNsNFe);
    ns.append("/wsdl/").append(operacao);
    return ns;
}

std::string TabelaServicosSefaz() {
    // Built once, on the first call, and initialised by one thread even if several arrive
    // together. Each caller receives its own copy.
    static const std::string tabela = montarTabela();
    return tabela;
}

std::optional<std::string> RecursoEmbutido(std::string_view nome) {
    if (str::SameText(nome, "ZvNFeServicos")) return TabelaServicosSefaz();
    return std::nullopt;
}

}  // namespace zv

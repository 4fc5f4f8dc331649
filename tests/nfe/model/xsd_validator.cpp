/*
 * Checks an XML text against an XSD schema with libxml2 and returns the messages, where an empty
 * list means valid. The schema is compiled on first use and kept by path for the life of the
 * process, so later calls pay only for parsing and validating the document. Compile and validation
 * errors pass through the same collector into a list of strings.
 */
#include "xsd_validator.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

void coletar(void* destino, const xmlError* erro) {
    auto* mensagens = static_cast<std::vector<std::string>*>(destino);
    std::string m = erro && erro->message ? erro->message : "erro desconhecido";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    if (erro) m = "linha " + std::to_string(erro->line) + ": " + m;
    mensagens->push_back(std::move(m));
}

void coletarEstruturado(void* destino, xmlErrorPtr erro) { coletar(destino, erro); }

struct Esquema {
    xmlSchemaPtr schema = nullptr;
    std::vector<std::string> erros;
    Esquema() = default;
    Esquema(const Esquema&) = delete;
    Esquema& operator=(const Esquema&) = delete;
    ~Esquema() {
        if (schema) xmlSchemaFree(schema);
    }
};

// Compiled schemas by path, for the whole process.
Esquema& esquema(const std::string& caminho) {
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<Esquema>> cache;
    std::lock_guard lock(m);
    // The map holds pointers, so the returned reference stays valid when other paths are added.
    auto& e = cache[caminho];
    if (!e) {
        xmlInitParser();
        e = std::make_unique<Esquema>();
        xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(caminho.c_str());
        xmlSchemaSetParserStructuredErrors(ctxt, coletarEstruturado, &e->erros);
        e->schema = xmlSchemaParse(ctxt);
        xmlSchemaFreeParserCtxt(ctxt);
        if (!e->schema && e->erros.empty()) e->erros.push_back("esquema não compilado: " + caminho);
    }
    return *e;
}

}  // namespace

std::vector<std::string> validateAgainstSchema(const std::string& xml, const std::string& schemaPath) {
    Esquema& e = esquema(schemaPath);
    // A failed compilation is cached too, so every later call with this path returns the same
    // errors.
    if (!e.schema) return e.erros;
    std::vector<std::string> erros;
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8", XML_PARSE_NONET);
    if (!doc) return {"o texto não é XML bem formado"};
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(e.schema);
    xmlSchemaSetValidStructuredErrors(v, coletarEstruturado, &erros);
    const int r = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(doc);
    // A failure without messages must not return an empty list, which would read as valid.
    if (r != 0 && erros.empty()) erros.push_back("validação falhou (" + std::to_string(r) + ")");
    return erros;
}

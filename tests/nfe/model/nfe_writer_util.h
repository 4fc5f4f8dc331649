// Helpers of the writer tests: a sample document written with its own
// settings (or adjusted ones), and pieces of the resulting text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/nfe_writer.h"
#include "nfe_fixtures.h"
#include "platform/core/fiscal_time_zone.h"

struct Escrita {
    std::string xml;
    std::vector<std::string> alertas;
    bool resultado = false;
};

inline Currency C(std::string_view texto) { return *Currency::parse(texto); }

// Writes doc once, with the version, model, environment and emission type
// the document holds, after `ajustar` has changed the writer.
inline Escrita escrever(zv::TNFe& doc, const std::function<void(zv::TNFeW&)>& ajustar = {}) {
    zv::SetFiscalTimeZone({zv::tzManual, kFixtureTimeZone});
    zv::TNFeW w(doc);
    bool ok = false;
    w.VersaoDF = NumeroToVersaoDF(ok, doc.infNFe.Versao);
    w.ModeloDF = doc.Ide.modelo == 65 ? moNFCe : moNFe;
    w.tpAmb = doc.Ide.tpAmb;
    w.tpEmis = doc.Ide.tpEmis;
    if (ajustar) ajustar(w);
    Escrita e;
    e.resultado = w.GerarXml();
    e.xml = w.Gerador.ArquivoFormatoXML;
    e.alertas = w.Gerador.ListaDeAlertas;
    return e;
}

// A sample's document, changed by `mudar` before it is written.
inline Escrita escreverAmostra(std::string_view nome, const std::function<void(zv::TNFe&)>& mudar = {},
                               const std::function<void(zv::TNFeW&)>& ajustar = {}) {
    zv::TNFe doc;
    nfeFixture(nome).fill(doc);
    if (mudar) mudar(doc);
    return escrever(doc, ajustar);
}

// The first element of that name with its content ("<tag>...</tag>", or
// "<tag/>"); empty when there is none. Attributes are allowed.
inline std::string trecho(const std::string& xml, const std::string& tag) {
    std::size_t p = 0;
    while ((p = xml.find("<" + tag, p)) != std::string::npos) {
        const char c = xml[p + tag.size() + 1];
        if (c == '>' || c == ' ' || c == '/') break;
        ++p;
    }
    if (p == std::string::npos) return {};
    const std::size_t fimAbertura = xml.find('>', p);
    if (xml[fimAbertura - 1] == '/') return xml.substr(p, fimAbertura + 1 - p);
    const std::string fecha = "</" + tag + ">";
    const std::size_t f = xml.find(fecha, p);
    return f == std::string::npos ? std::string() : xml.substr(p, f + fecha.size() - p);
}

inline bool contem(const std::string& texto, std::string_view parte) {
    return texto.find(parte) != std::string::npos;
}

inline int ocorrencias(const std::string& texto, std::string_view parte) {
    int n = 0;
    for (std::size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
}

// True when one alert line holds every given part.
inline bool temAlerta(const std::vector<std::string>& alertas,
                      std::initializer_list<std::string_view> partes) {
    for (const auto& a : alertas) {
        bool todas = true;
        for (auto p : partes) todas = todas && contem(a, p);
        if (todas) return true;
    }
    return false;
}

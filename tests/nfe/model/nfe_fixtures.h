// Sample NF-e/NFC-e documents shared by the writer and reader tests: each one
// fills a document and names the schema its XML must satisfy.
//
//   for (const NFeFixture& f : nfeFixtures()) {
//       zv::TNFe doc;
//       std::string xml = writeFixture(f, doc);   // doc now holds key, cNF, QR ...
//       ...
//   }
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/nfe_document.h"

struct NFeFixture {
    std::string name;
    std::function<void(zv::TNFe&)> fill;
    std::string schemaFile;  // relative to nfe/schemas/PL_009_V4
    bool withProtocol;       // the document carries an authorisation protocol (nfeProc)
};

// Every sample, in a fixed order; names are unique.
const std::vector<NFeFixture>& nfeFixtures();
// The sample of that name (a test failure and the first sample when unknown).
const NFeFixture& nfeFixture(std::string_view name);

// A counter sale of `items` items on an NFC-e of layout 4.00: the issuer and
// identification of "nfce-minima", every item 2 UN x 12,50 under Simples
// Nacional, the whole paid in cash. For measuring large notes.
void fillCounterSale(zv::TNFe& doc, int items);

// The UTC offset every fixture is written with.
inline constexpr const char* kFixtureTimeZone = "-03:00";

// Fills doc with the sample and writes it as the note collection would: the
// process-wide fiscal time zone fixed at kFixtureTimeZone, the writer's
// version, model, environment and emission type taken from what the sample
// put into the document (infNFe.Versao, Ide.modelo, Ide.tpAmb, Ide.tpEmis),
// the signature block always written (empty values, as before signing). An
// NFC-e gets a QR text and consult address built from its key (matching the
// schema's patterns) and is written again; a sample with a protocol gets the
// key as the protocol's chNFe. The samples fix a non-zero cNF, so the text is
// the same at every call. Returns the XML; alerts receives the writer's
// alert list when given. doc keeps the state the writer left it in.
std::string writeFixture(const NFeFixture& fixture, zv::TNFe& doc,
                         std::vector<std::string>* alerts = nullptr);
std::string writeFixture(const NFeFixture& fixture);

// The text with every element of the NF-e namespace written with the prefix
// "nfe" (declared on the root) and every element of the signature with "ds"
// (declared on Signature), the default namespace declarations gone: the same
// document as some other programs write it.
std::string withNamespacePrefixes(const std::string& xml);

// Full path of a schema file of nfe/schemas/PL_009_V4.
std::string nfeSchemaPath(std::string_view schemaFile);

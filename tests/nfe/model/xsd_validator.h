// XML Schema validation of fiscal XML in tests, through libxml2. Each schema
// file is compiled once per test process and kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The validator's messages for the XML text against the schema file (a full
// path); empty when the text is valid. A schema that does not compile or a
// text that does not parse gives one message saying so.
std::vector<std::string> validateAgainstSchema(const std::string& xml, const std::string& schemaPath);

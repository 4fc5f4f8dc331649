// Technical text for the support log from code that has no Qt (the HTTP
// client, the XML readers): a library's own English message, a server's
// raw answer. The operator is shown a Portuguese message; this text goes
// only where support reads it. The program routes it to its support log
// (platform/support_log.h); with no route set it is dropped.
//
//   zv::supportNote("http: " + std::string(curlMessage));
#pragma once

#include <string_view>

namespace zv {

using SupportNoteSink = void (*)(std::string_view text);

// Sends `text` to the route set (from any thread); nothing when none is set.
void supportNote(std::string_view text);
// Sets the route (nullptr: none). Returns the route it replaces.
SupportNoteSink setSupportNoteSink(SupportNoteSink sink);

}  // namespace zv

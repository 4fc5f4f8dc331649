// The station folder: where the station keeps what belongs "beside the
// program" (station files, connection files, INI files, closing reports,
// XML and PDF folders). Chosen once at start-up; pure code reads it here.
#pragma once

#include <string>

namespace zv {

// The folder, with no trailing separator; the current directory until set.
std::string stationFolder();
void setStationFolder(const std::string& folder);

}  // namespace zv

// A station folder set to issue NFC-e against the SEFAZ stand-in (the test
// certificate, the CSC, the service table pointing at the stand-in, the
// published schemas, receipts printed into DANFCe.txt), and the stand-in's
// options that go with it: shared by the database tests and the history
// benchmark.
#pragma once

#include <QString>

#include "support/sefaz_stand_in.h"

namespace zvtest {

// Sets `folder`, the station folder in use (its connection file and secret
// key already there), to issue; false when a file could not be written.
bool issuingStationFolder(const QString& folder, const standin::SefazStandIn& sefaz);

// The stand-in's options for the test certificate and CSC.
standin::SefazOptions sefazOptions();

}  // namespace zvtest

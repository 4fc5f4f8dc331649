// A test database's station set to issue NFC-e against the SEFAZ stand-in,
// and the plain sale those tests issue: shared by the NFC-e stations tests
// and the query-plan checks.
#pragma once

#include <QString>

#include "issuing_folder.h"
#include "platform/db/database.h"
#include "support/sefaz_stand_in.h"
#include "test_db.h"

namespace zvtest {

// A sale of three cans paid in cash, made the data module's current sale.
qint64 threeCans(zv::Database& db);

// The station folder of a test database holding the demo shop, set to issue
// NFC-e against `sefaz` (certificate, CSC, service table, receipts printed
// into DANFCe.txt).
void issuingStation(TestDatabase& t, const standin::SefazStandIn& sefaz);

}  // namespace zvtest

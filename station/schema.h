// The tables of the shop's database as this program uses them, and of the
// station's action-log database. Each is a list of versioned steps; a later
// feature that needs a new table or column appends a step with the next
// version (steps only add, see platform/db/schema.h).
//
// Column names are created as spelt here; the hyphenated customer columns are
// always written "CPF-CNPJ" and "RG-InscEst" (through Dialect::name).
// decimal(19,4) columns hold money and quantities (Currency); float columns
// doubles; date-time columns local date and time.
#pragma once

#include <vector>

#include "platform/db/schema.h"

namespace zv {

class Database;

// Module names in ZovarVersao.
inline constexpr const char* kMainSchemaModule = "principal";
inline constexpr const char* kActionLogSchemaModule = "movimento";

// The condition of a counter sale still open (no status yet, or
// "Efetuada"), as the queries of a station's open sales write it: the index
// of those sales is kept for it (written the same in a query, the planner
// takes the index).
inline constexpr const char* kOpenCounterSale = "(Status is null or Status = '' or Status = 'Efetuada')";
// The condition of a sale whose NFC-e the authority answered for (sent,
// issued offline, denied) and whose record its finish never wrote: the
// station stopped between the two. A handful at most among the shop's
// sales, kept in an index of their own for it (written the same in a
// query, the planner takes the index whatever its statistics say). The
// words are those of books/sale_state.h.
inline constexpr const char* kIssuedUnrecordedSale =
    "(Status in ('NFCE ENVIADA', 'NFCE OFFLINE', 'NFCE DENEGADA') and (Transmitido is null or Transmitido = ''))";

// PostgreSQL: the rows added to a table a finish writes (its sales, items
// and payment rows) after which the server's autovacuum vacuums it, as a
// day's sales come in.
inline constexpr int kInsertVacuumRows = 10000;
// PostgreSQL: the key of the index of the payment rows that hold money (a
// read of those rows by their sale's code names it as it is written here).
inline constexpr const char* kMoneyRowCode = "cast(NumVenda as bigint)";

// Steps of the main (shop) database.
const std::vector<SchemaStep>& mainSchema();
// Steps of the action-log database (TabMovimento).
const std::vector<SchemaStep>& actionLogSchema();

// Brings a database up to the last version; returns it. Throws DbError.
int ensureMainSchema(Database& db);
int ensureActionLogSchema(Database& db);

}  // namespace zv

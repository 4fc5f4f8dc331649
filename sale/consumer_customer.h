// The walk-in customer ("CONSUMIDOR") that every counter sale starts with,
// read into DM1->CadCliFornec by its key. Which customers a name pattern
// finds is looked up once, by the folded name through the customers' search
// indexes; afterwards the rows found are read by their IDs with the
// customers added since (the IDs above the highest one then), all still
// checked against the pattern, and looked up anew when a row no longer
// matches.
#pragma once

#include <QString>

namespace zv {

class Dataset;

// Opens `customers` on the Cli_fornec rows whose folded name is like the
// folded `pattern` (as "select * from cli_fornec where fold(nome) like
// fold(pattern)" would, in the order of their IDs).
void openConsumerCustomers(Dataset& customers, const QString& pattern);

}  // namespace zv

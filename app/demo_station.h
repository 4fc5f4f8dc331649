// The demo station folder that `zovar --demo` prepares: connection files
// naming SQLite databases inside the folder, the station files, the tables
// and the demo data.
#pragma once

#include <QString>

#include <memory>

namespace zv {

class ReportPrinter;

// Prepares the station folder of this process as a demo station when it has
// no Vorna.udl yet; a folder already set up is left as it is. Returns false
// with a Portuguese message in `error` when it cannot be prepared; a
// half-prepared folder is then not taken for a set-up one on the next run.
bool prepareDemoStation(QString* error);

// The demo's report printer: the report forms (opening and closing
// printouts, PIX receipts, receipts on forms) go to `system`'s printers when
// it has one and one is chosen (by name or as the default); on a machine
// without printers, or with none chosen, each print is a PDF in the
// folder "Impressoes" of the station, named after the form and the moment
// it printed. Previews are `system`'s.
std::unique_ptr<ReportPrinter> demoReportPrinter(ReportPrinter& system);
// Puts the demo's report printer in front of the system's for the rest of the run.
void installDemoReportPrinter();

}  // namespace zv

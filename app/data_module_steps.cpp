#include "app/startup_steps.h"
#include "platform/dialogs.h"
#include "station/dm1.h"

namespace zv {

// The data module's part of start-up: DM1 connects to the database named by
// Vorna.udl while it loads (a link to another machine under TLS that takes
// any certificate, SslMode=require, prefer or allow, is said at every
// start), and the company record is opened again.
DataModuleSteps dataModuleSteps() {
    DataModuleSteps steps;
    steps.create = [] {
        TDM1::create(showStartupText);
        if (const QString warning = DM1->Database->linkWarning(); !warning.isEmpty())
            dialogs::warning(warning);
    };
    steps.openCompany = [] {
        if (DM1) DM1->Empresa.open();
    };
    return steps;
}

}  // namespace zv

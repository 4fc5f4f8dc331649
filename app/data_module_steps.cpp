#include "app/dm1.h"
#include "app/startup_steps.h"

namespace zv {

// The data module's part of start-up: DM1 connects to the database named by
// Vorna.udl while it loads, and the company record is opened again.
DataModuleSteps dataModuleSteps() {
    DataModuleSteps steps;
    steps.create = [] { TDM1::create(); };
    steps.openCompany = [] {
        if (DM1) DM1->Empresa.open();
    };
    return steps;
}

}  // namespace zv

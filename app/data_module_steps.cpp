#include "app/startup_steps.h"

namespace zv {

// The data module joins start-up here: `create` makes DM1 (connecting to the
// database named by Vorna.udl) and `openCompany` opens DM1->Empresa. Until
// the data module exists both are empty and their steps are left out.
DataModuleSteps dataModuleSteps() { return {}; }

}  // namespace zv

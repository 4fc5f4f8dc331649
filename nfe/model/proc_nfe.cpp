#include "nfe/model/proc_nfe.h"

namespace zv {

void TProcNFe::Assign(const TProcNFe&) {}
bool TProcNFe::GerarXML() { return true; }

}  // namespace zv

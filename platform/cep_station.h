// The postal-code (CEP) lookup as this station reaches it: the public
// service, or the one whose base address is the station file "CEP.txt",
// trusting the authority of the station file "CEP.pem" when there is one.
#pragma once

#include "platform/net/cep_lookup.h"

namespace zv {

TZvCEP servicoCEPDaEstacao();

}  // namespace zv

#include "nfe/model/signature.h"

namespace zv {

void TSignature::Clear() {}
void TSignature::Assign(const TSignature&) {}
void TSignature::Assign(const TSignature*) {}
bool TSignature::GerarXML() { return true; }

}  // namespace zv

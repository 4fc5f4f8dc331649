// The exception of the NF-e component and its note collection.
#pragma once

#include "nfe/model/dfe_exception.h"

namespace zv {

class EZvNFeException : public EZvDFeException {
public:
    using EZvDFeException::EZvDFeException;
};

}  // namespace zv

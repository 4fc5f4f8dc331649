// Exceptions of the fiscal-document family (NF-e/NFC-e model, transmission,
// printing). Descendants for the NF-e component and the security layer are
// declared beside the code that raises them.
#pragma once

#include <string>

#include "platform/core/exceptions.h"

namespace zv {

class EZvDFeException : public EZvException {
public:
    explicit EZvDFeException(const std::string& msg) : EZvException(msg) {}
    // Same message; the integer is only there to tell the two constructors
    // apart where they are called through a class reference.
    EZvDFeException(const std::string& msg, int /*dummy*/) : EZvException(msg) {}

    static EZvDFeException Create(const std::string& msg) { return EZvDFeException(msg); }
    static EZvDFeException CreateDef(const std::string& msg, int dummy = 0) {
        return EZvDFeException(msg, dummy);
    }
};

// A certificate whose private key cannot be exported.
class EZvDFeExceptionNoPrivateKey : public EZvDFeException {
public:
    using EZvDFeException::EZvDFeException;
};

}  // namespace zv

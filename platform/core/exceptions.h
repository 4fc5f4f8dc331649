// Base of every exception the system raises with a Portuguese message of its
// own (fiscal documents, PIX, platform helpers). Screens catch it and show
// Message() to the operator.
#pragma once

#include <stdexcept>
#include <string>

namespace zv {

class EZvException : public std::runtime_error {
public:
    explicit EZvException(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// An index outside a list, or an argument outside the range an operation
// accepts. The message is always "Argument out of range".
class EZvArgumentOutOfRange : public EZvException {
public:
    EZvArgumentOutOfRange() : EZvException("Argument out of range") {}
};

// A text that does not read as the number, date or code asked for.
class EZvConvertError : public EZvException {
public:
    using EZvException::EZvException;
};

}  // namespace zv

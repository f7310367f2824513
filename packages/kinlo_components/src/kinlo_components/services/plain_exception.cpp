#include "kinlo_components/services/plain_exception.h"

#include <utility>

namespace kinlo {

PlainException::PlainException(std::string message)
    : _message(std::move(message)), _text("Exception: " + _message) {}

}  // namespace kinlo

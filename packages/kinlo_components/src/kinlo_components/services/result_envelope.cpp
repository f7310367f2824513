#include "kinlo_components/services/result_envelope.h"

namespace kinlo {

json::Element unwrapEnvelope(const json::Document& document, const std::string& fixedFailureText) {
    const json::Object envelope = json::requireObject(document.root(), "response");
    if (!json::requireBool(envelope, "success")) {
        throw PlainException(json::stringOr(envelope, "error_message", fixedFailureText));
    }
    return json::requireMember(envelope, "result");
}

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace kinlo

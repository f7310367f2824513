#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kinlo {

struct QuestionAnswerChanges;

// One answer of a session builder question. Built in code and only written as JSON.
struct QuestionAnswer {
    std::int64_t id = 0;
    // The owning question's id.
    std::int64_t questionId = 0;
    // Shown on the answer button.
    std::string description;
    // Sent to the backend.
    std::string value;
    bool selected = false;

    // Every key, in the order of the fields.
    nlohmann::ordered_json toJson() const;
    QuestionAnswer copyWith(const QuestionAnswerChanges& changes) const;
    std::string toString() const;

    friend bool operator==(const QuestionAnswer&, const QuestionAnswer&) = default;
};

// Fields to replace in copyWith; unset members keep their value.
struct QuestionAnswerChanges {
    std::optional<std::int64_t> id{};
    std::optional<std::int64_t> questionId{};
    std::optional<std::string> description{};
    std::optional<std::string> value{};
    std::optional<bool> selected{};
};

}  // namespace kinlo

template <>
struct std::hash<kinlo::QuestionAnswer> {
    std::size_t operator()(const kinlo::QuestionAnswer& value) const noexcept;
};

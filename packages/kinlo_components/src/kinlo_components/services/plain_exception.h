#pragma once

#include <exception>
#include <string>

namespace kinlo {

// The failure of a repository over the second client (workouts, health score). Its text form is
// "Exception: " followed by the message; a caught failure is raised again with its text form as the
// message.
class PlainException : public std::exception {
public:
    explicit PlainException(std::string message);

    const std::string& message() const { return _message; }
    const char* what() const noexcept override { return _text.c_str(); }

private:
    std::string _message;
    std::string _text;
};

}  // namespace kinlo

// The error every call of the device-access library may throw.
#pragma once

#include <exception>
#include <string>

namespace VxK2Corvane {

class CorvaneException : public std::exception {
 public:
  explicit CorvaneException(std::wstring message);
  const char* what() const noexcept override { return narrow_.c_str(); }
  const std::wstring& GetMessage() const { return message_; }

 private:
  std::wstring message_;
  std::string narrow_;  // UTF-8 form for what()
};

}  // namespace VxK2Corvane

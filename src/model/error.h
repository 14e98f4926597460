#pragma once
// Errors travel as values up to the driver, which alone turns them into messages and exit codes.

#include <string>
#include <utility>
#include <variant>

namespace tav {

/// A failure that ends the run: the full message for standard error and the exit status.
struct Error {
  std::string message;
  int exitStatus = 1;
};

/// The failure of an allocation whose size the input decided; `what` says what it was for.
inline Error outOfMemory(const std::string& what) {
  return Error{"tav: not enough memory " + what, 1};
}

/// Either a value or the Error that prevented it.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::move(value)) {}
  Expected(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

/// Result of an operation that yields nothing but may fail.
struct [[nodiscard]] Status {
  Status() = default;
  Status(Error e) : failed(true), error(std::move(e)) {}
  bool ok() const { return !failed; }
  bool failed = false;
  Error error;
};

}  // namespace tav

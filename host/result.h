// A value or the DOS error number of the failed operation that should have produced it.
#pragma once

#include <cassert>
#include <optional>
#include <utility>

namespace host {

/// Holds either a T or a DOS error number (never 0). Failures travel up as values so that
/// only a program's run decides what a failure means for the user.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(int dos_error) { return Result(dos_error, 0); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  int error() const { return error_; }

  T& value() & { assert(ok()); return *value_; }
  const T& value() const& { assert(ok()); return *value_; }
  T&& value() && { assert(ok()); return std::move(*value_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  Result(int dos_error, int) : error_(dos_error) {}
  std::optional<T> value_;
  int error_ = 0;
};

}  // namespace host

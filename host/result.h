// A value or the DOS error number of the failed operation that should have produced it.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace host {

/// What the host can tell of a failure beyond its DOS error number, for the sysop's
/// diagnostic: the host path it tried, as resolved (drive mapped, names found case-blind),
/// and the host's own reason. Either may be empty where the host knows none; a reason is
/// then told from the DOS error number.
struct FailureDetail {
  std::string host_path;
  std::string reason;
};

/// Holds either a T or a DOS error number (never 0). Failures travel up as values so that
/// only a program's run decides what a failure means for the user.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(int dos_error, FailureDetail detail = {}) {
    Result out(dos_error, 0);
    out.detail_ = std::move(detail);
    return out;
  }
  /// The failure of another result, passed on with its detail.
  template <class U>
  static Result failure_of(const Result<U>& other) {
    return failure(other.error(), other.detail());
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  int error() const { return error_; }
  /// What the host told of the failure; empty parts where it told nothing.
  const FailureDetail& detail() const { return detail_; }

  T& value() & { assert(ok()); return *value_; }
  const T& value() const& { assert(ok()); return *value_; }
  T&& value() && { assert(ok()); return std::move(*value_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  Result(int dos_error, int) : error_(dos_error) {}
  std::optional<T> value_;
  int error_ = 0;
  FailureDetail detail_;
};

}  // namespace host

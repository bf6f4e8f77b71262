// Errors travel as values. An Error is a message plus an optional code, an
// optional cause and an optional typed detail; wrapping keeps the chain so
// callers can look for a detail (As) anywhere in it while the text the user
// sees stays one line. Callers that branch on an error test its code, never
// its text, so the wording can change freely.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace qelvo {

// The kinds of failure some caller treats differently from the rest. Most
// errors need none: they are only shown to the user.
enum class ErrorCode {
  kNone,
  kUnknownFlag,       // a long flag the command does not define
  kUnknownParamType,  // the catalogue holds a parameter type outside the known set
};

// Base of typed error details (e.g. an HTTP status error, the "final" mark).
struct ErrorDetail {
  virtual ~ErrorDetail() = default;
};

class [[nodiscard]] Error {
 public:
  explicit Error(std::string message, ErrorCode code = ErrorCode::kNone)
      : message_(std::make_shared<const std::string>(std::move(message))), code_(code) {}

  // message is the full text of the new error: callers write the cause's text
  // into it themselves ("读取 x 失败: " + cause.message()), as each module's
  // wording differs. The new error keeps the cause's code: context does not
  // change what went wrong.
  static Error Wrap(std::string message, Error cause) {
    Error e(std::move(message), cause.code());
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  // An error that carries a typed detail; the text is unchanged.
  static Error WithDetail(std::string message, std::shared_ptr<const ErrorDetail> detail) {
    Error e(std::move(message));
    e.detail_ = std::move(detail);
    return e;
  }
  // The same, sharing the text of other (which may be a failed answer's
  // whole body) instead of copying it.
  static Error WithDetail(const Error& other, std::shared_ptr<const ErrorDetail> detail) {
    Error e = other;
    e.cause_.reset();
    e.code_ = ErrorCode::kNone;
    e.detail_ = std::move(detail);
    return e;
  }

  const std::string& message() const { return message_ ? *message_ : Empty(); }
  ErrorCode code() const { return code_; }
  const Error* cause() const { return cause_.get(); }
  const std::shared_ptr<const ErrorDetail>& detail() const { return detail_; }

  // First detail of type T along the chain, or nullptr.
  template <class T>
  const T* As() const {
    for (const Error* e = this; e != nullptr; e = e->cause()) {
      if (auto* d = dynamic_cast<const T*>(e->detail_.get())) return d;
    }
    return nullptr;
  }

 private:
  static const std::string& Empty() {
    static const std::string kEmpty;
    return kEmpty;
  }

  // Shared: an error is copied at each layer it passes, and its text may
  // hold a whole failed answer.
  std::shared_ptr<const std::string> message_;
  ErrorCode code_ = ErrorCode::kNone;
  std::shared_ptr<const Error> cause_;
  std::shared_ptr<const ErrorDetail> detail_;
};

// Result of an operation that yields a T or fails with an Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}           // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}       // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const Error& error() const { return std::get<1>(v_); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, Error> v_;
};

// Outcome of an operation that yields nothing: ok, or an Error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : err_(std::move(error)) {}  // NOLINT: implicit by design

  static Status Ok() { return Status(); }
  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }

 private:
  std::optional<Error> err_;
};

}  // namespace qelvo

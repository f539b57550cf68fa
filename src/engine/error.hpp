// Errors are values: every failing step returns an Error that wraps its cause,
// so a message reads "outer step: inner step: cause" while the kind of the
// innermost failure (a missing file, the end of input, ...) stays testable.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>

namespace engine {

enum class ErrorKind {
  Other,
  NotExist,     // a file or asset that is not there
  Invalid,      // a malformed path or argument
  EndOfInput,   // a reader ran out of data
  NotDurable,   // a file replaced, but its folder's sync failed: a power loss may undo it
  Busy,         // a file another copy of the game holds (FileHold)
  Termination,  // not a failure: the game asks the run loop to stop
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Other)
      : message_(std::move(message)), kind_(kind) {}

  // "context: cause", keeping the cause reachable for Is().
  static Error Wrap(std::string_view context, const Error& cause) {
    Error e(fmt::format("{}: {}", context, cause.message_), ErrorKind::Other);
    e.cause_ = std::make_shared<const Error>(cause);
    return e;
  }

  const std::string& Message() const { return message_; }
  const char* what() const { return message_.c_str(); }
  ErrorKind Kind() const { return kind_; }
  const Error* Cause() const { return cause_.get(); }

  // True when this error or any error it wraps is of the given kind.
  bool Is(ErrorKind kind) const {
    for (const Error* e = this; e != nullptr; e = e->cause_.get()) {
      if (e->kind_ == kind) return true;
    }
    return false;
  }

 private:
  std::string message_;
  ErrorKind kind_ = ErrorKind::Other;
  std::shared_ptr<const Error> cause_;
};

template <class T = void>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> Fail(Error e) { return tl::unexpected<Error>(std::move(e)); }

// Moves a loaded value into place; false, with the error kept, on failure.
// Chained with && it loads a drawer's resources up to the first failure.
template <class T>
bool Take(Result<T>&& loaded, T& into, Error& err) {
  if (!loaded) {
    err = std::move(loaded).error();
    return false;
  }
  into = std::move(*loaded);
  return true;
}

template <typename... Args>
Error Errorf(fmt::format_string<Args...> f, Args&&... args) {
  return Error(fmt::format(f, std::forward<Args>(args)...));
}

// Wrapf(cause, "failed to load day {} script", 3) gives
// "failed to load day 3 script: <cause>".
template <typename... Args>
Error Wrapf(const Error& cause, fmt::format_string<Args...> f, Args&&... args) {
  return Error::Wrap(fmt::format(f, std::forward<Args>(args)...), cause);
}

// The value an Update returns to end the run normally.
inline Error Termination() { return Error("termination", ErrorKind::Termination); }
inline bool IsTermination(const Error& e) { return e.Kind() == ErrorKind::Termination; }

}  // namespace engine

// Faults: programming errors and impossible data. They are raised as
// exceptions and caught by the trap at the top of a tick, which reports the
// calls that were active where the fault was raised.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct CallFrame {
  int depth = 0;
  std::string function;
  std::string file;
  int line = 0;
};

namespace detail {
struct RawTrace;  // return addresses of the active calls, innermost first
}  // namespace detail

class FaultError : public std::runtime_error {
 public:
  // Records the active calls; they are turned into names only when asked for.
  explicit FaultError(const std::string& message);
  // The calls active where the fault was raised, innermost first (the
  // fault's own machinery left out).
  const std::vector<CallFrame>& Calls() const;

 private:
  std::shared_ptr<const detail::RawTrace> trace_;
  mutable std::shared_ptr<const std::vector<CallFrame>> calls_;
};

// Raises a fault with the given message.
[[noreturn]] void Fault(const std::string& message);

// A bounds-checked index for data-decided positions: faults with
// "index out of range [i] with length n" when i is outside [0, size).
template <class C>
auto& At(C& c, long long i) {
  if (i < 0 || static_cast<unsigned long long>(i) >= c.size()) {
    Fault("index out of range [" + std::to_string(i) + "] with length " + std::to_string(c.size()));
  }
  return c[static_cast<std::size_t>(i)];
}

struct FaultReport {
  std::string message;
  std::vector<CallFrame> calls;  // innermost first
  // "panic: <message>", then one "======> depth: file:line function" line
  // per call; every line ends in a line feed.
  std::string Text() const;
};

// Runs fn; a fault or any other exception escaping it is caught and reported.
// For exceptions other than FaultError the calls are those of the throw where
// the build can see them (not under the address or thread sanitizer, which
// own the throw hook), else none.
std::optional<FaultReport> Trap(const std::function<void()>& fn);

}  // namespace engine

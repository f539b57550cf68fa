// Faults: programming errors and impossible data. They are raised as
// exceptions and caught by the trap at the top of a tick, which reports the
// calls that were active where the fault was raised.
#pragma once

#include <functional>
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

class FaultError : public std::runtime_error {
 public:
  explicit FaultError(const std::string& message);
  const std::vector<CallFrame>& Calls() const { return calls_; }

 private:
  std::vector<CallFrame> calls_;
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
  std::string Text() const;      // message, then one "depth file:line function" row per call
};

// Runs fn; a fault or any other exception escaping it is caught and reported.
std::optional<FaultReport> Trap(const std::function<void()>& fn);

}  // namespace engine

// The counter behind every wait, fade, blink and animation. A plain value:
// owners advance it once per tick and ask it timed questions whose answers
// arrive as calls of the function passed in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/fault.hpp"

namespace game::tick {

class Tick {
 public:
  constexpr Tick() = default;
  constexpr Tick(std::int64_t t, std::int64_t delta, std::int64_t duration) : t_(t), delta_(delta), duration_(duration) {}

  void Advance(std::int64_t step) {
    t_ += step;
    delta_ = step;
  }
  void Reset() {
    t_ = 0;
    delta_ = 0;
  }

  std::int64_t Elapsed() const { return t_; }
  double Elapsedf() const { return double(t_); }
  std::int64_t Delta() const { return delta_; }
  std::int64_t Duration() const { return duration_; }
  double ElapsedRate() const { return double(t_) / double(duration_); }
  double Rate() const { return ElapsedRate(); }
  Tick Sub(std::int64_t u) const { return Tick(t_ - u, delta_, duration_); }

  // Calls f with the time local to [start, start+duration) while inside it;
  // returns the time relative to the span's end, so spans chain.
  template <class F>
  Tick Span(std::int64_t start, std::int64_t duration, F&& f) const {
    std::int64_t e = t_ - start;
    if (e >= 0 && e < duration) f(Tick(e, delta_, duration));
    return Tick(e - duration, delta_, 0);
  }

  template <class F>
  void From(std::int64_t start, F&& f) const {
    if (t_ >= start) f(Tick(t_ - start, delta_, 0));
  }

  // Fires in the one step that reached start (every call while unadvanced).
  template <class F>
  void Once(std::int64_t start, F&& f) const {
    if (delta_ != 0) {
      if (t_ - delta_ < start && start <= t_) f();
    } else if (t_ == start) {
      f();
    }
  }

  // Fires with the period number when this step reached a period boundary.
  template <class F>
  void Every(std::int64_t start, std::int64_t period, F&& f) const {
    std::int64_t e = t_ - start;
    if (e < 0) return;
    if (period == 0) engine::Fault("integer divide by zero");
    std::int64_t n = e / period;
    std::int64_t b = start + n * period;
    if (delta_ != 0) {
      if (t_ - delta_ < b) f(n);
    } else if (t_ == b) {
      f(n);
    }
  }

  // Calls f on every call with the period number and the time local to it.
  template <class F>
  void Repeat(std::int64_t start, std::int64_t period, F&& f) const {
    std::int64_t e = t_ - start;
    if (e < 0) return;
    if (period == 0) engine::Fault("integer divide by zero");
    f(e / period, Tick(e % period, delta_, period));
  }

  bool operator==(const Tick&) const = default;

 private:
  std::int64_t t_ = 0;
  std::int64_t delta_ = 0;
  std::int64_t duration_ = 0;
};

// A counter with the name of the phase it times.
class State : public Tick {
 public:
  State() = default;
  explicit State(std::string name) : state_(std::move(name)) {}

  const std::string& GetState() const { return state_; }
  // Sets the name and restarts the count, also for the same name.
  void Change(std::string name) {
    state_ = std::move(name);
    Tick::Reset();
  }

  bool operator==(const State&) const = default;

 private:
  std::string state_;
};

}  // namespace game::tick

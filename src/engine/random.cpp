/*
 * Keeps one generator behind one mutex, seeded on first use and shared by every draw and
 * reseeding.
 */
#include "engine/random.hpp"

#include <chrono>
#include <mutex>
#include <random>

namespace engine::random {

namespace {

struct Source {
  std::mutex mu;
  std::mt19937_64 rng;
  Source() {
    std::random_device dev;
    auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The entropy goes into the high 32 bits, leaving the clock's fast-changing low bits as they
    // are.
    rng.seed(now ^ (static_cast<std::uint64_t>(dev()) << 32));
  }
};

Source& S() {
  static Source s;
  return s;
}

}  // namespace

void Seed(std::uint64_t seed) {
  std::lock_guard lock(S().mu);
  S().rng.seed(seed);
}

void SeedFromClock() {
  std::random_device dev;
  auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Called without the lock held: Seed takes the mutex itself, and it is not recursive.
  Seed(now ^ (static_cast<std::uint64_t>(dev()) << 32));
}

double Fraction() {
  std::lock_guard lock(S().mu);
  // 53 random bits: exact in a double and always below 1.
  return static_cast<double>(S().rng() >> 11) * (1.0 / 9007199254740992.0);
}

std::int64_t Below(std::int64_t bound) {
  // Returns before any draw, so the sequence does not advance.
  if (bound <= 0) return 0;
  std::lock_guard lock(S().mu);
  // Both ends are inclusive: a bound of 6 gives 0 to 5.
  std::uniform_int_distribution<std::int64_t> d(0, bound - 1);
  return d(S().rng);
}

}  // namespace engine::random

// One process-wide random source for everything the game randomises (answer
// boxes, jitter, hazards, animation frames, the phone clock), so that a test
// can seed it once and replay a night or a stage exactly. Safe from any thread.
#pragma once

#include <cstdint>

namespace engine::random {

// Restarts the sequence; play seeds it from the clock once at start-up.
void Seed(std::uint64_t seed);
// Seeds from the clock and the system's entropy source.
void SeedFromClock();

// Uniform fraction in [0, 1).
double Fraction();
// Uniform integer in [0, bound); 0 when bound <= 0.
std::int64_t Below(std::int64_t bound);

}  // namespace engine::random

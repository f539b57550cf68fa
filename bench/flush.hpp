#pragma once

#include <benchmark/benchmark.h>

#include "engine/graphics.hpp"

namespace benchutil {

// Makes the GPU finish its queue so the work is counted, by reading one pixel.
inline void Flush(const engine::Image& target) { benchmark::DoNotOptimize(target.At(0, 0)); }

}  // namespace benchutil

/*
 * Starts the video side alone, handing detail::InitVideo's result straight back to the caller.
 */
#include "engine/run.hpp"
#include "engine/sdl_context.hpp"

namespace engine {

Result<void> InitHeadless() { return detail::InitVideo(); }

}  // namespace engine

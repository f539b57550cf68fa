// The run loop's side of the window settings. Engine only.
#pragma once

namespace engine::detail {

// Gives the window everything set so far (title, size, position, icon,
// fullscreen, cursor); called when the run loop shows it.
void ApplyWindowSettings();

}  // namespace engine::detail

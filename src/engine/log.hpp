// One process-wide logger: each line "YYYY/MM/DD HH:MM:SS message" goes to
// the log file (when opened) and to standard output. Safe from any thread.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace engine {

// Opens (appending, creating when missing) the log file.
Result<void> OpenLogFile(const std::string& path);
void CloseLogFile();

void LogLine(std::string_view message);
// The same line on standard error only: for failures before the log is set up.
void LogLineToStderr(std::string_view message);

template <typename... Args>
void Logf(fmt::format_string<Args...> f, Args&&... args) {
  LogLine(fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace engine

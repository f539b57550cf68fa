/*
 * Stamps each message and writes it as one line under a single mutex, which also guards the file
 * handle, so threads' lines don't mix and the file can be swapped or closed between lines.
 */
#include "engine/log.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/os.hpp"

namespace engine {
namespace {

std::mutex g_mutex;
std::FILE* g_file = nullptr;

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

Result<void> OpenLogFile(const std::string& path) {
  // Never through a link (appending would write into whatever file it
  // names), and never blocked by a pipe in its place.
  auto f = OpenForAppend(path);
  // A failed open returns before the old file is touched, so logging goes on there.
  if (!f) return Fail(f.error());
  std::lock_guard lock(g_mutex);
  if (g_file != nullptr) std::fclose(g_file);
  g_file = *f;
  return {};
}

void CloseLogFile() {
  std::lock_guard lock(g_mutex);
  if (g_file != nullptr) std::fclose(g_file);
  // Null makes a second close do nothing and later lines skip the file.
  g_file = nullptr;
}

static std::string Line(std::string_view message) {
  std::string line = Stamp();
  line += ' ';
  line += message;
  // The space added above keeps back() valid for an empty message; "a\n" gains no second newline.
  if (line.back() != '\n') line += '\n';
  return line;
}

void LogLineToStderr(std::string_view message) {
  const std::string line = Line(message);
  std::lock_guard lock(g_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void LogLine(std::string_view message) {
  const std::string line = Line(message);
  std::lock_guard lock(g_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (g_file != nullptr) {
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fflush(g_file);
  }
}

}  // namespace engine

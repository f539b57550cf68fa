// The few system services the tests need beyond the standard library, in
// one form for Linux and Windows: a throw-away folder, the process
// environment, and pointing the game's configuration folder somewhere else.
// Test code uses these in place of mkdtemp, setenv/unsetenv and a hard-coded
// /tmp, so the same tests build and run on both systems.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <csignal>

#include <sys/resource.h>
#endif

namespace testing_support {

inline constexpr double kPi = std::numbers::pi;

#ifdef _WIN32
inline constexpr bool kWindows = true;
// The variable the game reads its configuration folder from.
inline constexpr const char* kConfigVar = "APPDATA";
#else
inline constexpr bool kWindows = false;
inline constexpr const char* kConfigVar = "XDG_CONFIG_HOME";
#endif

// A path as UTF-8 text, the form the engine's file functions take.
inline std::string Utf8(const std::filesystem::path& p) {
  const auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

// The environment variable's value; nothing when it is not set.
inline std::optional<std::string> GetEnv(const std::string& name) {
#ifdef _WIN32
  // Through the C runtime's copy, which is what the game reads.
  const std::wstring wname = std::filesystem::path(std::u8string(name.begin(), name.end())).wstring();
  const wchar_t* v = _wgetenv(wname.c_str());
  if (v == nullptr) return std::nullopt;
  return Utf8(std::filesystem::path(v));
#else
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
#endif
}

// Sets the variable. On Windows an empty value removes it (the C runtime
// keeps no empty variables), so tests needing "set but empty" are Linux-only.
inline void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  const auto wide = [](const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())).wstring(); };
  ASSERT_EQ(_wputenv_s(wide(name).c_str(), wide(value).c_str()), 0) << name;
#else
  ASSERT_EQ(::setenv(name.c_str(), value.c_str(), 1), 0) << name;
#endif
}

inline void UnsetEnv(const std::string& name) {
#ifdef _WIN32
  const std::wstring wname = std::filesystem::path(std::u8string(name.begin(), name.end())).wstring();
  _wputenv_s(wname.c_str(), L"");
#else
  ::unsetenv(name.c_str());
#endif
}

inline void SetOrUnsetEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    SetEnv(name, *value);
  } else {
    UnsetEnv(name);
  }
}

// Sets (or, with nothing, removes) a variable for its own lifetime, then
// puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)), old_(GetEnv(name_)) {
    SetOrUnsetEnv(name_, value);
  }
  ~ScopedEnv() { SetOrUnsetEnv(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points the game's configuration folder (XDG_CONFIG_HOME on Linux, APPDATA
// on Windows) at the given folder for its own lifetime.
class ConfigFolderOverride {
 public:
  explicit ConfigFolderOverride(const std::filesystem::path& folder) : env_(kConfigVar, Utf8(folder)) {}

 private:
  ScopedEnv env_;
};

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes a file that another handle may hold open, as the game removes its
// own: Windows (and Wine) may keep a removed name until every handle on the
// file closes, so there it is renamed out of the way first.
inline void RemoveOpenFile(const std::filesystem::path& p) {
#ifdef _WIN32
  auto gone = p;
  gone += ".gone~";
  std::filesystem::rename(p, gone);
  std::filesystem::remove(gone);
#else
  std::filesystem::remove(p);
#endif
}

// A fresh, empty folder under the system's temporary folder, removed with
// all it holds at the end (read-only entries included).
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "oriha-test") {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto p = base / (prefix + "-" + std::to_string(rd()) + "-" + std::to_string(counter++));
      std::error_code ec;
      // create_directory is false for a name already there: never share one.
      if (std::filesystem::create_directory(p, ec)) {
        path_ = p;
        return;
      }
    }
    ADD_FAILURE() << "no temporary folder could be made under " << base;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code ignored;
      if (!it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The same, as UTF-8 text.
  std::string Str() const { return Utf8(path_); }

 private:
  std::filesystem::path path_;
};

#ifndef _WIN32
// A system call that fails with errno err, in place of a sync or a lock
// through the engine's test hooks (their POSIX form): FailsWith<EIO> as a
// sync a failing disk answers.
template <int err, class... Args>
int FailsWith(Args...) {
  errno = err;
  return -1;
}

// While it lasts, a write past the given size of any file fails (EFBIG, the
// signal ignored), as on a full disk; it cuts captured output too. Windows
// has no such limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*handler_)(int);
  rlimit before_{};
};
#endif

}  // namespace testing_support

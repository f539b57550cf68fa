#include "engine/os.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#ifndef _WIN32
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <dlfcn.h>
#include <sys/stat.h>
#endif

#include "engine/ownfiles.hpp"

namespace engine {

#ifdef _WIN32

namespace ownfiles {

std::wstring Widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string LastErrorText() {
  DWORD code = GetLastError();
  wchar_t* buf = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = buf ? Narrow(buf) : fmt::format("error {}", code);
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace ownfiles

using namespace ownfiles;

std::optional<std::string> UserConfigBaseDir() {
  const wchar_t* app = _wgetenv(L"APPDATA");
  if (app == nullptr || *app == L'\0') return std::nullopt;
  // A relative value (or one relative to a drive's current folder) is not a
  // usable configuration folder.
  if (!std::filesystem::path(app).is_absolute()) return std::nullopt;
  return Narrow(app);
}

std::optional<std::string> ExecutableDir() {
  std::wstring buf(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  return Narrow(std::filesystem::path(buf).parent_path().wstring());
}

Result<SharedLibrary> OpenSharedLibrary(const std::string& absolute_path) {
  // A bare or relative name would be looked up through the search order.
  if (!std::filesystem::path(Widen(absolute_path)).is_absolute()) {
    return Fail(Errorf("failed to load {}: not an absolute path", absolute_path));
  }
  // No test for a regular file, unlike the POSIX form: Windows keeps no pipes
  // in folders, and the loader refuses a folder itself.
  // LOAD_WITH_ALTERED_SEARCH_PATH: the library's own dependencies are looked
  // up beside it, never in the working folder first.
  HMODULE h = LoadLibraryExW(Widen(absolute_path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (h == nullptr) return Fail(Errorf("failed to load {}: {}", absolute_path, LastErrorText()));
  return SharedLibrary{reinterpret_cast<void*>(h)};
}

void* SharedLibrarySymbol(SharedLibrary lib, const char* name) {
  if (lib.handle == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(lib.handle), name));
}

int LocalUtcOffsetSeconds(std::int64_t unix_seconds) {
  __time64_t t = unix_seconds;
  std::tm local{};
  if (_localtime64_s(&local, &t) != 0) return 0;
  return int(_mkgmtime64(&local) - t);
}

std::optional<std::string> GetEnvVar(const std::string& name) {
  const wchar_t* v = _wgetenv(Widen(name).c_str());
  if (v == nullptr) return std::nullopt;
  return Narrow(v);
}

bool SetEnvVar(const std::string& name, const std::string& value) {
  return _wputenv_s(Widen(name).c_str(), Widen(value).c_str()) == 0;
}

#else  // POSIX (Linux)

using namespace ownfiles;

std::optional<std::string> UserConfigBaseDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') {
    // A relative value is not a usable configuration folder.
    if (xdg[0] != '/') return std::nullopt;
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::string(home) + "/.config";
}

std::optional<std::string> ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path().string();
}

Result<SharedLibrary> OpenSharedLibrary(const std::string& absolute_path) {
  if (absolute_path.empty() || absolute_path[0] != '/') {
    return Fail(Errorf("failed to load {}: not an absolute path", absolute_path));
  }
  // The loader's own open would wait on a pipe in the library's place. A
  // link to the library is usual, so links are followed here.
  struct stat st{};
  if (stat(absolute_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Fail(Errorf("failed to load {}: {}", absolute_path, kNotRegular));
  }
  void* h = dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* why = dlerror();
    return Fail(Errorf("failed to load {}: {}", absolute_path, why ? why : "unknown error"));
  }
  return SharedLibrary{h};
}

void* SharedLibrarySymbol(SharedLibrary lib, const char* name) {
  if (lib.handle == nullptr) return nullptr;
  return dlsym(lib.handle, name);
}

int LocalUtcOffsetSeconds(std::int64_t unix_seconds) {
  std::time_t t = std::time_t(unix_seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return int(local.tm_gmtoff);
}

std::optional<std::string> GetEnvVar(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool SetEnvVar(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

#endif

void ReturnLargeBlocksToSystem() {
#if defined(__GLIBC__)
  // Setting the threshold turns off its automatic rise; 128 KiB is the
  // library's own starting value.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // That also fixes the heap's top to be given back past 128 KiB, which a
  // frame's own short-lived blocks (the software GL's, some hundred KiB)
  // pass on every present: the heap grew and shrank at every frame.
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

}  // namespace engine

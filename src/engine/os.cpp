#include "engine/os.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

[[maybe_unused]] std::string FolderOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? std::string(".") : dir;
}

// What WriteFileAtomic names its temporary file: ".NAME.tmp-N-XXXXXX", six
// letters or digits at the end. N orders the writes of NAME: each is one more
// than the highest N among NAME's temporary files in the folder when it began,
// so a write that starts after another's leftover is there sorts after it,
// whatever the clock says. Files written before N was kept read
// ".NAME.tmp-XXXXXX" and count as 0.
struct TempName {
  std::string target;
  std::uint64_t sequence = 0;
};

[[maybe_unused]] std::optional<TempName> ParseTempName(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr std::size_t kTag = 6;
  if (name.size() < 1 + 1 + kMark.size() + kTag || name.front() != '.') return std::nullopt;
  for (char c : name.substr(name.size() - kTag)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string_view rest = name.substr(0, name.size() - kTag);
  std::uint64_t sequence = 0;
  if (!rest.ends_with(kMark)) {
    if (!rest.ends_with('-')) return std::nullopt;
    rest.remove_suffix(1);
    const std::size_t digits = rest.size() - (rest.find_last_not_of("0123456789") + 1);
    // At most 18 digits: the count cannot overflow.
    if (digits == 0 || digits > 18 || rest[rest.size() - digits] == '0') return std::nullopt;
    std::from_chars(rest.data() + rest.size() - digits, rest.data() + rest.size(), sequence);
    rest.remove_suffix(digits);
    if (!rest.ends_with(kMark)) return std::nullopt;
  }
  const std::string_view target = rest.substr(1, rest.size() - 1 - kMark.size());
  if (target.empty()) return std::nullopt;
  return TempName{std::string(target), sequence};
}

// The N the next temporary file of the named file takes (see TempName). The
// caller holds the folder's lock shared, so no cleanup removes files meanwhile.
[[maybe_unused]] std::uint64_t NextWriteSequence(const std::filesystem::path& folder, std::string_view target) {
  std::uint64_t highest = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const auto u8 = e.path().filename().u8string();
    const auto name = ParseTempName(std::string(u8.begin(), u8.end()));
    if (name && name->target == target) highest = std::max(highest, name->sequence);
  }
  return highest + 1;
}

detail::BeforeRenameFn g_before_rename = nullptr;

void BeforeRename(const std::string& tmp) {
  if (g_before_rename != nullptr) g_before_rename(tmp);
}

// The folder's lock file, held shared by every write there and alone by the
// cleanup of leftovers. Released when it goes.
class FolderLock {
 public:
  enum class Mode { Shared, AloneIfFree };
  FolderLock(const std::string& folder, Mode mode);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return state_ == State::Held; }
  // Another holder kept it past the wait (kLockWait): not the same as a
  // folder that gives no lock at all.
  bool Busy() const { return state_ == State::Busy; }

 private:
  enum class State { None, Held, Busy };
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  State state_ = State::None;
};

enum class LockTry { Got, Busy, Failed };

// How long a write waits for the folder's lock. A cleanup holds it for
// milliseconds; a copy of the game stopped while it held it (a debugger,
// Ctrl-Z) must not stand this copy's loop still, so the write fails instead.
constexpr auto kLockWait = std::chrono::seconds(1);

detail::LockRetryFn g_lock_retry = nullptr;

// Tries until the lock is got, fails, or kLockWait has passed.
template <class TryOnce>
LockTry TryForAWhile(TryOnce try_once) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    const LockTry got = try_once();
    if (got != LockTry::Busy || std::chrono::steady_clock::now() >= deadline) return got;
    if (g_lock_retry != nullptr) g_lock_retry();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

[[maybe_unused]] Error LockBusyError(const std::string& lock_path) {
  return Errorf("lock {}: another copy of the game has held this folder for too long (is it stopped?); close it and "
                "try again",
                lock_path);
}

std::string LockPathIn(const std::string& folder) { return folder + "/" + std::string(kFolderLockName); }

}  // namespace

namespace detail {
BeforeRenameFn SetBeforeRenameForTest(BeforeRenameFn fn) { return std::exchange(g_before_rename, fn); }
LockRetryFn SetLockRetryForTest(LockRetryFn fn) { return std::exchange(g_lock_retry, fn); }
}  // namespace detail

#ifdef _WIN32

namespace {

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

std::filesystem::path NativePath(const std::string& path) { return std::filesystem::path(Widen(path)); }
std::string NameOf(const std::filesystem::path& p) { return Narrow(p.filename().wstring()); }

// A leftover put in the place of its missing file; never over one. Its write
// may have been cut short before its own flush: its data reaches the disk
// before its new name does.
bool MoveLeftoverIntoPlace(const std::string& tmp, const std::string& target) {
  const std::wstring wtmp = Widen(tmp);
  HANDLE h = CreateFileW(wtmp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(h) != 0;
  CloseHandle(h);
  if (!flushed) return false;
  return MoveFileExW(wtmp.c_str(), Widen(target).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, Mode mode) {
  HANDLE h = CreateFileW(Widen(LockPathIn(folder)).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = h;
  // One byte at the start stands for the folder; shared waits a while for a
  // cleanup to finish, alone gives up at once.
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Shared ? 0 : DWORD(LOCKFILE_EXCLUSIVE_LOCK));
  auto try_once = [&] {
    OVERLAPPED at{};
    if (LockFileEx(h, flags, 0, 1, 0, &at)) return LockTry::Got;
    return GetLastError() == ERROR_LOCK_VIOLATION ? LockTry::Busy : LockTry::Failed;
  };
  const LockTry got = mode == Mode::Shared ? TryForAWhile(try_once) : try_once();
  state_ = got == LockTry::Got ? State::Held : got == LockTry::Busy ? State::Busy : State::None;
}

FolderLock::~FolderLock() {
  if (handle_ == nullptr) return;
  if (Held()) {
    OVERLAPPED at{};
    UnlockFileEx(handle_, 0, 1, 0, &at);
  }
  CloseHandle(handle_);
}

std::optional<std::string> UserConfigBaseDir() {
  const wchar_t* app = _wgetenv(L"APPDATA");
  if (app == nullptr || *app == L'\0') return std::nullopt;
  // A relative value (or one relative to a drive's current folder) is not a
  // usable configuration folder.
  if (!std::filesystem::path(app).is_absolute()) return std::nullopt;
  return Narrow(app);
}

Result<void> WriteFileAtomic(const std::string& path, std::string_view data) {
  // Without the lock (a folder that has none to give) the write goes on: a
  // cleanup cannot hold it either, so it removes nothing.
  FolderLock lock(FolderOf(path), FolderLock::Mode::Shared);
  if (lock.Busy()) return Fail(LockBusyError(LockPathIn(FolderOf(path))));
  static LONG counter = 0;
  // The same ".NAME.tmp-N-XXXXXX" form as elsewhere, so leftovers are found.
  const unsigned tag = (unsigned(GetCurrentProcessId()) * 4099u + unsigned(InterlockedIncrement(&counter))) & 0xffffffu;
  const std::string name = Narrow(NativePath(path).filename().wstring());
  const std::string tmp = FolderOf(path) + "/" +
                          fmt::format(".{}.tmp-{}-{:06x}", name, NextWriteSequence(NativePath(FolderOf(path)), name), tag);
  std::wstring wtmp = Widen(tmp);
  HANDLE h = CreateFileW(wtmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(Errorf("open {}: {}", tmp, LastErrorText()));
  auto abandon = [&](std::string what) {
    std::string text = fmt::format("{} {}: {}", what, tmp, LastErrorText());
    CloseHandle(h);
    DeleteFileW(wtmp.c_str());
    return Fail(Error(text));
  };
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD chunk = DWORD(std::min<std::size_t>(data.size() - done, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data() + done, chunk, &written, nullptr)) return abandon("write");
    done += written;
  }
  if (!FlushFileBuffers(h)) return abandon("sync");
  if (!CloseHandle(h)) {
    std::string text = fmt::format("close {}: {}", tmp, LastErrorText());
    DeleteFileW(wtmp.c_str());
    return Fail(Error(text));
  }
  BeforeRename(tmp);
  if (!MoveFileExW(wtmp.c_str(), Widen(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::string text = fmt::format("rename {} {}: {}", tmp, path, LastErrorText());
    DeleteFileW(wtmp.c_str());
    return Fail(Error(text));
  }
  return {};
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) {
  const std::wstring wpath = Widen(path);
  // Opened first and asked what it is, as the POSIX form does: a device
  // (NUL, CON) or a pipe is refused before any read could wait on it.
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so it is refused as such.
  HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
      // A link whose target is gone is there, but cannot be opened.
      if (GetFileAttributesW(wpath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return Fail(Errorf("open {}: dangling symbolic link", path));
      }
      return Fail(Error(fmt::format("open {}: no such file or directory", path), ErrorKind::NotExist));
    }
    SetLastError(err);
    return Fail(Errorf("open {}: {}", path, LastErrorText()));
  }
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Fail(Errorf("read {}: not a regular file", path));
  }
  const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) return Fail(Errorf("read {}: file too large ({} bytes, at most {})", path, size, max_bytes));
  std::string data(std::size_t(size), '\0');
  std::size_t done = 0;
  while (true) {
    if (done == data.size()) {
      // The file may have grown since: read on, within the limit.
      if (data.size() > max_bytes) break;
      data.resize(std::min(max_bytes + 1, std::max<std::size_t>(data.size() * 2, 4096)));
    }
    DWORD got = 0;
    const DWORD want = DWORD(std::min<std::size_t>(data.size() - done, 1 << 30));
    if (!::ReadFile(h, data.data() + done, want, &got, nullptr)) return Fail(Errorf("read {}: {}", path, LastErrorText()));
    if (got == 0) break;
    done += got;
  }
  if (done > max_bytes) return Fail(Errorf("read {}: file too large (more than {} bytes)", path, max_bytes));
  data.resize(done);
  return data;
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

namespace detail {
namespace {
FolderSyncFn g_folder_sync = [](int fd) { return fsync(fd); };
FolderSyncFn g_file_sync = [](int fd) { return fsync(fd); };
}  // namespace
FolderSyncFn SetFolderSyncForTest(FolderSyncFn fn) { return std::exchange(g_folder_sync, fn); }
FolderSyncFn SetFileSyncForTest(FolderSyncFn fn) { return std::exchange(g_file_sync, fn); }
}  // namespace detail

namespace {

std::filesystem::path NativePath(const std::string& path) { return std::filesystem::path(path); }
std::string NameOf(const std::filesystem::path& p) { return p.filename().string(); }

// Makes a rename in the folder durable; false when that failed.
bool SyncFolder(const std::string& dir, int* err) {
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) {
    *err = errno;
    return false;
  }
  int synced = detail::g_folder_sync(dfd);
  *err = errno;
  close(dfd);
  return synced == 0;
}

// A leftover put in the place of its missing file (the caller holds the
// folder alone and saw the file missing). Its write may have been cut short
// before its own sync: its data reaches the disk before its new name does.
bool MoveLeftoverIntoPlace(const std::string& tmp, const std::string& target) {
  const int fd = open(tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const int synced = detail::g_file_sync(fd);
  close(fd);
  if (synced != 0) return false;
  if (rename(tmp.c_str(), target.c_str()) != 0) return false;
  int err = 0;
  SyncFolder(FolderOf(target), &err);
  return true;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, Mode mode) {
  fd_ = open(LockPathIn(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) return;
  // flock, not fcntl: its locks belong to the open file, so two holders in
  // one process exclude each other as two processes do. Never a blocking
  // flock: shared waits a while for a cleanup to finish, alone gives up at once.
  const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  auto try_once = [&] {
    int r;
    do {
      r = flock(fd_, op);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return LockTry::Got;
    return errno == EWOULDBLOCK ? LockTry::Busy : LockTry::Failed;
  };
  const LockTry got = mode == Mode::Shared ? TryForAWhile(try_once) : try_once();
  state_ = got == LockTry::Got ? State::Held : got == LockTry::Busy ? State::Busy : State::None;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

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

Result<void> WriteFileAtomic(const std::string& path, std::string_view data) {
  const std::string dir = FolderOf(path);
  // Without the lock (a folder that has none to give) the write goes on: a
  // cleanup cannot hold it either, so it removes nothing.
  FolderLock lock(dir, FolderLock::Mode::Shared);
  if (lock.Busy()) return Fail(LockBusyError(LockPathIn(dir)));
  const std::string name = std::filesystem::path(path).filename().string();
  std::string tmpl =
      (std::filesystem::path(dir) / fmt::format(".{}.tmp-{}-XXXXXX", name, NextWriteSequence(dir, name))).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail(Errorf("open {}: {}", tmpl, std::strerror(errno)));
  auto abandon = [&](const char* what, int err) {
    close(fd);
    unlink(tmpl.c_str());
    return Fail(Errorf("{} {}: {}", what, tmpl, std::strerror(err)));
  };
  if (fchmod(fd, 0644) != 0) return abandon("chmod", errno);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("write", errno);
    }
    done += std::size_t(n);
  }
  if (detail::g_file_sync(fd) != 0) return abandon("sync", errno);
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmpl.c_str());
    return Fail(Errorf("close {}: {}", tmpl, std::strerror(err)));
  }
  BeforeRename(tmpl);
  if (rename(tmpl.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmpl.c_str());
    return Fail(Errorf("rename {} {}: {}", tmpl, path, std::strerror(err)));
  }
  // Make the rename itself durable.
  int err = 0;
  if (!SyncFolder(dir, &err)) return Fail(Errorf("sync {}: {}", dir, std::strerror(err)));
  return {};
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK: a pipe in the file's place must not hang the open.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    struct stat st{};
    if (err == ENOENT && lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
      return Fail(Error(fmt::format("open {}: no such file or directory", path), ErrorKind::NotExist));
    }
    if (err == ENOENT) return Fail(Errorf("open {}: dangling symbolic link", path));
    return Fail(Errorf("open {}: {}", path, std::strerror(err)));
  }
  auto fail = [&](Error e) {
    close(fd);
    return Fail(std::move(e));
  };
  struct stat st{};
  if (fstat(fd, &st) != 0) return fail(Errorf("stat {}: {}", path, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return fail(Errorf("read {}: not a regular file", path));
  if (std::uint64_t(st.st_size) > max_bytes) {
    return fail(Errorf("read {}: file too large ({} bytes, at most {})", path, st.st_size, max_bytes));
  }
  std::string data;
  data.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (true) {
    if (done == data.size()) {
      // The file may have grown since the stat: read on, within the limit.
      if (data.size() > max_bytes) break;
      data.resize(std::min(max_bytes + 1, std::max<std::size_t>(data.size() * 2, 4096)));
    }
    ssize_t n = read(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Errorf("read {}: {}", path, std::strerror(errno)));
    }
    if (n == 0) break;
    done += std::size_t(n);
  }
  close(fd);
  if (done > max_bytes) return Fail(Errorf("read {}: file too large (more than {} bytes)", path, max_bytes));
  data.resize(done);
  return data;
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

void RemoveStaleTempFiles(const std::string& folder, LeftoverCheck recover, std::size_t max_bytes) {
  namespace fs = std::filesystem;
  FolderLock alone(folder, FolderLock::Mode::AloneIfFree);
  // Another copy is writing here: what looks left over may be its file.
  if (!alone.Held()) return;
  struct Leftover {
    std::string path;
    std::uint64_t sequence;
    fs::file_time_type written;
  };
  std::map<std::string, std::vector<Leftover>> by_target;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(NativePath(folder), ec)) {
    const std::string name = NameOf(e.path());
    const auto temp = ParseTempName(name);
    if (!temp) continue;
    std::error_code ignored;
    // Only plain files: a link or folder of that name is not ours.
    if (!e.is_regular_file(ignored) || e.is_symlink(ignored)) continue;
    by_target[temp->target].push_back({folder + "/" + name, temp->sequence, e.last_write_time(ignored)});
  }
  for (auto& [target, leftovers] : by_target) {
    const std::string target_path = folder + "/" + target;
    std::error_code missing_ec;
    const bool missing = fs::symlink_status(NativePath(target_path), missing_ec).type() == fs::file_type::not_found;
    if (missing && recover != nullptr) {
      // Newest first by the writes' own order; the file time only among
      // leftovers written before that order was kept.
      std::stable_sort(leftovers.begin(), leftovers.end(), [](const Leftover& a, const Leftover& b) {
        return std::tie(a.sequence, a.written) > std::tie(b.sequence, b.written);
      });
      for (auto it = leftovers.begin(); it != leftovers.end(); ++it) {
        auto bytes = ReadRegularFile(it->path, max_bytes);
        if (!bytes || !recover(target, *bytes)) continue;
        // Taken, or kept for a later start when the move failed.
        MoveLeftoverIntoPlace(it->path, target_path);
        leftovers.erase(it);
        break;
      }
    }
    for (const auto& l : leftovers) {
      std::error_code ignored;
      fs::remove(NativePath(l.path), ignored);
    }
  }
}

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

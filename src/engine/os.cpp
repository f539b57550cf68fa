#include "engine/os.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// ".NAME.tmp-" followed by six letters or digits, as made by WriteFileAtomic.
[[maybe_unused]] bool IsOurTempName(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  if (name.size() < 1 + 1 + kMark.size() + 6 || name.front() != '.') return false;
  const std::size_t mark = name.size() - 6 - kMark.size();
  if (name.substr(mark, kMark.size()) != kMark) return false;
  for (char c : name.substr(name.size() - 6)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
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
  bool Held() const { return held_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

std::string LockPathIn(const std::string& folder) { return folder + "/" + std::string(kFolderLockName); }

}  // namespace

namespace detail {
BeforeRenameFn SetBeforeRenameForTest(BeforeRenameFn fn) { return std::exchange(g_before_rename, fn); }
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

// A leftover put in the place of its missing file; never over one.
bool MoveLeftoverIntoPlace(const std::string& tmp, const std::string& target) {
  return MoveFileExW(Widen(tmp).c_str(), Widen(target).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, Mode mode) {
  HANDLE h = CreateFileW(Widen(LockPathIn(folder)).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = h;
  // One byte at the start stands for the folder; shared waits for a cleanup
  // to finish, alone gives up at once.
  OVERLAPPED at{};
  DWORD flags = mode == Mode::Shared ? 0 : DWORD(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
  held_ = LockFileEx(h, flags, 0, 1, 0, &at) != 0;
}

FolderLock::~FolderLock() {
  if (handle_ == nullptr) return;
  if (held_) {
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
  static LONG counter = 0;
  // The same ".NAME.tmp-XXXXXX" form as elsewhere, so leftovers are found.
  const unsigned tag = (unsigned(GetCurrentProcessId()) * 4099u + unsigned(InterlockedIncrement(&counter))) & 0xffffffu;
  std::string tmp = (std::filesystem::path(FolderOf(path)) /
                     fmt::format(".{}.tmp-{:06x}", std::filesystem::path(path).filename().string(), tag))
                        .string();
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
}  // namespace
FolderSyncFn SetFolderSyncForTest(FolderSyncFn fn) { return std::exchange(g_folder_sync, fn); }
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
// folder alone and saw the file missing).
bool MoveLeftoverIntoPlace(const std::string& tmp, const std::string& target) {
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
  // one process exclude each other as two processes do.
  const int op = mode == Mode::Shared ? LOCK_SH : LOCK_EX | LOCK_NB;
  int r;
  do {
    r = flock(fd_, op);
  } while (r != 0 && errno == EINTR);
  held_ = r == 0;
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
  std::string tmpl = (std::filesystem::path(dir) / ("." + std::filesystem::path(path).filename().string() + ".tmp-XXXXXX")).string();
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
  if (fsync(fd) != 0) return abandon("sync", errno);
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
    fs::file_time_type written;
  };
  std::map<std::string, std::vector<Leftover>> by_target;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(NativePath(folder), ec)) {
    const std::string name = NameOf(e.path());
    if (!IsOurTempName(name)) continue;
    std::error_code ignored;
    // Only plain files: a link or folder of that name is not ours.
    if (!e.is_regular_file(ignored) || e.is_symlink(ignored)) continue;
    const std::string target = name.substr(1, name.size() - 1 - std::string_view(".tmp-XXXXXX").size());
    by_target[target].push_back({folder + "/" + name, e.last_write_time(ignored)});
  }
  for (auto& [target, leftovers] : by_target) {
    const std::string target_path = folder + "/" + target;
    std::error_code missing_ec;
    const bool missing = fs::symlink_status(NativePath(target_path), missing_ec).type() == fs::file_type::not_found;
    if (missing && recover != nullptr) {
      std::stable_sort(leftovers.begin(), leftovers.end(),
                       [](const Leftover& a, const Leftover& b) { return a.written > b.written; });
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
#endif
}

}  // namespace engine

// The lock files that keep copies of the game apart, in both forms: the
// folder's, a file's own, and the marks of runs in progress.
#include "engine/ownfiles.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace ownfiles {

namespace {

std::string LockPathIn(const std::string& folder) { return folder + "/" + std::string(kFolderLockName); }

enum class LockTry { Got, Busy, Failed };

// How long a write waits for the folder's lock. A cleanup holds it for
// milliseconds; a copy of the game stopped while it held it (a debugger,
// Ctrl-Z) must not stand this copy's loop still, so the write fails instead.
constexpr auto kLockWait = std::chrono::seconds(1);

detail::LockRetryFn g_lock_retry = nullptr;
detail::LockClockFn g_lock_clock = [] { return std::chrono::steady_clock::now(); };
detail::RunStepFn g_run_step = nullptr;

void RunStep(std::string_view step, const std::string& path) {
  if (g_run_step != nullptr) g_run_step(step, path);
}

// Tries until the lock is got, fails, or kLockWait has passed.
template <class TryOnce>
LockTry TryForAWhile(TryOnce try_once) {
  const auto deadline = g_lock_clock() + kLockWait;
  while (true) {
    const LockTry got = try_once();
    if (got != LockTry::Busy || g_lock_clock() >= deadline) return got;
    if (g_lock_retry != nullptr) g_lock_retry();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

Error FileLock::Failure() const {
  if (Busy()) {
    return Errorf("lock {}: another copy of the game has held this {} for too long (is it stopped?); close it and "
                  "try again",
                  path_, what_);
  }
  return Errorf("lock {}: {}", path_, why_);
}

FileLock FolderLock(const std::string& folder, FileLock::Mode mode) {
  return FileLock(LockPathIn(folder), mode, "folder");
}

#ifdef _WIN32

FileLock::FileLock(const std::string& lock_path, Mode mode, std::string_view what, Open open)
    : path_(lock_path), what_(what) {
  // FILE_SHARE_DELETE: a held mark is renamed, and removed, while other
  // copies may have it open.
  auto h = OpenOwnFile(Widen(path_), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       open == Open::OrCreate);
  if (!h) {
    why_ = h.error();
    return;
  }
  handle_ = *h;
  RunStep("opened", path_);
  // One byte at the start stands for what is locked.
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Shared ? 0 : DWORD(LOCKFILE_EXCLUSIVE_LOCK));
  auto try_once = [&] {
    OVERLAPPED at{};
    if (LockFileEx(*h, flags, 0, 1, 0, &at)) return LockTry::Got;
    if (GetLastError() == ERROR_LOCK_VIOLATION) return LockTry::Busy;
    why_ = LastErrorText();
    return LockTry::Failed;
  };
  const LockTry got = mode == Mode::AloneIfFree ? try_once() : TryForAWhile(try_once);
  state_ = got == LockTry::Got ? State::Held : got == LockTry::Busy ? State::Busy : State::None;
}

FileLock::~FileLock() {
  if (handle_ == nullptr) return;
  if (Held()) {
    OVERLAPPED at{};
    UnlockFileEx(handle_, 0, 1, 0, &at);
  }
  CloseHandle(handle_);
}

bool FileLock::StillNamed() const {
  // A name removed while another handle is open may linger, pending, until
  // that handle closes.
  FILE_STANDARD_INFO standard{};
  BY_HANDLE_FILE_INFORMATION held{};
  if (!GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard, sizeof(standard)) || standard.DeletePending ||
      !GetFileInformationByHandle(handle_, &held)) {
    return false;
  }
  HANDLE named = CreateFileW(Widen(path_).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION now{};
  const bool same = GetFileInformationByHandle(named, &now) && now.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                    now.nFileIndexHigh == held.nFileIndexHigh && now.nFileIndexLow == held.nFileIndexLow;
  CloseHandle(named);
  return same;
}

Result<void> FileLock::Rename(const std::string& new_path) {
  if (!MoveFileExW(Widen(path_).c_str(), Widen(new_path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return Fail(Errorf("rename {} to {}: {}", path_, new_path, LastErrorText()));
  }
  path_ = new_path;
  return {};
}

Result<void> FileLock::Sync() const {
  // NTFS journals the file's name itself: only its data is flushed.
  if (!FlushFileBuffers(handle_)) return Fail(Errorf("sync {}: {}", path_, LastErrorText()));
  return {};
}

Result<void> FileLock::Remove() {
  // Opened with FILE_SHARE_DELETE: the name goes at once, and no other copy
  // can open the file meanwhile; the file goes with the handle.
  const bool removed = DeleteFileW(Widen(path_).c_str()) != 0;
  const std::string why = removed ? std::string() : LastErrorText();
  RunStep("unlinked", path_);
  if (Held()) {
    OVERLAPPED at{};
    UnlockFileEx(handle_, 0, 1, 0, &at);
  }
  // A mark whose file could not even be opened is removed too (RunMark::Make).
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
  state_ = State::None;
  if (!removed) return Fail(Errorf("remove {}: {}", path_, why));
  return {};
}

#else  // POSIX (Linux)

FileLock::FileLock(const std::string& lock_path, Mode mode, std::string_view what, Open open)
    : path_(lock_path), what_(what) {
  auto fd = OpenOwnFile(path_, O_RDWR, 0644, open == Open::OrCreate);
  if (!fd) {
    why_ = fd.error();
    return;
  }
  fd_ = *fd;
  RunStep("opened", path_);
  // flock, not fcntl: its locks belong to the open file, so two holders in
  // one process exclude each other as two processes do. Never a blocking
  // flock (see Mode).
  const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  auto try_once = [&] {
    int r;
    do {
      r = flock(fd_, op);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return LockTry::Got;
    if (errno == EWOULDBLOCK) return LockTry::Busy;
    why_ = std::strerror(errno);
    return LockTry::Failed;
  };
  const LockTry got = mode == Mode::AloneIfFree ? try_once() : TryForAWhile(try_once);
  state_ = got == LockTry::Got ? State::Held : got == LockTry::Busy ? State::Busy : State::None;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

bool FileLock::StillNamed() const {
  struct stat held{}, named{};
  if (fstat(fd_, &held) != 0 || lstat(path_.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

Result<void> FileLock::Rename(const std::string& new_path) {
  if (rename(path_.c_str(), new_path.c_str()) != 0) {
    return Fail(Errorf("rename {} to {}: {}", path_, new_path, std::strerror(errno)));
  }
  path_ = new_path;
  return {};
}

Result<void> FileLock::Sync() const {
  if (SyncFileData(fd_) != 0) return Fail(Errorf("sync {}: {}", path_, std::strerror(errno)));
  return SyncFolder(FolderOf(path_));
}

Result<void> FileLock::Remove() {
  const bool removed = unlink(path_.c_str()) == 0;
  const int err = errno;
  RunStep("unlinked", path_);
  close(fd_);
  fd_ = -1;
  state_ = State::None;
  if (!removed) return Fail(Errorf("remove {}: {}", path_, std::strerror(err)));
  return SyncFolder(FolderOf(path_));
}

#endif

}  // namespace ownfiles

using namespace ownfiles;

namespace detail {
LockRetryFn SetLockRetryForTest(LockRetryFn fn) { return std::exchange(g_lock_retry, fn); }
LockClockFn SetLockClockForTest(LockClockFn fn) { return std::exchange(g_lock_clock, fn); }
RunStepFn SetRunStepForTest(RunStepFn fn) { return std::exchange(g_run_step, fn); }
}  // namespace detail

Result<void> ChangeFileLocked(const std::string& path, std::size_t max_bytes, const FileChange& change) {
  const std::string lock_path = FolderOf(path) + "/." + NameOf(NativePath(path)) + ".lock";
  // As with the folder's lock, a change without its lock would lose what
  // another copy changed meanwhile: a lock that cannot be had fails it.
  FileLock lock(lock_path, FileLock::Mode::Alone, "file");
  if (!lock.Held()) return Fail(lock.Failure());
  std::optional<std::string> current;
  if (auto read = ReadRegularFile(path, max_bytes)) {
    current = std::move(*read);
  } else if (!read.error().Is(ErrorKind::NotExist)) {
    return Fail(read.error());
  }
  auto next = change(current);
  if (!next) return Fail(next.error());
  return WriteFileAtomic(path, *next);
}

namespace {

constexpr std::string_view kRunMarkPrefix = ".run-";
// A mark in the making: made and held under this name, then renamed to its
// own, so that no look finds it before its run holds it.
constexpr std::string_view kNewMarkPrefix = ".newrun-";

// "PID-XXXXXX": the process and six random hex digits, so that no two live
// copies (nor one and a mark left over) share a name.
std::string NewRunId() {
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  std::random_device rd;
  return fmt::format("{}-{:06x}", pid, rd() & 0xffffffu);
}

// Takes a held mark, or one in the making, away. Windows (and Wine) may keep
// a removed name until every handle on the file is closed, and a look that
// opened it meanwhile would find it still there once let go: it first gets
// a name a look only ever clears.
Result<void> RemoveMark(FileLock& lock) {
#ifdef _WIN32
  const std::string name = NameOf(NativePath(lock.Path()));
  const std::size_t prefix = name.starts_with(kRunMarkPrefix) ? kRunMarkPrefix.size() : kNewMarkPrefix.size();
  (void)lock.Rename(FolderOf(lock.Path()) + "/" + std::string(kNewMarkPrefix) + name.substr(prefix) + "~");
#endif
  return lock.Remove();
}

}  // namespace

RunMark::RunMark() = default;
RunMark::RunMark(RunMark&&) noexcept = default;
RunMark& RunMark::operator=(RunMark&&) noexcept = default;
RunMark::~RunMark() = default;

const std::string& RunMark::Path() const {
  static const std::string none;
  return lock_ ? lock_->Path() : none;
}

Result<RunMark> RunMark::Make(const std::string& folder) {
  const std::string id = NewRunId();
  auto lock = std::make_unique<FileLock>(folder + "/" + std::string(kNewMarkPrefix) + id, FileLock::Mode::AloneIfFree,
                                         "run");
  if (!lock->Held()) {
    // Busy: a look holds it, and removes it. Else a file system without
    // locks: no look could ever hold it to take it away.
    if (!lock->Busy()) (void)RemoveMark(*lock);
    return Fail(lock->Failure());
  }
  RunStep("held", lock->Path());
  // A look that took the new name for a leftover meanwhile made the rename
  // fail; a mark a power cut could take away would leave that end unseen.
  auto made = lock->Rename(folder + "/" + std::string(kRunMarkPrefix) + id);
  if (made) made = lock->Sync();
  if (!made) {
    (void)RemoveMark(*lock);
    return Fail(made.error());
  }
  RunMark mark;
  mark.lock_ = std::move(lock);
  return mark;
}

Result<void> RunMark::Remove() {
  if (!lock_) return {};
  auto removed = RemoveMark(*lock_);
  lock_.reset();
  return removed;
}

Result<bool> TakeEndedRuns(const std::string& folder, const std::function<Result<void>()>& noted) {
  namespace fs = std::filesystem;
  // A folder that does not exist lists nothing, and nothing is made there.
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(NativePath(folder), ec)) {
    std::string name = NameOf(e.path());
    if (name.starts_with(kRunMarkPrefix) || name.starts_with(kNewMarkPrefix)) names.push_back(std::move(name));
  }
  std::vector<std::unique_ptr<FileLock>> ended;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    RunStep("listed", path);
    // A link, folder or pipe of that name is refused by the open: never a
    // run's, and left alone. One its run holds is a run that goes on; one
    // whose name went since the listing or the open is a clean end.
    auto lock = std::make_unique<FileLock>(path, FileLock::Mode::AloneIfFree, "run", FileLock::Open::Existing);
    if (!lock->Held() || !lock->StillNamed()) continue;
    if (name.starts_with(kNewMarkPrefix)) {
      // A copy killed while it made its mark: it had no mark to leave.
      (void)RemoveMark(*lock);
      continue;
    }
    ended.push_back(std::move(lock));
  }
  if (ended.empty()) return false;
  if (auto r = noted(); !r) return Fail(r.error());
  // One that cannot be removed is found again by a later start, and noted
  // again: no end is lost.
  for (auto& lock : ended) (void)RemoveMark(*lock);
  return true;
}

}  // namespace engine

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

FileLock::FileLock(const std::string& lock_path, Mode mode, std::string_view what) : path_(lock_path), what_(what) {
  auto h = OpenOwnFile(Widen(path_), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!h) {
    why_ = h.error();
    return;
  }
  handle_ = *h;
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
  if (Held()) {
    OVERLAPPED at{};
    UnlockFileEx(handle_, 0, 1, 0, &at);
  }
  CloseHandle(handle_);
  handle_ = nullptr;
  state_ = State::None;
  if (!removed) return Fail(Errorf("remove {}: {}", path_, why));
  return {};
}

#else  // POSIX (Linux)

FileLock::FileLock(const std::string& lock_path, Mode mode, std::string_view what) : path_(lock_path), what_(what) {
  auto fd = OpenOwnFile(path_, O_RDWR, 0644);
  if (!fd) {
    why_ = fd.error();
    return;
  }
  fd_ = *fd;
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

Result<void> FileLock::Sync() const {
  if (SyncFileData(fd_) != 0) return Fail(Errorf("sync {}: {}", path_, std::strerror(errno)));
  return SyncFolder(FolderOf(path_));
}

Result<void> FileLock::Remove() {
  const bool removed = unlink(path_.c_str()) == 0;
  const int err = errno;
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

// Held alone while a mark is made, removed or looked at, so that no copy
// finds a mark before its run holds it, or after its run let it go at a
// clean end but before its name went.
FileLock RunsLock(const std::string& folder) {
  return FileLock(folder + "/" + std::string(kRunsLockName), FileLock::Mode::Alone, "folder's runs");
}

// ".run-PID-XXXXXX": the process and six random hex digits, so that no two
// live copies (nor one and a mark left over) share a name.
std::string NewRunMarkName() {
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  std::random_device rd;
  return fmt::format("{}{}-{:06x}", kRunMarkPrefix, pid, rd() & 0xffffffu);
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
  FileLock runs = RunsLock(folder);
  if (!runs.Held()) return Fail(runs.Failure());
  auto lock = std::make_unique<FileLock>(folder + "/" + NewRunMarkName(), FileLock::Mode::AloneIfFree, "run");
  // One whose lock cannot be had (a file system without locks) is never
  // taken for a run by a later look, which cannot have it either.
  if (!lock->Held()) return Fail(lock->Failure());
  // A mark a power cut could take away would leave that end unseen.
  if (auto synced = lock->Sync(); !synced) {
    (void)lock->Remove();
    return Fail(synced.error());
  }
  RunMark mark;
  mark.lock_ = std::move(lock);
  return mark;
}

Result<void> RunMark::Remove() {
  if (!lock_) return {};
  // Without the runs' lock (another copy stopped while it held it) the mark
  // still goes: its name goes before its lock does.
  FileLock runs = RunsLock(FolderOf(lock_->Path()));
  auto removed = lock_->Remove();
  lock_.reset();
  return removed;
}

Result<bool> TakeEndedRuns(const std::string& folder, const std::function<Result<void>()>& noted) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(NativePath(folder), ec)) return false;
  FileLock runs = RunsLock(folder);
  if (!runs.Held()) return Fail(runs.Failure());
  std::vector<std::unique_ptr<FileLock>> ended;
  for (const auto& e : fs::directory_iterator(NativePath(folder), ec)) {
    const std::string name = NameOf(e.path());
    if (!name.starts_with(kRunMarkPrefix)) continue;
    // A link, folder or pipe of that name is refused by the open: never a
    // run's, and left alone.
    auto lock = std::make_unique<FileLock>(folder + "/" + name, FileLock::Mode::AloneIfFree, "run");
    // One its run holds is a run that goes on.
    if (lock->Held()) ended.push_back(std::move(lock));
  }
  if (ended.empty()) return false;
  if (auto r = noted(); !r) return Fail(r.error());
  // One that cannot be removed is found again by a later start, and noted
  // again: no end is lost.
  for (auto& lock : ended) (void)lock->Remove();
  return true;
}

}  // namespace engine

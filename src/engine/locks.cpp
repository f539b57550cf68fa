// The lock files that keep copies of the game apart, in both forms: the
// folder's, a file's own, and the marks of runs in progress.
#include "engine/ownfiles.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/log.hpp"

namespace engine {

#ifndef _WIN32
namespace detail {
namespace {
LockFn g_lock = [](int fd, int operation) { return flock(fd, operation); };
}  // namespace
LockFn SetLockForTest(LockFn fn) { return std::exchange(g_lock, fn); }
}  // namespace detail
#endif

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

FileLock::FileLock(const std::string& lock_path, Mode mode, std::string_view what, Open open, unsigned)
    : path_(lock_path), what_(what) {
  // FILE_SHARE_DELETE: a held mark is renamed, and removed, while other
  // copies may have it open.
  // Never opened for reading alone: a file this user may not write (a
  // read-only one) it may not delete either, and a mark held so would be
  // noted again at every start.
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

bool FileLock::Opened() const { return handle_ != nullptr; }

Result<void> FileLock::Rewrite(std::string_view data) const {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
    return Fail(Errorf("write {}: {}", path_, LastErrorText()));
  }
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD written = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(data.size() - done, 1 << 30));
    if (!WriteFile(handle_, data.data() + done, chunk, &written, nullptr)) {
      return Fail(Errorf("write {}: {}", path_, LastErrorText()));
    }
    done += written;
  }
  return {};
}

Result<void> FileLock::Remove(bool) {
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

FileLock::FileLock(const std::string& lock_path, Mode mode, std::string_view what, Open open, unsigned perms)
    : path_(lock_path), what_(what) {
  auto fd = OpenOwnFile(path_, O_RDWR, mode_t(perms), open == Open::OrCreate);
  // Another user's file this one may not write is held through a read-only
  // open (a lock needs no more); its name is the folder's to remove.
  if (!fd && open == Open::Existing) {
    if (auto read = OpenOwnFile(path_, O_RDONLY, mode_t(perms), false)) fd = read;
  }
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
      r = detail::g_lock(fd_, op);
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

bool FileLock::Opened() const { return fd_ >= 0; }

Result<void> FileLock::Rewrite(std::string_view data) const {
  if (ftruncate(fd_, 0) != 0) return Fail(Errorf("write {}: {}", path_, std::strerror(errno)));
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = pwrite(fd_, data.data() + done, data.size() - done, off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Errorf("write {}: {}", path_, std::strerror(errno)));
    }
    done += std::size_t(n);
  }
  return {};
}

Result<void> FileLock::Remove(bool sync_folder) {
  const bool removed = unlink(path_.c_str()) == 0;
  const int err = errno;
  RunStep("unlinked", path_);
  close(fd_);
  fd_ = -1;
  state_ = State::None;
  if (!removed) return Fail(Errorf("remove {}: {}", path_, std::strerror(err)));
  if (!sync_folder) return {};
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

namespace fs = std::filesystem;

constexpr std::string_view kRunMarkPrefix = ".run-";
// A mark in the making: made and held under this name, then renamed to its
// own, so that no look finds it before its run holds it.
constexpr std::string_view kNewMarkPrefix = ".newrun-";

// How many marks a look holds at once: each is an open file, and a folder
// may hold thousands that runs killed one after another left, far past the
// open-file limit.
constexpr std::size_t kHeldAtOnce = 32;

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
Result<void> RemoveMark(FileLock& lock, bool sync_folder = true) {
#ifdef _WIN32
  const std::string name = NameOf(NativePath(lock.Path()));
  const std::size_t prefix = name.starts_with(kRunMarkPrefix) ? kRunMarkPrefix.size() : kNewMarkPrefix.size();
  (void)lock.Rename(FolderOf(lock.Path()) + "/" + std::string(kNewMarkPrefix) + name.substr(prefix) + "~");
#endif
  return lock.Remove(sync_folder);
}

using HeldMarks = std::vector<std::unique_ptr<FileLock>>;

// Removes the held marks, with one sync of their folder. One that cannot be
// removed is found again by a later look, and noted again: no end is lost.
void RemoveMarks(const std::string& folder, HeldMarks& held) {
  if (held.empty()) return;
  for (auto& lock : held) (void)RemoveMark(*lock, false);
  held.clear();
  (void)SyncFolder(folder);
}

// The names in the folder a mark may have, a run's or one in the making.
std::vector<std::string> ListMarks(const std::string& folder) {
  // A folder that does not exist lists nothing, and nothing is made there.
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(NativePath(folder), ec)) {
    std::string name = NameOf(e.path());
    if (name.starts_with(kRunMarkPrefix) || name.starts_with(kNewMarkPrefix)) names.push_back(std::move(name));
  }
  return names;
}

// The folders where a mark that cannot be held was named in the log.
std::set<std::string> g_unheld_named;

// A mark this look can neither open nor lock (another user's it may not
// read, a file system without locks): no look of this user will ever take
// it, which is said once a run for its folder.
void NoteUnheld(const std::string& folder, const FileLock& lock) {
  std::error_code ec;
  // Gone since the listing (a clean end), or no file at all (a link, a
  // folder, a pipe of that name): nothing to say.
  if (fs::symlink_status(NativePath(lock.Path()), ec).type() != fs::file_type::regular) return;
  if (!g_unheld_named.insert(folder).second) return;
  LogLine(fmt::format("the run mark {} cannot be held here ({}): it is left alone, and an end of its run is not "
                      "taken",
                      lock.Path(), lock.Why()));
}

// Holds the marks of ended runs among names, from the one at `at` on, until
// `held` holds kHeldAtOnce; gives where it stopped. A link, folder or pipe of
// a mark's name is refused by the open: never a run's, and left alone. One
// its run holds is a run that goes on; one whose name went since the listing
// or the open is a clean end. What a copy killed while it made its mark left
// is removed: it had no mark to leave.
std::size_t HoldEnded(const std::string& folder, const std::vector<std::string>& names, std::size_t at, HeldMarks& held) {
  for (; at < names.size() && held.size() < kHeldAtOnce; ++at) {
    const std::string path = folder + "/" + names[at];
    RunStep("listed", path);
    auto lock = std::make_unique<FileLock>(path, FileLock::Mode::AloneIfFree, "run", FileLock::Open::Existing);
    if (!lock->Held()) {
      if (!lock->Busy()) NoteUnheld(folder, *lock);
      continue;
    }
    if (!lock->StillNamed()) continue;
    if (names[at].starts_with(kNewMarkPrefix)) {
      (void)RemoveMark(*lock);
      continue;
    }
    held.push_back(std::move(lock));
  }
  return at;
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
  // A look that opened the new name before it was locked here takes it for
  // what a killed copy left, and removes it: its lock is busy here, or is
  // had only once the name is gone. It is made again, under another name.
  constexpr int kTries = 3;
  for (int tried = 1;; ++tried) {
    const std::string id = NewRunId();
    auto lock = std::make_unique<FileLock>(folder + "/" + std::string(kNewMarkPrefix) + id,
                                           FileLock::Mode::AloneIfFree, "run");
    const bool taken = lock->Busy() || (lock->Held() && !lock->StillNamed());
    if (taken && tried < kTries) continue;
    if (!lock->Held()) {
      // Not a look's doing: a file system without locks. No look could
      // ever hold it to take it away.
      if (!lock->Busy()) (void)RemoveMark(*lock);
      return Fail(lock->Failure());
    }
    RunStep("held", lock->Path());
    // A mark a power cut could take away would leave that end unseen.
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
}

Result<void> RunMark::Remove() {
  if (!lock_) return {};
  auto removed = RemoveMark(*lock_);
  lock_.reset();
  return removed;
}

EndedRuns::EndedRuns() = default;
EndedRuns::EndedRuns(EndedRuns&&) noexcept = default;
EndedRuns& EndedRuns::operator=(EndedRuns&&) noexcept = default;
EndedRuns::~EndedRuns() = default;

EndedRuns EndedRuns::Hold(const std::string& folder) {
  EndedRuns found;
  found.folder_ = folder;
  HoldEnded(folder, ListMarks(folder), 0, found.held_);
  return found;
}

void EndedRuns::Take() { RemoveMarks(folder_, held_); }

Result<bool> TakeEndedRuns(const std::string& folder, const std::function<Result<void>()>& noted) {
  const std::vector<std::string> names = ListMarks(folder);
  HeldMarks held;
  std::size_t at = 0;
  while (held.empty() && at < names.size()) at = HoldEnded(folder, names, at, held);
  if (held.empty()) return false;
  auto r = noted();
  // Unnoted, each of them says the same (a run ended here unseen): one
  // stays, let go, for a later look, and the rest go.
  if (!r) held.pop_back();
  while (true) {
    RemoveMarks(folder, held);
    if (at >= names.size()) break;
    at = HoldEnded(folder, names, at, held);
  }
  if (!r) return Fail(r.error());
  return true;
}

FileHold::FileHold() = default;
FileHold::FileHold(FileHold&&) noexcept = default;
FileHold& FileHold::operator=(FileHold&&) noexcept = default;
FileHold::~FileHold() = default;

Result<FileHold> FileHold::Take(const std::string& path, bool make) {
  // Its holder may remove it between this open and this lock: a file made
  // here is then opened again, never written where no name leads.
  constexpr int kTries = 3;
  for (int tried = 1;; ++tried) {
    auto lock = std::make_unique<FileLock>(path, FileLock::Mode::AloneIfFree, "file",
                                           make ? FileLock::Open::OrCreate : FileLock::Open::Existing, 0666);
    if (lock->Busy()) return Fail(Error(fmt::format("lock {}: another copy of the game holds it", path), ErrorKind::Busy));
    if (!lock->Opened()) {
      std::error_code ec;
      const bool missing = !make && fs::symlink_status(NativePath(path), ec).type() == fs::file_type::not_found;
      return Fail(Error(fmt::format("open {}: {}", path, lock->Why()), missing ? ErrorKind::NotExist : ErrorKind::Other));
    }
    if (!lock->Held()) return Fail(Errorf("lock {}: {}", path, lock->Why()));
    if (lock->StillNamed()) {
      FileHold hold;
      hold.lock_ = std::move(lock);
      return hold;
    }
    if (!make) return Fail(Error(fmt::format("open {}: removed as it was opened", path), ErrorKind::NotExist));
    if (tried == kTries) return Fail(Errorf("open {}: removed each time it was opened", path));
  }
}

const std::string& FileHold::Path() const {
  static const std::string none;
  return lock_ ? lock_->Path() : none;
}

Result<void> FileHold::Rewrite(std::string_view data) const {
  if (!lock_) return Fail(Errorf("write: the file is no longer held"));
  return lock_->Rewrite(data);
}

Result<void> FileHold::Remove() {
  if (!lock_) return {};
#ifdef _WIN32
  // As a mark goes (RemoveMark): a copy that opened the file meanwhile
  // would find a removed name still there once it is let go.
  (void)lock_->Rename(FolderOf(lock_->Path()) + "/." + NameOf(NativePath(lock_->Path())) + ".gone-" + NewRunId() + "~");
#endif
  auto removed = lock_->Remove();
  lock_.reset();
  return removed;
}

}  // namespace engine

// The few operating-system services the game needs beyond the standard
// library, with their Windows and Linux forms kept in src/engine (files.cpp,
// locks.cpp, os.cpp): the user's configuration folder, durable file
// replacement, files written in place, the marks of runs in progress, the
// executable's own folder, run-time library loading, the local time zone and
// the environment.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace engine {

// The user's configuration folder: on Windows the roaming application-data
// folder (%AppData%); elsewhere $XDG_CONFIG_HOME when set and absolute, else
// $HOME/.config. Nothing when the system gives none.
std::optional<std::string> UserConfigBaseDir();

// Replaces the file at path with data in one step: the bytes go to a
// temporary file in the same folder, which is flushed to the disk and then
// renamed over the target (a symbolic link there is replaced, never followed);
// the folder itself is synced afterwards. On a failure before the rename the
// temporary file is removed and the previous file is untouched; a failed sync
// of the folder after it is reported too, as an error of kind NotDurable (the
// new file is in place, but may not survive a power loss), unless the folder
// cannot be synced there at all (see SyncFolder). While it writes it
// holds the folder's lock file (kFolderLockName) shared, so that no other
// running copy of the game takes its temporary file for a leftover. Without
// that lock there is no write: when another copy's cleanup keeps the folder
// for more than a second (that copy stopped), or when the lock cannot be made
// at all (a folder or a link in its place), the write fails and the file is
// untouched.
Result<void> WriteFileAtomic(const std::string& path, std::string_view data);

// The lock file every WriteFileAtomic holds in its folder; it stays there.
inline constexpr std::string_view kFolderLockName = ".lock";

// What ChangeFileLocked makes of a file: given its bytes (none when it does
// not exist), the bytes that replace them, or an error that leaves it as it is.
using FileChange = std::function<Result<std::string>(const std::optional<std::string>& current)>;

// Reads the file (ReadRegularFile, at most max_bytes), hands its content to
// change and replaces it with what change gives (WriteFileAtomic), holding a
// lock file of its own (".NAME.lock" beside it, left there) alone from the
// read to the replacement: copies of the game that change the same file take
// turns, each reading what the one before wrote. It waits for that lock as a
// write waits for the folder's, and fails alike when another copy keeps it or
// it cannot be made.
Result<void> ChangeFileLocked(const std::string& path, std::size_t max_bytes, const FileChange& change);

// Answers whether a leftover temporary file holds a complete copy of the
// file it was written for (name: that file's name in the folder).
using LeftoverCheck = bool (*)(const std::string& name, std::string_view bytes);

// Clears what interrupted WriteFileAtomic calls left in the folder
// (".NAME.tmp-N-XXXXXX", or ".NAME.tmp-XXXXXX" from before N was kept);
// anything else is left alone. When NAME itself is missing (the rename was
// lost), the newest leftover of at most max_bytes that recover accepts is
// flushed to the disk and becomes NAME; every other leftover is removed.
// Newest is the last begun of the writes, whatever their file times say.
// It runs while it can hold the folder's lock alone, that is while no copy of
// the game is writing there; while another copy holds it, everything is left
// for a later start. When the lock cannot be made at all, no write can run
// there either: lost files still come back, but nothing is removed (a copy
// that took the lock before it broke may still be writing), and that is
// logged. Other failures are ignored: a leftover costs only space.
void RemoveStaleTempFiles(const std::string& folder, LeftoverCheck recover = nullptr, std::size_t max_bytes = 0);

// The whole content of a regular file of at most max_bytes. The name must
// exist: only a missing name is an error of kind NotExist (a dangling link is
// not missing); a folder, device, pipe or socket is refused without blocking,
// and so is a larger file.
Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes);

// Opens the file at path for writing in place, from its start and cut to
// zero length (no temporary file, no folder lock): created when missing, with
// permissions 0666 before the umask. A link in its place is refused, never
// followed, and so is anything but a regular file, without blocking (a pipe
// there). The caller closes the stream.
Result<std::FILE*> OpenForRewrite(const std::string& path);

// The same for appending at the file's end; nothing is cut.
Result<std::FILE*> OpenForAppend(const std::string& path);

// Makes the entries of the folder durable: a file or folder just made or
// renamed in it survives a power loss. A file system that cannot sync a
// folder at all (a CIFS share answers EINVAL, some others EBADF) leaves them
// as they are: that is no failure, and is said once a run in the log, naming
// the folder and the cause; any other failed sync is one. Windows has no
// sync of a folder: there it does nothing (its writes here rename with
// MOVEFILE_WRITE_THROUGH).
Result<void> SyncFolder(const std::string& folder);

// The folder holding the running executable.
std::optional<std::string> ExecutableDir();

// A library loaded at run time from an absolute path (never through the
// system's library search order). The handle stays loaded for the run.
struct SharedLibrary {
  void* handle = nullptr;
};
Result<SharedLibrary> OpenSharedLibrary(const std::string& absolute_path);
// The exported symbol, or nullptr.
void* SharedLibrarySymbol(SharedLibrary lib, const char* name);

// Offset of local time from UTC, in seconds east, at the given instant.
int LocalUtcOffsetSeconds(std::int64_t unix_seconds);

// Makes large blocks (pictures' pixels, decoded frames) come straight from
// the system and go back to it when freed. The C library otherwise raises
// that size as such blocks are freed, and later ones pile up in the heap
// where freed pages stay resident: peak memory grows by what scenes
// loaded before. Call once at start-up; does nothing where it does not apply.
void ReturnLargeBlocksToSystem();

std::optional<std::string> GetEnvVar(const std::string& name);
// Sets (or replaces) a process environment variable.
bool SetEnvVar(const std::string& name, const std::string& value);

namespace ownfiles {
class FileLock;
}

// A sign that a run of the game goes on in a folder: a file of its own there
// (".run-PID-XXXXXX"), on the disk once made, held locked alone for as long
// as the run lasts. The system lets a lock go however its process ends
// (killed, or cut off by a power loss), so a mark nobody holds is a run that
// ended without a clean end (TakeEndedRuns). Each running copy holds its
// own. Remove takes it away at a clean end; without it, its going only lets
// the lock go and the mark stays. No lock is shared between copies: a copy
// stopped anywhere (a debugger, Ctrl-Z) keeps no other from marking or
// looking.
class RunMark {
 public:
  // Made and held under a name no look takes for a mark (".newrun-..."),
  // then renamed: no look ever finds a new mark unheld. A look that opened
  // the new name before it was held removes it as what a killed copy left;
  // it is then made again under another. Fails when the mark cannot be
  // made, held or put on the disk; nothing is left then.
  static Result<RunMark> Make(const std::string& folder);
  RunMark(RunMark&&) noexcept;
  RunMark& operator=(RunMark&&) noexcept;
  ~RunMark();
  // Its file; empty once removed.
  const std::string& Path() const;
  // Its name goes before its lock is let go, and then the folder is put on
  // the disk: no look ever takes a clean end for an unseen one.
  Result<void> Remove();

 private:
  RunMark();
  std::unique_ptr<ownfiles::FileLock> lock_;
};

// Finds the run marks in the folder whose runs ended without a clean end:
// the ones nobody holds that are still there once held (a mark removed
// after the listing is neither made again nor taken). A mark is held open
// while it is looked at; on Linux another user's that may be read is held
// so too; one that cannot be held at all is named once a run in the log.
// When there are any, noted is called once while this look holds the first
// few dozen; when it succeeds they all go, those past the first held a few
// dozen at a time, so that no limit on open files stops the look. When it
// fails one of them stays for a later look (each says the same: a run
// ended here unseen), the rest go, and its error is returned. Gives whether
// there were any; a folder that does not exist has none. What a copy killed
// while making its mark left is removed unnoted.
Result<bool> TakeEndedRuns(const std::string& folder, const std::function<Result<void>()>& noted);

// The marks of runs that ended without a clean end in a folder, found as
// TakeEndedRuns finds them (the first few dozen of them), held by this look
// for as long as it lasts: to every other look they are runs going on. Let
// go untaken (this goes, or its process ends), they stay for a later look.
class EndedRuns {
 public:
  EndedRuns();
  static EndedRuns Hold(const std::string& folder);
  EndedRuns(EndedRuns&&) noexcept;
  EndedRuns& operator=(EndedRuns&&) noexcept;
  ~EndedRuns();
  bool Empty() const { return held_.empty(); }
  // Removes them: their ends are seen. One that cannot be removed stays,
  // for a later look.
  void Take();

 private:
  std::string folder_;
  std::vector<std::unique_ptr<ownfiles::FileLock>> held_;
};

// A file of the game's own that one copy of the game at a time holds (a lock
// on the file itself, never waited for) for as long as this lasts; the
// system lets it go however its process ends. The abnormal-end marker is
// held so while a start writes it and while a preface asks about it.
class FileHold {
 public:
  // Holds the file at path. With make it is created when missing (0666
  // before the umask), for Rewrite; without, a file that is not there, or
  // goes as it is held, is an error of kind NotExist. One another holder
  // has is an error of kind Busy. A link, folder or pipe in its place is
  // refused, never followed or waited on.
  static Result<FileHold> Take(const std::string& path, bool make);
  FileHold(FileHold&&) noexcept;
  FileHold& operator=(FileHold&&) noexcept;
  ~FileHold();
  // Its file; empty once removed.
  const std::string& Path() const;
  // Its content becomes data, written in place from its start.
  Result<void> Rewrite(std::string_view data) const;
  // Its name goes while it is held, then it is let go and its folder is put
  // on the disk.
  Result<void> Remove();

 private:
  FileHold();
  std::unique_ptr<ownfiles::FileLock> lock_;
};

namespace detail {
// A sync (fsync) of an open file or folder. The one for folders is
// SyncFolder's, which WriteFileAtomic ends with; the one for a file's data
// syncs a temporary file before its rename and a leftover before it is put
// in place. Tests swap in one that fails, as a full or failing disk would, or
// a file system that cannot sync folders. Each returns the previous one; a
// new one for folders also forgets that a folder was found unsyncable, so
// that it is said again. POSIX form only.
using SyncFn = int (*)(int fd);
SyncFn SetFolderSyncForTest(SyncFn fn);
SyncFn SetFileSyncForTest(SyncFn fn);
// The lock (flock) of every lock file and mark. Tests swap in one that
// fails, as a file system without locks would. Returns the previous one.
// POSIX form only.
using LockFn = int (*)(int fd, int operation);
LockFn SetLockForTest(LockFn fn);
// Runs inside WriteFileAtomic once the temporary file is complete, just
// before it is renamed (tests: another copy of the game starting then).
// Returns the previous one; nullptr for none.
using BeforeRenameFn = void (*)(const std::string& temp_path);
BeforeRenameFn SetBeforeRenameForTest(BeforeRenameFn fn);
// Runs each time a write found the folder's lock taken and is about to try
// again (tests: the holder letting go then). Returns the previous one.
using LockRetryFn = void (*)();
LockRetryFn SetLockRetryForTest(LockRetryFn fn);
// The clock a write's wait for the folder's lock is measured by (tests: one
// that moves only when they move it). Returns the previous one.
using LockClockFn = std::chrono::steady_clock::time_point (*)();
LockClockFn SetLockClockForTest(LockClockFn fn);
// Runs between the steps of a run mark's making, removal and a look at the
// marks, where another copy may step in (tests: a look, or a clean end,
// then): "listed" (a look, before it opens a name it listed), "opened" (a
// lock file open, before it is locked), "held" (a new mark held, before its
// rename), "unlinked" (a held file's name gone, before its lock is let go).
// Returns the previous one; nullptr for none.
using RunStepFn = void (*)(std::string_view step, const std::string& path);
RunStepFn SetRunStepForTest(RunStepFn fn);
}  // namespace detail

}  // namespace engine

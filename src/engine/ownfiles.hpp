// What the engine's file code shares between its two parts, files.cpp (the
// game's own files opened where they lie, read, written in place and
// replaced whole) and locks.cpp (the lock files that keep copies of the game
// apart, and the marks of runs in progress): not for the game itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/types.h>
#endif

#include "engine/error.hpp"
#include "engine/os.hpp"

namespace engine::ownfiles {

// The folder a path lies in; "." for a bare name.
std::string FolderOf(const std::string& path);
// A UTF-8 path in the system's own form, and a path's last name back in UTF-8.
std::filesystem::path NativePath(const std::string& path);
std::string NameOf(const std::filesystem::path& p);

// Why a file of the game's own was refused: what is in its place.
inline constexpr std::string_view kLinkInPlace = "a link is in its place (not followed)";
inline constexpr std::string_view kNotRegular = "not a regular file";

#ifdef _WIN32
std::wstring Widen(const std::string& s);
std::string Narrow(const std::wstring& w);
// The text of GetLastError's code.
std::string LastErrorText();

// Opens a file of the game's own where it lies, created when missing unless
// create is false, as the POSIX form does with O_NOFOLLOW:
// FILE_FLAG_OPEN_REPARSE_POINT opens a link (a reparse point) itself, which
// is then refused, as are a folder, a device and a pipe. The error is why.
tl::expected<HANDLE, std::string> OpenOwnFile(const std::wstring& wpath, DWORD access, DWORD share,
                                              bool create = true);
#else
// Opens a file of the game's own where it lies, created when missing (mode
// before the umask) unless create is false: never through a link, and never
// waiting on a pipe or device in its place, which is refused once open. The
// error is why.
tl::expected<int, std::string> OpenOwnFile(const std::string& path, int flags, mode_t mode, bool create = true);
// fsync of a file's data, through the hook tests swap (SetFileSyncForTest).
int SyncFileData(int fd);
#endif

// A lock file of the game's own, released when this goes. The folder's
// (LockPathIn) is held shared by every write there and alone by the cleanup
// of leftovers; a file's own (ChangeFileLocked) alone by each change of it.
class FileLock {
 public:
  // Shared and Alone wait a while (kLockWait) for another holder to let go;
  // AloneIfFree gives up at once.
  enum class Mode { Shared, Alone, AloneIfFree };
  // Existing opens only a file already there: a look at another copy's file
  // must never make it again once that copy removed it. The POSIX form
  // opens it for reading alone where it may not write (another user's file):
  // a lock needs no more.
  enum class Open { OrCreate, Existing };
  // what: what the lock stands for, as the busy message names it; perms:
  // what a file made here is allowed, before the umask (POSIX).
  FileLock(const std::string& lock_path, Mode mode, std::string_view what, Open open = Open::OrCreate,
           unsigned perms = 0644);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return state_ == State::Held; }
  // Another holder kept it past the wait (kLockWait): not the same as a lock
  // that cannot be made at all.
  bool Busy() const { return state_ == State::Busy; }
  // Why it is not held.
  Error Failure() const;
  // Whether the file was opened (else Why tells why not).
  bool Opened() const;
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }
  // Whether its path still names the very file held: not once another copy
  // removed or renamed it after this one opened it.
  bool StillNamed() const;
  // Gives the held file another name in its folder, still holding it.
  Result<void> Rename(const std::string& new_path);
  // Puts the held file on the disk: its data, and its name in its folder.
  Result<void> Sync() const;
  // Its content becomes data, written in place from its start through the
  // held file (Windows lets no other handle write where it is locked).
  Result<void> Rewrite(std::string_view data) const;
  // Removes the held file's name, still holding it, then lets it go, and
  // puts the folder on the disk unless told not to (one sync after many
  // removals): no other copy ever finds the name there unheld.
  Result<void> Remove(bool sync_folder = true);

 private:
  enum class State { None, Held, Busy };
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  State state_ = State::None;
  std::string path_;
  std::string what_;
  std::string why_;  // when it cannot be made
};

// The folder's lock file (kFolderLockName in it).
FileLock FolderLock(const std::string& folder, FileLock::Mode mode);

}  // namespace engine::ownfiles

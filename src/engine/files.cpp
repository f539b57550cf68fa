// The game's own files: opened where they lie, read whole, written in place,
// and replaced in one step with their leftovers cleared, in both forms.
#include "engine/ownfiles.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/log.hpp"

namespace engine {

#ifndef _WIN32
namespace detail {
namespace {
SyncFn g_folder_sync = [](int fd) { return fsync(fd); };
SyncFn g_file_sync = [](int fd) { return fsync(fd); };
// Whether a folder that cannot be synced here was named in the log.
std::atomic<bool> g_unsyncable_named{false};
}  // namespace
SyncFn SetFolderSyncForTest(SyncFn fn) {
  g_unsyncable_named = false;
  return std::exchange(g_folder_sync, fn);
}
SyncFn SetFileSyncForTest(SyncFn fn) { return std::exchange(g_file_sync, fn); }
}  // namespace detail
#endif

namespace ownfiles {

std::string FolderOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? std::string(".") : dir;
}

#ifdef _WIN32

std::filesystem::path NativePath(const std::string& path) { return std::filesystem::path(Widen(path)); }
std::string NameOf(const std::filesystem::path& p) { return Narrow(p.filename().wstring()); }

tl::expected<HANDLE, std::string> OpenOwnFile(const std::wstring& wpath, DWORD access, DWORD share, bool create) {
  HANDLE h = CreateFileW(wpath.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A folder cannot be opened so; it is named as what it is.
    const DWORD attrs = GetFileAttributesW(wpath.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return tl::unexpected(std::string(kLinkInPlace));
    }
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return tl::unexpected(std::string(kNotRegular));
    }
    SetLastError(err);
    return tl::unexpected(LastErrorText());
  }
  BY_HANDLE_FILE_INFORMATION info{};
  std::string_view why;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = kNotRegular;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    why = kLinkInPlace;
  }
  if (why.empty()) return h;
  CloseHandle(h);
  return tl::unexpected(std::string(why));
}

#else

std::filesystem::path NativePath(const std::string& path) { return std::filesystem::path(path); }
std::string NameOf(const std::filesystem::path& p) { return p.filename().string(); }

namespace {

// Why an open of a file of the game's own failed. O_NOFOLLOW makes a link in
// its place ELOOP; O_NONBLOCK makes a pipe with no reader ENXIO at once.
std::string OpenFailureText(int err) {
  if (err == ELOOP) return std::string(kLinkInPlace);
  if (err == EISDIR || err == ENXIO) return std::string(kNotRegular);
  return std::strerror(err);
}

}  // namespace

tl::expected<int, std::string> OpenOwnFile(const std::string& path, int flags, mode_t mode, bool create) {
  const int fd = open(path.c_str(), flags | (create ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return tl::unexpected(OpenFailureText(errno));
  struct stat st{};
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = kNotRegular;
  }
  if (why.empty()) return fd;
  close(fd);
  return tl::unexpected(why);
}

int SyncFileData(int fd) { return detail::g_file_sync(fd); }

#endif

}  // namespace ownfiles

using namespace ownfiles;

namespace {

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

// Takes exactly the names the writer makes: N as it prints one (decimal, no
// leading zero, within the count's range) and a NAME that is a file's name.
[[maybe_unused]] std::optional<TempName> ParseTempName(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr std::size_t kTag = 6;
  if (name.size() <= kTag || name.front() != '.') return std::nullopt;
  for (char c : name.substr(name.size() - kTag)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string_view rest = name.substr(0, name.size() - kTag);
  std::uint64_t sequence = 0;
  if (!rest.ends_with(kMark)) {
    if (!rest.ends_with('-')) return std::nullopt;
    rest.remove_suffix(1);
    std::size_t first = rest.size();
    while (first > 0 && rest[first - 1] >= '0' && rest[first - 1] <= '9') --first;
    const std::string_view number = rest.substr(first);
    if (number.empty() || number.front() == '0') return std::nullopt;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), sequence);
    if (ec != std::errc()) return std::nullopt;  // past the count's top: never written so
    rest = rest.substr(0, first);
    if (!rest.ends_with(kMark)) return std::nullopt;
  }
  // The leading dot, a name of one character at least, the mark.
  if (rest.size() < 2 + kMark.size()) return std::nullopt;
  const std::string_view target = rest.substr(1, rest.size() - 1 - kMark.size());
  if (target == "." || target == "..") return std::nullopt;
  return TempName{std::string(target), sequence};
}

// The N the next temporary file of the named file takes (see TempName). The
// caller holds the folder's lock shared, so no cleanup removes files meanwhile.
// At the count's top N stays there: writes of one N are ordered by their file
// times, as those of the older naming are.
[[maybe_unused]] std::uint64_t NextWriteSequence(const std::filesystem::path& folder, std::string_view target) {
  std::uint64_t highest = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const auto u8 = e.path().filename().u8string();
    const auto name = ParseTempName(std::string(u8.begin(), u8.end()));
    if (name && name->target == target) highest = std::max(highest, name->sequence);
  }
  return highest == std::numeric_limits<std::uint64_t>::max() ? highest : highest + 1;
}

detail::BeforeRenameFn g_before_rename = nullptr;

void BeforeRename(const std::string& tmp) {
  if (g_before_rename != nullptr) g_before_rename(tmp);
}

}  // namespace

namespace detail {
BeforeRenameFn SetBeforeRenameForTest(BeforeRenameFn fn) { return std::exchange(g_before_rename, fn); }
}  // namespace detail

#ifdef _WIN32

namespace {

// A C stream over a file of the game's own, opened for writing in place.
Result<std::FILE*> OpenForWriting(const std::string& path, bool append) {
  // The sharing fopen gives.
  auto h = OpenOwnFile(Widen(path), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!h) return Fail(Errorf("open {}: {}", path, h.error()));
  // Cut only once it is known to be the file; a new handle stands at its start.
  if (!append && !SetEndOfFile(*h)) {
    const std::string why = LastErrorText();
    CloseHandle(*h);
    return Fail(Errorf("open {}: {}", path, why));
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(*h), _O_WRONLY | _O_BINARY | (append ? _O_APPEND : 0));
  if (fd == -1) {
    CloseHandle(*h);
    return Fail(Errorf("open {}: no file descriptor left", path));
  }
  std::FILE* f = _fdopen(fd, append ? "ab" : "wb");
  if (f == nullptr) {
    const int err = errno;
    _close(fd);
    return Fail(Errorf("open {}: {}", path, std::strerror(err)));
  }
  return f;
}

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

Result<void> WriteFileAtomic(const std::string& path, std::string_view data) {
  FileLock lock = FolderLock(FolderOf(path), FileLock::Mode::Shared);
  if (!lock.Held()) return Fail(lock.Failure());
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

// Windows has no sync of a folder's entries; a rename here is written
// through (MOVEFILE_WRITE_THROUGH) instead.
Result<void> SyncFolder(const std::string&) { return {}; }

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

#else  // POSIX (Linux)

namespace {

// A leftover put in the place of its missing file (the caller saw the file
// missing while no write can run in the folder). Its write may have been cut
// short before its own sync: its data reaches the disk before its new name
// does.
bool MoveLeftoverIntoPlace(const std::string& tmp, const std::string& target) {
  const int fd = open(tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const int synced = detail::g_file_sync(fd);
  close(fd);
  if (synced != 0) return false;
  if (rename(tmp.c_str(), target.c_str()) != 0) return false;
  (void)SyncFolder(FolderOf(target));
  return true;
}

// A C stream over a file of the game's own, opened for writing in place.
Result<std::FILE*> OpenForWriting(const std::string& path, bool append) {
  auto fd = OpenOwnFile(path, O_WRONLY | (append ? O_APPEND : 0), 0666);
  if (!fd) return Fail(Errorf("open {}: {}", path, fd.error()));
  auto fail = [&](int err) {
    close(*fd);
    return Fail(Errorf("open {}: {}", path, std::strerror(err)));
  };
  // Cut only once it is known to be the file: O_TRUNC would act before that.
  if (!append && ftruncate(*fd, 0) != 0) return fail(errno);
  std::FILE* f = fdopen(*fd, append ? "ab" : "wb");
  if (f == nullptr) return fail(errno);
  return f;
}

}  // namespace

Result<void> WriteFileAtomic(const std::string& path, std::string_view data) {
  const std::string dir = FolderOf(path);
  FileLock lock = FolderLock(dir, FileLock::Mode::Shared);
  if (!lock.Held()) return Fail(lock.Failure());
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
  // Make the rename itself durable. Failed, the new file is in place all the same.
  if (auto synced = SyncFolder(dir); !synced) return Fail(Error(synced.error().Message(), ErrorKind::NotDurable));
  return {};
}

Result<void> SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(Errorf("sync {}: {}", folder, std::strerror(errno)));
  const int synced = detail::g_folder_sync(fd);
  const int err = errno;
  close(fd);
  if (synced == 0) return {};
  // A file system that cannot sync a folder at all (a CIFS share) has put
  // the entries where they are all the same: as well-kept stores do, that
  // is no failure, and the writes there go on without it.
  if (err == EINVAL || err == EBADF) {
    if (!detail::g_unsyncable_named.exchange(true)) {
      LogLine(fmt::format("the folder {} cannot be synced here ({}): files are written there without that sync", folder,
                          std::strerror(err)));
    }
    return {};
  }
  return Fail(Errorf("sync {}: {}", folder, std::strerror(err)));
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

#endif

Result<std::FILE*> OpenForRewrite(const std::string& path) { return OpenForWriting(path, false); }

Result<std::FILE*> OpenForAppend(const std::string& path) { return OpenForWriting(path, true); }

void RemoveStaleTempFiles(const std::string& folder, LeftoverCheck recover, std::size_t max_bytes) {
  namespace fs = std::filesystem;
  FileLock alone = FolderLock(folder, FileLock::Mode::AloneIfFree);
  // Another copy is writing here: what looks left over may be its file.
  if (alone.Busy()) return;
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
  if (by_target.empty()) return;
  // Without a lock to be had no write can run here, so a lost file may still
  // come back; but nothing is removed: a write begun while the lock still
  // worked may not have ended.
  const bool removing = alone.Held();
  if (!removing) LogLine(fmt::format("leftovers of interrupted writes kept: {}", alone.Failure().Message()));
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
    if (!removing) continue;
    for (const auto& l : leftovers) {
      std::error_code ignored;
      fs::remove(NativePath(l.path), ignored);
    }
  }
}

}  // namespace engine

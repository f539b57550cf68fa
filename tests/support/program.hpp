// Running another program of the build to its end or to an awaited event, in
// one form for Linux (fork and exec) and Windows (CreateProcess), for tests
// that start the real executable.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/portable.hpp"

#ifndef _WIN32
extern char** environ;
#endif

namespace testing_support {

// An entry in a file's place that is no regular file and whose reading may
// block: a named pipe on Linux; on Windows, which has no named pipes in
// folders, a folder. False when it could not be made.
inline bool MakeNonRegularFile(const std::filesystem::path& p) {
#ifdef _WIN32
  std::error_code ec;
  return std::filesystem::create_directory(p, ec);
#else
  return mkfifo(p.c_str(), 0600) == 0;
#endif
}

// A symbolic link at link to the file target. Windows makes one without the
// privilege it otherwise takes where it allows that (developer mode, Wine).
// False when none was made.
inline bool MakeFileLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  if (!CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return false;
  }
  const DWORD attrs = GetFileAttributesW(link.wstring().c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
#endif
}

// Runs f on another thread so that a call that blocks on the pipe at path
// fails the test instead of hanging it: past the deadline the pipe is opened
// at both ends at once, which lets a blocked open of either end go on.
template <class F>
auto RunWithoutHanging(F f, const std::filesystem::path& pipe) {
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on " << pipe;
#ifndef _WIN32
    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) close(fd);
#endif
  }
  return done.get();
}

// Keeps an existing file open for its own lifetime, as another program
// would. On Windows it shares nothing, so no other program can open the file
// meanwhile (an editor or viewer holding it); Linux has no such lock, so
// there it only keeps the file open.
class FileHeldAlone {
 public:
  explicit FileHeldAlone(const std::filesystem::path& p) {
#ifdef _WIN32
    handle_ = CreateFileW(p.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) ADD_FAILURE() << "could not hold " << p << ": error " << GetLastError();
#else
    fd_ = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ADD_FAILURE() << "could not hold " << p << ": errno " << errno;
#endif
  }
  ~FileHeldAlone() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  FileHeldAlone(const FileHeldAlone&) = delete;
  FileHeldAlone& operator=(const FileHeldAlone&) = delete;

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

// How a program run by RunProgram ended.
struct ProgramRun {
  bool started = false;
  bool ended = false;    // ended by itself before the deadline or the stop
  bool stopped = false;  // still running when stop_when held, then ended by the test
  bool closed = false;   // stopped by a request to close that it obeyed (see RunProgram)
  int code = -1;         // its exit code when it ended by itself
};

// A program of the build folder: beside the running test executable on
// Windows (the build folder's name is in the host's form there).
inline std::filesystem::path BuiltProgram(const std::string& name) {
#ifdef _WIN32
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
  return std::filesystem::path(self).parent_path() / (name + ".exe");
#else
  return std::filesystem::path(ORIHA_BINARY_DIR) / name;
#endif
}

// Runs exe in dir with the test's environment, in which the given
// "NAME=value" entries replace (or add to) the variables of those names and
// the variables named in drop are left out; its standard output and error go
// to the file out. The program is ended as soon as stop_when holds (looked at
// every few milliseconds), or at the deadline, which only bounds a program
// that hangs: the caller waits for an event, not for a guess of the time.
// The program is killed (SIGKILL, TerminateProcess), unless ask_to_close: then
// on Linux it is asked to close first (SIGTERM, which SDL makes a close of its
// window) and killed only at the deadline; its exit code is kept. Windows has
// no such request for a program without a window: there it is killed.
inline ProgramRun RunProgram(const std::filesystem::path& exe, const std::filesystem::path& dir,
                             const std::vector<std::string>& env, const std::set<std::string>& drop,
                             const std::filesystem::path& out, const std::function<bool()>& stop_when,
                             std::chrono::seconds deadline = std::chrono::seconds(120), bool ask_to_close = false) {
  auto name_of = [](const std::string& v) {
    std::string n = v.substr(0, v.find('='));
    if (kWindows) {
      for (auto& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));  // caseless there
    }
    return n;
  };
  std::set<std::string> replaced;
  for (const auto& n : drop) replaced.insert(name_of(n));
  for (const auto& v : env) replaced.insert(name_of(v));
  std::vector<std::string> vars = env;
  ProgramRun r;
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  const auto poll = std::chrono::milliseconds(20);  // how often to look, not a wait for the program
#ifdef _WIN32
  const auto wide = [](const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())).wstring(); };
  if (wchar_t* inherited = GetEnvironmentStringsW(); inherited != nullptr) {
    for (const wchar_t* e = inherited; *e != L'\0'; e += std::wcslen(e) + 1) {
      const std::string v = Utf8(std::filesystem::path(e));
      // Entries such as "=C:=C:\" are the shell's own: kept as they are.
      if (v.empty() || v[0] == '=' || !replaced.count(name_of(v))) vars.push_back(v);
    }
    FreeEnvironmentStringsW(inherited);
  }
  std::wstring block;
  for (const auto& v : vars) block += wide(v) + L'\0';
  block += L'\0';
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileW(out.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return r;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = file;
  si.hStdError = file;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe.wstring() + L"\"";
  const BOOL made = CreateProcessW(exe.wstring().c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT, block.data(), dir.wstring().c_str(), &si, &pi);
  CloseHandle(file);
  if (!made) return r;
  CloseHandle(pi.hThread);
  r.started = true;
  while (std::chrono::steady_clock::now() < give_up) {
    if (WaitForSingleObject(pi.hProcess, DWORD(poll.count())) == WAIT_OBJECT_0) {
      r.ended = true;
      break;
    }
    if (stop_when && stop_when()) {
      r.stopped = true;
      break;
    }
  }
  if (r.ended) {
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) r.code = int(code);
  } else {
    TerminateProcess(pi.hProcess, 255);
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  CloseHandle(pi.hProcess);
#else
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced.count(name_of(*e))) vars.emplace_back(*e);
  }
  // The child's environment is made before the fork: after it only
  // async-signal-safe calls are allowed (the test process has threads).
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string program = exe.string();
  std::string arg0 = exe.filename().string();
  char* argv[] = {arg0.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  if (pid < 0) return r;
  r.started = true;
  int status = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.ended = true;
      break;
    }
    if (stop_when && stop_when()) {
      r.stopped = true;
      break;
    }
    std::this_thread::sleep_for(poll);
  }
  if (r.stopped && ask_to_close) {
    kill(pid, SIGTERM);
    while (std::chrono::steady_clock::now() < give_up) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        r.closed = true;
        break;
      }
      std::this_thread::sleep_for(poll);
    }
  }
  if (!r.ended && !r.closed) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if ((r.ended || r.closed) && WIFEXITED(status)) r.code = WEXITSTATUS(status);
#endif
  return r;
}

}  // namespace testing_support

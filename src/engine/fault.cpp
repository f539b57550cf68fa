#include "engine/fault.hpp"

#include <fmt/format.h>

#include <array>
#include <typeinfo>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/coff_symbols.hpp"
#else
#include "backward.hpp"
#endif

// The throw hook wraps the C++ runtime's __cxa_throw so that an exception of
// any type remembers where it was thrown. The sanitizers interpose that same
// function, so there only FaultError carries its calls.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORIHA_NO_THROW_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORIHA_NO_THROW_HOOK 1
#endif
#endif
#if !defined(ORIHA_NO_THROW_HOOK) && (defined(_WIN32) || !defined(__GLIBCXX__))
#define ORIHA_NO_THROW_HOOK 1
#endif

#include <unwind.h>
#if !defined(ORIHA_NO_THROW_HOOK)
#include <cxxabi.h>
#include <dlfcn.h>
#endif

namespace engine {
namespace detail {

constexpr int kMaxCalls = 64;

struct RawTrace {
  std::array<void*, kMaxCalls> addrs{};
  int count = 0;
};

}  // namespace detail

namespace {

// Fills out with the return addresses of the calls active in the caller,
// without allocating (it runs inside a throw, perhaps of bad_alloc). The
// unwinder walks the same tables exceptions use (on Windows the system's
// unwind data), so it needs no frame pointers.
struct UnwindState {
  detail::RawTrace* out;
  int skip;
};

_Unwind_Reason_Code UnwindStep(_Unwind_Context* ctx, void* arg) {
  auto* st = static_cast<UnwindState*>(arg);
  if (st->out->count >= detail::kMaxCalls) return _URC_END_OF_STACK;
  int before = 0;
  auto ip = _Unwind_GetIPInfo(ctx, &before);
  if (ip == 0) return _URC_END_OF_STACK;
  // A return address points after the call; step back into it so the line
  // is that of the call.
  if (!before) ip -= 1;
  if (st->skip > 0) {
    --st->skip;
    return _URC_NO_REASON;
  }
  st->out->addrs[st->out->count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}

__attribute__((noinline)) void CaptureHere(detail::RawTrace* out) {
  out->count = 0;
  UnwindState st{out, 1};  // this function's own frame
  _Unwind_Backtrace(&UnwindStep, &st);
}

bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Frames of the raising machinery itself, left out of the innermost end.
bool IsMachinery(const CallFrame& f) {
  return StartsWith(f.function, "engine::FaultError::FaultError") || StartsWith(f.function, "engine::Fault(") ||
         StartsWith(f.function, "__cxa_throw") || StartsWith(f.function, "engine::(anonymous namespace)::Capture") ||
         StartsWith(f.function, "_Unwind_Backtrace");
}

#if defined(_WIN32)
// Windows: each address is named from its module's COFF symbol table, read
// once per module. There are no source lines: the file is the module's.
struct ModuleSymbols {
  std::string file;
  std::optional<CoffSymbols> symbols;
};

const ModuleSymbols& SymbolsOf(HMODULE module) {
  static std::mutex mu;
  static std::map<HMODULE, ModuleSymbols> cache;
  std::lock_guard lock(mu);
  auto [it, fresh] = cache.try_emplace(module);
  if (!fresh) return it->second;
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
    if (n == 0) return it->second;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::filesystem::path file(path);
  it->second.file = file.filename().string();
  std::ifstream in(file, std::ios::binary);
  auto read = [&in](std::uint64_t offset, std::size_t size) -> Result<std::string> {
    in.clear();
    in.seekg(std::streamoff(offset));
    std::string data(size, '\0');
    in.read(data.data(), std::streamsize(size));
    data.resize(std::size_t(in.gcount()));
    return data;
  };
  if (auto table = CoffSymbols::Read(read)) it->second.symbols = std::move(*table);
  return it->second;
}

std::vector<CallFrame> Resolve(const detail::RawTrace& raw) {
  std::vector<CallFrame> out;
  bool inner = true;
  for (int i = 0; i < raw.count; ++i) {
    HMODULE module = nullptr;
    CallFrame c;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(raw.addrs[i]), &module)) {
      const ModuleSymbols& m = SymbolsOf(module);
      c.file = m.file;
      const auto rva = std::uint32_t(reinterpret_cast<std::uintptr_t>(raw.addrs[i]) - reinterpret_cast<std::uintptr_t>(module));
      if (m.symbols) {
        if (const CoffFunction* f = m.symbols->At(rva)) c.function = DemangledName(f->name);
      }
    }
    if (inner && IsMachinery(c)) continue;
    inner = false;
    c.depth = static_cast<int>(out.size());
    out.push_back(std::move(c));
  }
  return out;
}
#else
std::vector<CallFrame> Resolve(const detail::RawTrace& raw) {
  std::vector<CallFrame> out;
  backward::TraceResolver resolver;
  backward::StackTrace st;  // only to prime resolvers that want the whole list
  resolver.load_stacktrace(st);
  bool inner = true;
  for (int i = 0; i < raw.count; ++i) {
    backward::ResolvedTrace t = resolver.resolve(backward::ResolvedTrace(backward::Trace(raw.addrs[i], i)));
    // One address may stand for several calls when some were inlined: the
    // innermost location first, then each call site outward. A location
    // lies in the function inlined at the next one; the last lies in the
    // real function, whose full name the symbol table gives.
    std::vector<CallFrame> here;
    here.push_back(CallFrame{0, "", !t.source.filename.empty() ? t.source.filename : t.object_filename,
                             static_cast<int>(t.source.line)});
    for (const auto& loc : t.inliners) {
      here.back().function = loc.function;
      here.push_back(CallFrame{0, "", loc.filename, static_cast<int>(loc.line)});
    }
    here.back().function = !t.object_function.empty() ? t.object_function : t.source.function;
    for (auto& c : here) {
      if (inner && IsMachinery(c)) continue;
      inner = false;
      c.depth = static_cast<int>(out.size());
      out.push_back(std::move(c));
    }
  }
  return out;
}
#endif

#if !defined(ORIHA_NO_THROW_HOOK)
// The calls of the last few throws on this thread, by thrown object, so a
// rethrow or a throw caught on the way out still finds its own.
struct ThrowRecord {
  const void* object = nullptr;
  detail::RawTrace trace;
};
constexpr int kThrowRing = 4;
thread_local std::array<ThrowRecord, kThrowRing> t_throws;
thread_local int t_next_throw = 0;
#endif

std::vector<CallFrame> CallsOfThrow(const void* object) {
#if !defined(ORIHA_NO_THROW_HOOK)
  for (const auto& r : t_throws) {
    if (r.object == object && object != nullptr) return Resolve(r.trace);
  }
#endif
  return {};
}

}  // namespace

FaultError::FaultError(const std::string& message) : std::runtime_error(message) {
  auto raw = std::make_shared<detail::RawTrace>();
  CaptureHere(raw.get());
  trace_ = std::move(raw);
}

const std::vector<CallFrame>& FaultError::Calls() const {
  if (!calls_) calls_ = std::make_shared<const std::vector<CallFrame>>(trace_ ? Resolve(*trace_) : std::vector<CallFrame>{});
  return *calls_;
}

void Fault(const std::string& message) { throw FaultError(message); }

std::string FaultReport::Text() const {
  std::string out = fmt::format("panic: {}\n", message);
  for (const auto& c : calls) {
    out += fmt::format("======> {}: {}:{}", c.depth, c.file.empty() ? "?" : c.file, c.line);
    if (!c.function.empty()) out += " " + c.function;
    out += '\n';
  }
  return out;
}

std::optional<FaultReport> Trap(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FaultError& e) {
    return FaultReport{e.what(), e.Calls()};
  } catch (const std::exception& e) {
    return FaultReport{e.what(), CallsOfThrow(dynamic_cast<const void*>(&e))};
  } catch (...) {
    return FaultReport{"unknown fault", {}};
  }
  return std::nullopt;
}

}  // namespace engine

#if !defined(ORIHA_NO_THROW_HOOK)
namespace {
using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));
thread_local bool t_in_hook = false;
}  // namespace

// Declared by <cxxabi.h> in the ABI namespace; defining it in the program
// puts it ahead of the runtime's, which it then calls.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  static const auto real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
  if (real == nullptr) std::abort();
  // FaultError records its own calls. The flag keeps a throw made while
  // recording (there should be none) from recursing.
  if (!t_in_hook && *type != typeid(engine::FaultError)) {
    t_in_hook = true;
    auto& r = engine::t_throws[engine::t_next_throw];
    engine::t_next_throw = (engine::t_next_throw + 1) % engine::kThrowRing;
    r.object = object;
    engine::CaptureHere(&r.trace);
    t_in_hook = false;
  }
  real(object, type, destroy);
  __builtin_unreachable();
}
}  // namespace __cxxabiv1
#endif

#include "engine/fault.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

#if defined(_WIN32)
constexpr bool kThrowHook = false;  // only FaultError records its calls there
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kThrowHook = false;  // the sanitizers own the throw hook
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kThrowHook = false;
#else
constexpr bool kThrowHook = true;
#endif
#else
constexpr bool kThrowHook = true;
#endif

#ifndef _WIN32
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The line of the call in this file that raised, found in the report.
bool NamesLine(const FaultReport& r, int line) {
  for (const auto& c : r.calls) {
    if (EndsWith(c.file, "fault_test.cpp") && c.line == line) return true;
  }
  return false;
}
#else
// The report's innermost call (the raising machinery left out) is in a
// function whose name holds part.
bool NamesFunction(const FaultReport& r, const std::string& part) {
  return !r.calls.empty() && r.calls[0].function.find(part) != std::string::npos;
}
#endif

std::vector<int> g_three = {1, 2, 3};

TEST(TrapTest, ReportNamesTheRaisingLine) {
  struct Case {
    const char* name;
    void (*raise)();
    int line;
    std::string message;
    bool has_calls;
  };
  // clang-format off
  static const int fault_line = __LINE__ + 1;
  void (*fault)() = [] { Fault("no such scene: x y"); };
  static const int at_line = __LINE__ + 1;
  void (*at)() = [] { g_three.at(static_cast<std::size_t>(g_three.size() + 2)) = 0; };
  static const int engine_at_line = __LINE__ + 1;
  void (*engine_at)() = [] { At(g_three, -1) = 0; };
  // clang-format on
  const Case cases[] = {
      {"Fault", fault, fault_line, "no such scene: x y", true},
      {"vector at", at, at_line, "vector", kThrowHook},
      {"engine At", engine_at, engine_at_line, "index out of range [-1] with length 3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = Trap(c.raise);
    ASSERT_TRUE(report.has_value());
    EXPECT_NE(report->message.find(c.message), std::string::npos) << report->message;
    if (!c.has_calls) continue;
    // Depths count up from the innermost call, without gaps.
    for (size_t i = 0; i < report->calls.size(); ++i) EXPECT_EQ(report->calls[i].depth, static_cast<int>(i));
    std::string text = report->Text();
    EXPECT_EQ(text.rfind("panic: " + report->message + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("======> 0: "), std::string::npos) << text;
#ifdef _WIN32
    // Function names from the executable's symbol table; no source lines.
    // The innermost call is the raising lambda, then this test and gtest.
    EXPECT_TRUE(NamesFunction(*report, "TrapTest_ReportNamesTheRaisingLine_Test::TestBody")) << text;
    EXPECT_NE(text.find(" testing::Test::Run()"), std::string::npos) << text;
#else
    EXPECT_TRUE(NamesLine(*report, c.line)) << report->Text();
    EXPECT_NE(text.find("fault_test.cpp:" + std::to_string(c.line)), std::string::npos) << text;
#endif
  }
}

TEST(TrapTest, NothingRaisedGivesNoReport) {
  int ran = 0;
  EXPECT_FALSE(Trap([&] { ++ran; }).has_value());
  EXPECT_EQ(ran, 1);
}

TEST(TrapTest, ExceptionsCaughtOnTheWayDoNotLendTheirCalls) {
  // A throw caught inside the call is not the one that escapes; a value that
  // is no exception class still gives a report.
  auto report = Trap([] {
    try {
      g_three.at(10);
    } catch (const std::out_of_range&) {
    }
    throw 42;
  });
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->message, "unknown fault");
  EXPECT_TRUE(report->calls.empty());
}

TEST(TrapTest, FaultErrorKeepsItsCallsWhenCaughtDirectly) {
  try {
    Fault("direct");
  } catch (const FaultError& e) {
    EXPECT_FALSE(e.Calls().empty());
    EXPECT_EQ(&e.Calls(), &e.Calls());  // resolved once
  }
}

}  // namespace
}  // namespace engine

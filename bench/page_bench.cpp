// The phone's page engine: building the longest stand-in page (a novel page
// of several screens, laid out as the novel site does) and drawing its shown
// part.
#include <benchmark/benchmark.h>

#include "engine/run.hpp"
#include "game/layout/midnight/page/page.hpp"
#include "game/settings/settings.hpp"
#include "game/util/csv.hpp"
#include "lib/assets.hpp"

#include "flush.hpp"

namespace {

namespace page = game::layout::midnight::page;

using benchutil::Flush;

// The longest body of the language's novel pages and mails.
std::string LongestBody(const std::string& lang) {
  // Stays empty if neither file can be read, since a failing one is just skipped. Length is
  // counted in bytes, so a Japanese character usually weighs three, and on a tie the earlier row
  // stays.
  std::string longest;
  for (const auto& [file, column] : {std::pair{"novelpages.csv", 2}, std::pair{"received_box.csv", 5}}) {
    auto opened = game::util::OpenCSV(
        lib::FsPath(game::util::ScriptPath(file, game::util::StoryModeProduction, lang)), true);
    if (!opened) continue;
    auto rows = opened->reader.ReadAll();
    if (!rows) continue;
    for (const auto& row : *rows) {
      // The width check comes first, so a row too short to have the column is passed over and not
      // read out of range.
      if (std::size_t(column) < row.size() && row[std::size_t(column)].size() > longest.size()) {
        longest = row[std::size_t(column)];
      }
    }
  }
  return longest;
}

// Puts the whole body into a single row, so the line count comes from wrapping it. All the page
// benchmarks build through here and so measure the same kind of page.
std::shared_ptr<page::Article> Build(const std::string& body) {
  auto a = page::NewArticle();
  a->AddRow(page::ALIGN_INDENT, {page::TextCompound{body, {}, 21}});
  return a;
}

// On false the skip is already recorded and the caller must return at once. The language set here
// should match the one given to LongestBody, or the text and the settings would differ.
bool Setup(benchmark::State& state, const std::string& lang) {
  if (!engine::InitHeadless()) {
    state.SkipWithError("no video");
    return false;
  }
  game::settings::Current().Resolution = "1920x1080";
  game::settings::Current().Lang = lang;
  return true;
}

void BM_PageBuildAndDraw(benchmark::State& state, const std::string& lang) {
  if (!Setup(state, lang)) return;
  const std::string body = LongestBody(lang);
  engine::Image screen = engine::Image::New(1920, 1080);
  Build(body);  // glyph pictures are made once per run, like the game's first page
  int lines = 0, frame = 0;
  for (auto _ : state) {
    auto a = Build(body);
    a->Draw(screen, page::Input{0, 0});
    // Every pass lays out the same body, so the last count stands for them all in the counter.
    lines = a->TotalLineCount();
    if (++frame % 8 == 0) Flush(screen);
  }
  Flush(screen);
  state.counters["lines"] = lines;
}
BENCHMARK_CAPTURE(BM_PageBuildAndDraw, ja, std::string("ja"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageBuildAndDraw, en, std::string("en"))->Unit(benchmark::kMicrosecond);

void BM_PageBuild(benchmark::State& state) {
  if (!Setup(state, "ja")) return;
  const std::string body = LongestBody("ja");
  // An untimed first build, so the loop doesn't pay for work done only once per run.
  Build(body);
  for (auto _ : state) benchmark::DoNotOptimize(Build(body));
}
BENCHMARK(BM_PageBuild)->Unit(benchmark::kMicrosecond);

void BM_PageDraw(benchmark::State& state) {
  if (!Setup(state, "ja")) return;
  // Built once outside the loop, which leaves only drawing to be timed.
  auto a = Build(LongestBody("ja"));
  engine::Image screen = engine::Image::New(1920, 1080);
  int frame = 0;
  for (auto _ : state) {
    // The first input value runs 0, 1, 2, 3, 4 and starts over, so successive draws don't all get
    // the same input.
    a->Draw(screen, page::Input{frame % 5, 0});
    if (++frame % 8 == 0) Flush(screen);
  }
  Flush(screen);
}
BENCHMARK(BM_PageDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

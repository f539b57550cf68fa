// Loading scripts of a realistic size from memory.
#include <benchmark/benchmark.h>

#include <string>

#include "game/resource/resource.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "lib/assets.hpp"

namespace {

// Supplies the names that the script parsers are given along with the text. Three sample texts are
// built once at start-up and go through the shared Load template, one parser each; a further run
// puts the same texts through the CSV reader alone, which shows how much of the cost is plain
// splitting. The last benchmark leaves the samples aside and loads real scripts with the game's
// own tables. Any parse error stops its run with the message.
game::script::SetTables MakeTables() {
  game::script::SetTables t;
  t.Speakers = {"m", "center", "zad", "moko", "taki", "zizo", "dovu", "vuze", "yui", "shimon", "akari", "dorud",
                "kazu", "oriha", "radio", "debug"};
  t.Faces = {"zad", "moko", "taki", "zizo", "dovu", "vuze"};
  t.Candidates = {"yes", "no", "why", "sorry", "love"};
  return t;
}

// About as long as the longest shipped scripts.
std::string Repeat(const std::string& block, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += block;
  return text;
}

// Nine lines a block, so 2250 in all. The quoted field holds commas, which makes the reader take
// its quoting path and not just split at each comma.
const std::string kBasic = Repeat(
    "# scene\ncake,room\naction,default|blink\nzad,\"A fairly long spoken line, with a comma, in quotes.\"\n"
    "moko,Another line of dialogue that goes on for a while.\nwait,2\nif,1,survived,zad\nm,narration\nend,1\n",
    250);
const std::string kDay = Repeat(
    "skit,3a\nshow,moko,smile,taki,shadow\nbg,room,fade,in\nselect\nzad,Who do you talk to?\nlabel,3a,taki\n"
    "taki,\"Hello there, survivor.\"\nhealth,taki,+10\njump,back\n",
    250);
// The quoted whisper contains a line break, so one row spans two lines: a block has ten lines but
// nine rows.
const std::string kNight = Repeat(
    "skit,2\ncake,desk-down\naction,look|smile\ns,normal,\"A whispered line\nover two rows\"\nq,yes|no,yes|nop\n"
    "s,normal,question?\nlabel,2,yes\nwait,bored,2\njump,next\n",
    250);

// The parser is a template parameter so that the three script kinds, whose lists may differ in
// type, share one loop. Text and tables are ready before timing starts.
template <class Parse>
void Load(benchmark::State& state, const std::string& text, Parse parse) {
  const auto tables = MakeTables();
  std::size_t rows = 0;
  for (auto _ : state) {
    // A reader is used up by parsing, so each pass needs a new one over the same text.
    game::util::CsvReader reader(text);
    auto list = parse(reader, "bench", tables);
    if (!list) {
      state.SkipWithError(list.error().Message().c_str());
      break;
    }
    rows = (*list)->size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["rows"] = static_cast<double>(rows);
  // Total bytes over all passes, from which the library reports bytes per second; this makes texts
  // of different length comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LoadBasicScript(benchmark::State& state) { Load(state, kBasic, game::script::parseBasicCsv); }
void BM_LoadDayScript(benchmark::State& state) { Load(state, kDay, game::script::parseDayCsv); }
void BM_LoadNightScript(benchmark::State& state) { Load(state, kNight, game::script::parseNightCsv); }

BENCHMARK(BM_LoadBasicScript);
BENCHMARK(BM_LoadDayScript);
BENCHMARK(BM_LoadNightScript);

// The CSV reader alone over the same text.
void BM_CsvReadThroughput(benchmark::State& state) {
  // Each text ends with a line break, so joining them never merges two rows.
  const std::string text = kBasic + kDay + kNight;
  for (auto _ : state) {
    game::util::CsvReader reader(text);
    auto all = reader.ReadAll();
    if (!all) {
      state.SkipWithError(all.error().Message().c_str());
      break;
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CsvReadThroughput);

// Every story script of one language of the embedded tree, as the game loads them.
void BM_LoadEveryStoryScriptOfALanguage(benchmark::State& state) {
  if (!game::resource::Load("en")) {
    state.SkipWithError("tables");
    return;
  }
  std::vector<std::string> names;
  for (const auto& path : lib::Glob("full_cmp/scripts/prod/en/basic/*.csv")) {
    const auto slash = path.rfind('/');
    // Keeps the bare name, the 4 being the length of ".csv": a path ending in "/abc.csv" has 8
    // characters from the slash on, and 8 - 1 - 4 leaves 3, "abc".
    names.push_back(path.substr(slash + 1, path.size() - slash - 1 - 4));
  }
  const game::script::BasicCsvLoader loader;
  const auto tables = game::script::GameTables();
  for (auto _ : state) {
    for (const auto& name : names) {
      auto list = game::script::LoadBasicCSV(loader, name, "en", *tables);
      if (!list) {
        state.SkipWithError(list.error().Message().c_str());
        return;
      }
      benchmark::DoNotOptimize(list);
    }
  }
  // One iteration loads the whole set, so dividing its time by this count gives the average per
  // script.
  state.counters["scripts"] = static_cast<double>(names.size());
}
BENCHMARK(BM_LoadEveryStoryScriptOfALanguage);

}  // namespace

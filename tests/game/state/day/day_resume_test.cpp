// A day rebuilt from its record: script ends, gives replayed after a restart
// or a slot load, and the karaoke timer kept by a slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "game/resource/music.hpp"
#include "game/savedata/savedata.hpp"
#include "day_fixture.hpp"

namespace {

using namespace daytest;
using daytest::CurrentLine;
using game::savedata::ItemEffect;
using game::state::day::Day;

// ---------------------------------------------------------------- script ends

TEST_F(DayTest, ScriptAtItsEndRestsThereWhateverItsLastCommand) {
  struct Case {
    std::string name;
    std::string script;
    std::string restsOn;
  };
  const std::vector<Case> cases = {
      {"line", "skit,1\nm,one\nm,last\n", "last"},
      {"flag", "skit,1\nm,one\nm,last\nflag,f\n", "last"},
      {"item", "skit,1\nm,one\nm,last\nitem,remove,milk\n", "last"},
      {"sound", "skit,1\nm,one\nm,last\nfx,swallow\n", "last"},
      {"two instants", "skit,1\nm,one\nm,last\nflag,f\nknow,taki\n", "last"},
      {"interrupt", "skit,1\nm,one\ninterrupt,lick\n", "interrupt lick"},
      {"interrupt and a flag", "skit,1\nm,one\ninterrupt,lick\nflag,f\n", "interrupt lick"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = LoadDay(c.script);
    PassIntro(*d);
    ClickAway(*d);
    Ticks(*d, 200, MouseAt(40, 40));  // also longer than the interrupt
    ASSERT_EQ(CurrentLine(*d), c.restsOn);
    // The click after the last line runs what follows it, once.
    ClickAway(*d);
    Ticks(*d, 20, MouseAt(40, 40));
    const bool flagged = c.script.find("flag,f") != std::string::npos;
    EXPECT_EQ(d->FlagCount("f"), flagged ? 1 : 0);
    const auto backlog = d->Scripter.Backlog;
    const auto known = d->KnownCharacters;
    // Clicks and skipping at the end move nothing and run nothing again.
    for (int i = 0; i < 4; ++i) {
      ClickAway(*d);
      Ticks(*d, 20, MouseAt(40, 40));
    }
    d->IsSkipping = true;
    Ticks(*d, 10, MouseAt(40, 40));
    EXPECT_EQ(CurrentLine(*d), c.restsOn);
    EXPECT_EQ(d->Scripter.Backlog, backlog);
    EXPECT_EQ(d->KnownCharacters, known);
    EXPECT_EQ(d->FlagCount("f"), flagged ? 1 : 0);
    if (c.restsOn == "interrupt lick") {
      // It rests on its last frame; it does not play again.
      EXPECT_EQ(d->InterruptTick.GetState(), "lick");
      EXPECT_EQ(d->InterruptTick.Elapsed(), 104);
    }
    EXPECT_FALSE(d->destination);
  }
}

// ---------------------------------------------------------------- gives replayed

// Both gives are answered by "other" labels, which do not tell the item.
const std::string kOtherGives =
    "skit,1\n"
    "pick\n"
    "zad,Give something\n"
    "label,1,other,other\n"
    "effect\n"
    "flag,gave\n"
    "m,Thanks anyway\n"
    "cue\n"
    "m,After the cue\n"
    "skit,2\n"
    "pick\n"
    "zad,Give another\n"
    "label,2,other,other\n"
    "effect\n"
    "flag,gave\n"
    "zizo,Cake!\n"
    "dead\n";

TEST_F(DayTest, GivesBeforeTheCueKeepTheirEffectAfterARestart) {
  auto d = LoadDay(kOtherGives);
  PassIntro(*d);
  ClickToBranch(*d);
  GiveByMouse(*d, "milk", "taki");
  ASSERT_EQ(CurrentLine(*d), "Thanks anyway");
  ASSERT_EQ(d->GetSurvivor("taki").first.Appeal, 30);
  ClickToBranch(*d);
  GiveByMouse(*d, "cake", "zizo");
  ASSERT_EQ(CurrentLine(*d), "Cake!");
  ASSERT_EQ(d->GetSurvivor("zizo").first.Appeal, 55);
  EXPECT_EQ(d->gives, (std::vector<ItemEffect>{{"taki", 20}, {"zizo", 35}}));
  ClickAway(*d);
  ASSERT_TRUE(d->IsDead);

  // What the scene does on a death, through the file form as well.
  d->QuickSave(record);
  game::savedata::Data reread;
  ASSERT_TRUE(game::savedata::Decode(game::savedata::Encode(record), reread));
  EXPECT_EQ(reread.Gives, record.Gives);
  record = reread;
  auto again = LoadDay(kOtherGives, true);
  EXPECT_EQ(CurrentLine(*again), "After the cue");
  EXPECT_EQ(again->GetSurvivor("taki").first.Appeal, 30);  // the give before the cue, once
  EXPECT_EQ(again->GetSurvivor("zizo").first.Appeal, 20);  // the give after it is undone
  EXPECT_EQ(again->FlagCount("gave"), 1);
  EXPECT_EQ(again->gives, (std::vector<ItemEffect>{{"taki", 20}}));
  EXPECT_EQ(again->EffectInQueue, (ItemEffect{"zizo", 35}));  // pending at the death

  // Given again after the restart: each give once more, never twice.
  ClickToBranch(*again);
  GiveByMouse(*again, "cake", "moko");
  EXPECT_EQ(again->GetSurvivor("taki").first.Appeal, 30);
  EXPECT_EQ(again->GetSurvivor("moko").first.Appeal, 35);
  EXPECT_EQ(again->gives, (std::vector<ItemEffect>{{"taki", 20}, {"moko", 35}}));
}

TEST_F(DayTest, SlotLoadKeepsEveryGiveAnsweredByAnOtherLabel) {
  auto live = LoadDay(kOtherGives);
  PassIntro(*live);
  ClickToBranch(*live);
  GiveByMouse(*live, "milk", "taki");
  ClickToBranch(*live);
  GiveByMouse(*live, "cake", "zizo");
  ASSERT_EQ(CurrentLine(*live), "Cake!");

  game::savedata::Data slot = record;
  live->QuickSave(slot);
  record = slot;
  auto loaded = LoadDay(kOtherGives);
  EXPECT_EQ(loaded->GetSurvivor("taki").first.Appeal, 30);
  EXPECT_EQ(loaded->GetSurvivor("zizo").first.Appeal, 55);
  Ticks(*loaded, 100, MouseAt(40, 40));
  Ticks(*live, 100, MouseAt(40, 40));
  ExpectSameDay(*live, *loaded);
}

TEST_F(DayTest, SlotWithoutItsListOfGivesStillLoads) {
  // A slot of an earlier version: the last give comes from the pending
  // effect, a label naming both sides from the item table.
  const std::string script =
      "skit,1\npick\nzad,Give\nlabel,1,taki,milk\neffect\nm,Milk\npick\nzad,Again\nlabel,1,other,other\neffect\n"
      "m,Other\n";
  auto live = LoadDay(script);
  PassIntro(*live);
  ClickToBranch(*live);
  GiveByMouse(*live, "milk", "taki");
  ClickToBranch(*live);
  GiveByMouse(*live, "cake", "zizo");
  ASSERT_EQ(CurrentLine(*live), "Other");
  game::savedata::Data slot = record;
  live->QuickSave(slot);
  slot.Gives.SetNull();
  slot.Letter = {};
  game::savedata::Data reread;
  const auto text = game::savedata::Encode(slot);
  EXPECT_EQ(text.find("\"Gives\""), std::string::npos);
  EXPECT_EQ(text.find("\"Letter\""), std::string::npos);
  ASSERT_TRUE(game::savedata::Decode(text, reread));
  record = reread;
  auto loaded = LoadDay(script);
  EXPECT_EQ(loaded->Survivors, live->Survivors);
  EXPECT_EQ(loaded->gives, live->gives);
}

// ---------------------------------------------------------------- music

// A day that fades its music out and later asks for the same track again
// hears it again; the music player is stepped once a tick, as the scene
// manager does.
TEST_F(DayTest, TheSameTrackAfterAFadeOutPlaysAgain) {
  auto& music = game::resource::CurrentMusicPlayer;
  auto d = LoadDay("skit,1\nplay,day,feelsright\nm,a\nplay\nm,b\nplay,day,feelsright\nm,c\n");
  PassIntro(*d);
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(music.Update());
      Tick(*d, MouseAt(40, 40));
    }
  };
  step(3);
  ASSERT_EQ(CurrentLine(*d), "a");
  ASSERT_TRUE(music.IsPlaying());
  ClickAway(*d);
  ASSERT_EQ(CurrentLine(*d), "b");
  step(90);
  ASSERT_FALSE(music.IsPlaying()) << "faded out";
  ClickAway(*d);
  ASSERT_EQ(CurrentLine(*d), "c");
  step(3);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_EQ(music.CurrentKey(), "day.feelsright");
  ASSERT_TRUE(music.Close());
}

// ---------------------------------------------------------------- karaoke

std::string KaraokeScript() {
  std::string s = "skit,1\nm,before\nplay,day,feelsright\nletter,karaoke,start\n";
  for (int i = 0; i < 8; ++i) s += "m,k" + std::to_string(i) + "\n";
  return s + "letter,karaoke,end\nm,after\n";
}

TEST_F(DayTest, SlotSavedInAKaraokePassageGoesOnWithTheSong) {
  struct Case {
    std::string name;
    int ticksIn;  // ticks after the passage began when the slot is saved
  };
  const std::vector<Case> cases = {
      {"in the intro", 20},
      {"in the second verse", 65 + 130 + 40},
      {"in the outro", 65 + 130 + 130 + 65 + 130 + 130 + 10},
      {"after the end", 820},
  };
  const std::string script = KaraokeScript();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::savedata::Data start = record;
    auto live = LoadDay(script);
    PassIntro(*live);
    ASSERT_EQ(CurrentLine(*live), "before");
    // The click that starts the passage; the song is handed over a tick later.
    ClickAway(*live);
    int handedOver = -1;
    for (int j = 1; j <= c.ticksIn; ++j) {
      Tick(*live, MouseAt(40, 40));
      if (handedOver < 0 && game::resource::CurrentMusicPlayer.CurrentKey() == "day.feelsright") handedOver = j;
    }
    ASSERT_GE(handedOver, 0);
    // Ticks the live song will have played on the next tick.
    const int songAtNextTick = c.ticksIn + 1 - handedOver;
    const bool over = c.ticksIn > 800;
    EXPECT_EQ(live->LetterEffect, over ? "" : "karaoke");

    game::savedata::Data slot = start;
    live->QuickSave(slot);
    game::savedata::Data reread;
    ASSERT_TRUE(game::savedata::Decode(game::savedata::Encode(slot), reread));
    record = reread;
    auto loaded = LoadDay(script);
    EXPECT_EQ(loaded->LetterEffect, live->LetterEffect);
    EXPECT_EQ(loaded->karaokeTick.GetState(), live->karaokeTick.GetState());
    EXPECT_EQ(loaded->karaokeTick.Elapsed(), live->karaokeTick.Elapsed());
    Tick(*loaded, MouseAt(40, 40));
    Tick(*live, MouseAt(40, 40));
    if (!over) {
      // The song starts where the live one is on this tick.
      EXPECT_EQ(game::resource::CurrentMusicPlayer.CurrentKey(), "day.feelsright");
      EXPECT_NEAR(game::resource::CurrentMusicPlayer.StartedAt() * 30, double(songAtNextTick), 1e-6);
    }
    // Lines go on in step with the live day; after the end nothing moves by itself.
    for (int i = 0; i < 300; ++i) {
      Tick(*loaded, MouseAt(40, 40));
      Tick(*live, MouseAt(40, 40));
      ASSERT_EQ(CurrentLine(*loaded), CurrentLine(*live)) << i;
      ASSERT_EQ(loaded->karaokeTick.GetState(), live->karaokeTick.GetState()) << i;
      ASSERT_EQ(loaded->karaokeTick.Elapsed(), live->karaokeTick.Elapsed()) << i;
    }
    if (over) { EXPECT_EQ(CurrentLine(*loaded), "k7"); }
    record = start;
  }
}

// Ticks of the passage so far: whole sections before the current one and the
// current section's count.
std::int64_t PassageTicks(const Day& d) {
  std::int64_t t = 0;
  for (std::size_t i = 0; i < game::state::day::karaokeCues.size(); ++i) {
    if (game::state::day::karaokeCues[i] == d.karaokeTick.GetState()) return t + d.karaokeTick.Elapsed();
    t += static_cast<std::int64_t>(std::ceil(game::state::day::karaokeBars[i] * game::state::day::KARAOKE_TICKS_PER_BAR));
  }
  return -1;
}

// A window over a karaoke passage for a long while: the song stands with the
// lyrics, so they come back on the beat. The song's place is counted in the
// ticks it sounded; the lyrics' place in the passage's own ticks.
TEST_F(DayTest, AKaraokeSongStandsWithItsLyricsWhileAWindowIsOpen) {
  struct Case {
    std::string name;
    std::function<void(Day&)> open, close;
    int at;  // passage ticks when the window opens
  };
  const std::vector<Case> cases = {
      {"system menu", [](Day& d) { d.MenuWindow.Mode = "settings"; }, [](Day& d) { d.MenuWindow.Mode.clear(); }, 40},
      {"system menu across a section's end", [](Day& d) { d.MenuWindow.Mode = "save"; },
       [](Day& d) { d.MenuWindow.Mode.clear(); }, 64},
      {"quit confirmation", [](Day& d) { d.ExitConfirm = game::windowstate::confirmstate::New("exit"); },
       [](Day& d) { d.ExitConfirm.reset(); }, 100},
      {"backlog", [](Day& d) { d.IsBacklogVisible = true; }, [](Day& d) { d.IsBacklogVisible = false; }, 150},
  };
  auto& music = game::resource::CurrentMusicPlayer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = LoadDay(KaraokeScript());
    PassIntro(*d);
    ClickAway(*d);
    ASSERT_EQ(d->LetterEffect, "karaoke");
    std::int64_t song = 0;  // ticks the song has sounded
    auto step = [&] {
      Tick(*d, MouseAt(40, 40));
      if (music.AudioPlayer().IsPlaying()) ++song;
    };
    while (PassageTicks(*d) < c.at) step();
    ASSERT_EQ(music.CurrentKey(), "day.feelsright");
    const std::int64_t ahead = song - PassageTicks(*d);  // the song starts a tick after the passage

    c.open(*d);
    const auto line = CurrentLine(*d);
    const auto lyrics = PassageTicks(*d);
    for (int i = 0; i < 900; ++i) step();
    EXPECT_EQ(PassageTicks(*d), lyrics) << "the lyrics stand";
    EXPECT_EQ(CurrentLine(*d), line);
    EXPECT_EQ(song - PassageTicks(*d), ahead) << "the song stands with them";
    c.close(*d);
    for (int i = 0; i < 150; ++i) step();
    EXPECT_TRUE(music.AudioPlayer().IsPlaying());
    EXPECT_EQ(song - PassageTicks(*d), ahead) << "together again after the window";
    EXPECT_FALSE(music.IsHeld());
    ASSERT_TRUE(music.Close());
  }
}

// Outside a passage nothing waits on the song: a window leaves it playing.
TEST_F(DayTest, OutsideAKaraokePassageAWindowLeavesTheMusicPlaying) {
  auto& music = game::resource::CurrentMusicPlayer;
  auto d = LoadDay("skit,1\nplay,day,feelsright\nm,a\nm,b\n");
  PassIntro(*d);
  Ticks(*d, 3, MouseAt(40, 40));
  ASSERT_EQ(music.CurrentKey(), "day.feelsright");
  d->MenuWindow.Mode = "settings";
  for (int i = 0; i < 30; ++i) {
    Tick(*d, MouseAt(40, 40));
    ASSERT_TRUE(music.AudioPlayer().IsPlaying()) << i;
  }
  EXPECT_FALSE(music.IsHeld());
  ASSERT_TRUE(music.Close());
}

TEST_F(DayTest, SavedLetterFromAFileIsCheckedBeforeUse) {
  const std::string script = KaraokeScript();
  struct Case {
    std::string name;
    game::savedata::DayLetter letter;
    std::string wantEffect;
    std::string wantSection;
    std::int64_t wantElapsed;
  };
  const std::vector<Case> cases = {
      {"unknown section", {true, "karaoke", "chorus", 10}, "karaoke", "", 0},
      {"unknown effect", {true, "disco", "1", 10}, "karaoke", "", 0},
      {"count beyond the section", {true, "karaoke", "intro", 100000}, "karaoke", "intro", 65},
      {"negative count", {true, "karaoke", "2", -5}, "karaoke", "2", 0},
      {"not saved", {false, "", "", 0}, "karaoke", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::savedata::Data start = record;
    record.Backlog = std::vector<std::string>{"main-0", "main-1", "main-2", "main-3", "main-4"};
    record.Letter = c.letter;
    auto d = LoadDay(script);
    EXPECT_EQ(CurrentLine(*d), "k0");
    EXPECT_EQ(d->LetterEffect, c.wantEffect);
    EXPECT_EQ(d->karaokeTick.GetState(), c.wantSection);
    EXPECT_EQ(d->karaokeTick.Elapsed(), c.wantElapsed);
    record = start;
  }
}

// ---------------------------------------------------------------- the shipped days

// Plays each shipped day with changing gives; after every give, a slot saved
// on the reaction's line loads as the same day, and a restart after a death
// comes back as the day stood at its cue.
class ShippedDayTest : public DayTest {
 protected:
  std::unique_ptr<Day> Load(const game::savedata::Data& r, bool restart) {
    auto d = std::make_unique<Day>();
    auto res = d->Load(r, restart);
    EXPECT_TRUE(res) << res.error().Message();
    return d;
  }
  static bool Resting(const Day& d) {
    const auto* cur = d.Scripter.Current();
    return d.destination || d.IsDead || d.Scripter.BranchState != 0 ||
           (cur != nullptr && std::holds_alternative<game::script::Say>(*cur) && d.ShouldMessageFullyShown &&
            d.LetterEffect != "karaoke" && d.InterruptTick.GetState().empty());
  }
  // Ticks until the day waits for the player (or gives up), noting the state
  // at the restart point: the first line or interrupt after the first cue.
  void Settle(Day& d) {
    for (int i = 0; i < 1200; ++i) {
      Tick(d, MouseAt(40, 40));
      NoteCue(d);
      if (i > 2 && Resting(d)) return;
    }
  }
  void NoteCue(const Day& d) {
    if (atCue) return;
    const auto& list = d.Scripter.Scripts();
    const auto size = std::int64_t(list.size());
    bool cue = false;
    for (const auto& key : d.Scripter.Backlog) {
      const auto pos = game::scripter::KeyPosition(key, size, "day");
      if (std::holds_alternative<game::script::Cue>(list[std::size_t(pos)])) cue = true;
      else if (cue && game::script::IsContinuous(list[std::size_t(pos)])) {
        atCue.emplace(d.Survivors, d.Inventory);
        return;
      }
    }
  }
  // Drags the k-th pair of a present survivor and item (either way round).
  bool Give(Day& d, int k) {
    std::vector<std::string> faces, items;
    for (const auto& sv : d.Survivors) {
      const bool hidden = std::find(d.HiddenCharacters.begin(), d.HiddenCharacters.end(), sv.ID) != d.HiddenCharacters.end();
      if (sv.IsPresent && !hidden && sv.ID != d.PlayerCharacter) faces.push_back(sv.ID);
    }
    for (const auto& it : d.Inventory) {
      if (it.IsPresent && game::resource::AllItems().count(it.ID) > 0 &&
          std::find(items.begin(), items.end(), it.ID) == items.end()) {
        items.push_back(it.ID);
      }
    }
    if (faces.empty() || items.empty()) return false;
    const auto& face = faces[std::size_t(k) % faces.size()];
    const auto& item = items[std::size_t(k / int(faces.size())) % items.size()];
    const bool faceFirst = d.Scripter.PickOption == "face-first";
    const auto from = faceFirst ? FaceCentre(face) : ItemCentre(item);
    const auto to = faceFirst ? ItemCentre(item) : FaceCentre(face);
    Tick(d, MouseAt(from.first, from.second));
    Tick(d, MouseAt(from.first, from.second, true));
    Tick(d, MouseAt((from.first + to.first) / 2, (from.second + to.second) / 2, true));
    Tick(d, MouseAt(to.first, to.second, true));
    Tick(d, MouseAt(to.first, to.second, false));
    if (d.PickStatus() == 3) Click(d, Centre(game::layout::day::ConfirmOptions().at("yes")));
    if (d.PickStatus() < 3) return false;
    Ticks(d, 50, MouseAt(40, 40));
    return true;
  }
  void ExpectSlotLoadsTheSame(Day& live, const game::savedata::Data& start) {
    game::savedata::Data slot = start;
    live.QuickSave(slot);
    game::savedata::Data reread;
    ASSERT_TRUE(game::savedata::Decode(game::savedata::Encode(slot), reread));
    auto loaded = Load(reread, false);
    Ticks(*loaded, 100, MouseAt(40, 40));
    Ticks(live, 100, MouseAt(40, 40));
    ExpectSameDay(live, *loaded);
  }

  std::optional<std::pair<std::vector<game::savedata::Survivor>, std::vector<game::savedata::Item>>> atCue;
};

TEST_F(ShippedDayTest, EveryGiveSurvivesASlotLoadAndARestart) {
  // The start records of the shipped days.
  for (const std::string data : {"initial", "day2", "day3", "day4_vuze", "day5_shimon", "day5_vuze", "day6", "day7_g",
                                 "day7_p"}) {
    SCOPED_TRACE(data);
    auto [start, err] = game::savedata::New(data);
    ASSERT_TRUE(err) << err.error().Message();
    if (start.Progress.SceneName != "day") start.Progress = {"day", "1", ""};
    atCue.reset();
    auto d = Load(start, false);
    Tick(*d);
    ClickAway(*d);
    Ticks(*d, 6, MouseAt(40, 40));
    ASSERT_FALSE(d->IsIntro);
    Settle(*d);
    int gives = 0, deaths = 0, k = 0, loads = 0;
    for (int round = 0; round < 300 && !d->destination; ++round) {
      if (d->IsDead) {
        // What the scene does on a death.
        ASSERT_TRUE(atCue) << "died with no cue behind";
        ++deaths;
        game::savedata::Data live = start;
        d->QuickSave(live);
        d = Load(live, true);
        EXPECT_EQ(d->Survivors, atCue->first);
        EXPECT_EQ(d->Inventory, atCue->second);
        if (deaths == 3) break;
        Settle(*d);
        continue;
      }
      const auto branch = d->Scripter.BranchState;
      if (branch == 1) {
        bool talked = false;
        for (const auto& sv : d->Survivors) {
          if (sv.IsPresent && d->Scripter.IsTalkable(sv.ID)) {
            Click(*d, FaceCentre(sv.ID));
            talked = true;
            break;
          }
        }
        if (!talked) ClickAway(*d);
      } else if (branch == 2) {
        if (!d->ShouldMessageFullyShown) ClickAway(*d);
        bool gave = false;
        for (int tries = 0; tries < 12 && !gave; ++tries) gave = Give(*d, k++);
        ASSERT_TRUE(gave) << "no give took at " << d->Scripter.CurrentID();
        ++gives;
        Settle(*d);
        if (!d->IsDead && !d->destination && d->Scripter.BranchState == 0) {
          ASSERT_NO_FATAL_FAILURE(ExpectSlotLoadsTheSame(*d, start));
          ++loads;
        }
        continue;
      } else {
        ClickAway(*d);
      }
      Settle(*d);
    }
    EXPECT_GT(gives, 0);
    EXPECT_GT(loads, 0);
    EXPECT_TRUE(d->destination || deaths == 3) << "stuck at " << d->Scripter.CurrentID();
  }
}

}  // namespace

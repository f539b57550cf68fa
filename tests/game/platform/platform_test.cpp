/*
 * Drives the platform glue through a fake client, or with no client library at all, and watches
 * which calls reach the store. At a rate of 30 the periodic work falls on ticks 1, 4, 7 and so on,
 * which the expected counts rely on.
 */
#include "game/platform/platform.hpp"

#include <gtest/gtest.h>

#include "game/platform/fake_client.hpp"

namespace {

using testing_support::FakeStore;
namespace platform = game::platform;

TEST(Platform, MissingLibraryFailsInitAndPlayGoesOn) {
  platform::Reset();
  auto r = platform::Init();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("steamworks init failed: ", 0), 0u) << r.error().Message();
  EXPECT_TRUE(platform::IsWindowModeSupported());
  platform::SetAchievement("CHAPTER_1");  // only logged
  // Updates must still report success without a store.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(platform::UpdateAtRate(30));
}

TEST(Platform, InitFailureCarriesTheLibraryMessage) {
  FakeStore::ResetState();
  platform::Reset();
  FakeStore::init_result = 2;
  auto r = platform::InitWithClient(FakeStore::Client());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "steamworks init failed: result 2: no store running");
  EXPECT_TRUE(platform::IsWindowModeSupported());
}

TEST(Platform, TwoAchievementsInOneWindowGiveOneUpload) {
  FakeStore::Start();
  ASSERT_TRUE(platform::UpdateAtRate(30));  // tick 1: callbacks, nothing to upload
  EXPECT_EQ(FakeStore::callbacks, 1);
  platform::SetAchievement("CHAPTER_1");
  platform::SetAchievement("CHAPTER_2");
  (void)platform::UpdateAtRate(30);  // tick 2
  (void)platform::UpdateAtRate(30);  // tick 3
  // Both achievements wait for the next working tick, which is tick 4.
  EXPECT_EQ(FakeStore::uploads, 0);
  (void)platform::UpdateAtRate(30);  // tick 4
  EXPECT_EQ(FakeStore::uploads, 1);
  EXPECT_EQ(FakeStore::callbacks, 2);
  // Ticks 5 to 13 include three more working ticks; a finished upload must not be sent again.
  for (int i = 0; i < 9; ++i) (void)platform::UpdateAtRate(30);
  EXPECT_EQ(FakeStore::uploads, 1);
  EXPECT_EQ(FakeStore::achievements, (std::vector<std::string>{"CHAPTER_1", "CHAPTER_2"}));
}

TEST(Platform, RefusedUploadsRetryEveryThreeTicks) {
  FakeStore::Start();
  FakeStore::refuse_uploads = 3;
  platform::SetAchievement("ENDLESS");
  std::vector<int> upload_ticks;
  for (int t = 1; t <= 20; ++t) {
    int before = FakeStore::uploads;
    (void)platform::UpdateAtRate(30);
    if (FakeStore::uploads != before) upload_ticks.push_back(t);
  }
  // Ticks 1, 4 and 7 are refused and tick 10 succeeds, so the remaining ten ticks bring no further
  // upload.
  EXPECT_EQ(upload_ticks, (std::vector<int>{1, 4, 7, 10}));
}

TEST(Platform, RejectedAchievementLeadsToNoUpload) {
  FakeStore::Start();
  FakeStore::rejected.insert("NOPE");
  platform::SetAchievement("NOPE");
  // Seven updates cover the working ticks 1, 4 and 7.
  for (int i = 0; i < 7; ++i) (void)platform::UpdateAtRate(30);
  EXPECT_EQ(FakeStore::uploads, 0);
}

TEST(Platform, WindowModeOnTheHandheld) {
  FakeStore::Start();
  EXPECT_TRUE(platform::IsWindowModeSupported());
  FakeStore::on_deck = true;
  EXPECT_FALSE(platform::IsWindowModeSupported());
  platform::Reset();
}

}  // namespace

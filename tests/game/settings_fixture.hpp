// Tests that change the process-wide settings put them back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "engine/run.hpp"
#include "game/settings/settings.hpp"

namespace game::testing {

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = settings::Current(); }
  void TearDown() override { settings::Current() = saved_; }
  static void Use(const char* resolution) { settings::Current().Resolution = resolution; }

 private:
  settings::Settings saved_;
};

// The same with the video side up, for tests that make images.
class HeadlessFixture : public SettingsFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(engine::InitHeadless()); }
};

}  // namespace game::testing

/*
 * Loads the English resources, then checks the tables built from them for members and non-members,
 * so "m" is a speaker without a face.
 */
#include "game/script/game_tables.hpp"

#include <gtest/gtest.h>

#include "game/resource/resource.hpp"

namespace {

TEST(GameTables, FollowTheLoadedLanguage) {
  ASSERT_TRUE(game::resource::Load("en"));
  const auto& t = game::script::GameTables();
  EXPECT_TRUE(t.IsSpeaker("m"));
  EXPECT_TRUE(t.IsFace("zizo"));
  EXPECT_TRUE(t.IsCandidate("silent"));
  EXPECT_FALSE(t.IsSpeaker("nobody"));
  EXPECT_FALSE(t.IsFace("m"));
}

}  // namespace

// Runs the stand-in asset generator as the build does, on a small manifest,
// in a folder of its own per test (ctest runs tests side by side).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

class AssetgenTest : public ::testing::Test {
 protected:
  std::filesystem::path dir, root;  // root: the generated full_cmp folder

  void SetUp() override {
    dir = std::filesystem::path(ORIHA_BINARY_DIR) / "assetgen-test" /
          ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root = dir / "out" / "full_cmp";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }

  // The generator's exit status for the manifest text, with further
  // arguments before the manifest.
  int Run(const std::string& manifest, const std::string& args = "") {
    std::ofstream(dir / "m.txt") << manifest;
    std::string cmd = std::string(ORIHA_BINARY_DIR) + "/assetgen --out " + (dir / "out").string() + " " + args + " " +
                      (dir / "m.txt").string() + " 2>" + (dir / "err.txt").string();
    return std::system(cmd.c_str());
  }

  // The bytes of a generated file (a path below full_cmp).
  std::vector<std::uint8_t> ReadOutput(const std::string& path) const {
    std::ifstream in(root / path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace testsupport

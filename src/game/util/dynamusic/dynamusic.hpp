// Sectioned looping music: the track holds several loops one after another;
// a section requested while one plays takes over at the end of its loop.
// Read and Seek run on the audio thread, SetSection on the loop thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "game/util/music.hpp"

namespace game::util::dynamusic {

inline constexpr int channelCount = 2;
inline constexpr int bitDepthInBytesInt16 = 2;

// One loop of the track, in bytes of the decoded stream.
struct Section {
  std::int64_t LoopStart = 0;
  std::int64_t LoopLength = 0;
  std::int64_t lstart = 0;   // LoopStart down to a whole frame
  std::int64_t llength = 0;  // LoopLength down to a whole frame

  std::int64_t length() const { return lstart + llength; }  // the loop end
};

// A section looping from start to end (seconds).
Section NewSection(double bytes_per_second, double start, double end);

class Dynamusic : public engine::audio::Stream {
 public:
  // sections must hold "default", the section that loops first.
  Dynamusic(Music src, std::map<std::string, Section> sections);

  engine::Result<std::size_t> Read(std::span<std::uint8_t> buf) override;
  engine::Result<std::int64_t> Seek(std::int64_t offset, engine::audio::Whence whence) override;
  std::int64_t Length() const override { return -1; }

  // Asks for name to take over at the next loop end; a later request before
  // that end replaces this one. Safe from any thread.
  void SetSection(const std::string& name);

  // Audio-thread state, for tests.
  const std::string& CurrentSectionName() const { return currentSectionName_; }
  std::int64_t Position() const { return pos_; }

 private:
  engine::Result<void> EnsurePos();
  engine::Result<std::size_t> ReadOnce(std::span<std::uint8_t> b);
  const Section& Current() const;
  std::string TakeNextSection();

  Music src_;
  std::int64_t pos_ = -1;
  int bitDepthInBytes_ = bitDepthInBytesInt16;
  int bytesPerSample_ = bitDepthInBytesInt16 * channelCount;
  std::map<std::string, Section> sections_;
  std::string currentSectionName_ = "default";
  bool blending_ = false;
  std::vector<std::uint8_t> extra_;
  std::vector<std::uint8_t> afterLoop_;

  std::mutex next_mu_;  // the one value the loop thread hands over
  std::string nextSectionName_;
};

std::shared_ptr<Dynamusic> NewDynamusic(Music src, std::map<std::string, Section> sections);

}  // namespace game::util::dynamusic

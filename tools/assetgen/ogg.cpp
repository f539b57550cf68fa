// Stand-in sounds: Ogg Vorbis, stereo, 44100 Hz, lowest quality, made of
// simple synthesised voices so each file sounds recognisably its own.
//
//   ogg PATH SECONDS tone HZ [HZ2]       a plucked sine gliding from HZ to HZ2
//   ogg PATH SECONDS noise               a noise burst (a soft hiss when long)
//   ogg PATH SECONDS chord HZ HZ...      music: an arpeggio over a soft pad
//   ogg PATH SECONDS sections T HZ...    music whose major chord on root HZ
//                                        starts at T seconds; each later
//                                        section plays faster
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assetgen.hpp"

namespace fs = std::filesystem;

namespace assetgen {
namespace {

// Part of every stamp: bump it when the synthesis changes so old sounds are
// made again.
constexpr const char* kStampVersion = "ogg 1";

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Section {
  double start = 0;
  std::vector<double> notes;  // Hz
  double beats_per_second = 2;
};

struct Design {
  enum Kind { Tone, Noise, Music } kind = Tone;
  double seconds = 1;
  double hz = 440, hz2 = 440;
  std::vector<Section> sections;
};

// sin(2 pi x) from a table: the synthesis would otherwise cost as much as
// the encoding.
double Sine(double x) {
  static const std::array<float, 4097> table = [] {
    std::array<float, 4097> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(std::sin(2 * kPi * double(i) / 4096));
    return t;
  }();
  double f = (x - std::floor(x)) * 4096;
  auto i = static_cast<std::size_t>(f);
  double w = f - double(i);
  return table[i] * (1 - w) + table[i + 1] * w;
}

bool ParseNumber(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

std::string ParseDesign(const Line& line, Design& d) {
  if (!SafePath(line.path)) return "bad path " + line.path;
  if (line.path.size() < 4 || line.path.compare(line.path.size() - 4, 4, ".ogg") != 0) {
    return "a sound's path must end in .ogg: " + line.path;
  }
  const auto& a = line.args;
  if (a.size() < 2 || !ParseNumber(a[0], d.seconds) || d.seconds <= 0 || d.seconds > 600) {
    return "ogg: want SECONDS (0 to 600) and a voice: tone, noise, chord or sections";
  }
  const std::string& voice = a[1];
  std::vector<double> nums;
  for (std::size_t i = 2; i < a.size(); ++i) {
    double v = 0;
    if (!ParseNumber(a[i], v) || v < 0) return "ogg: not a number: " + a[i];
    nums.push_back(v);
  }
  if (voice == "tone") {
    if (nums.empty() || nums.size() > 2) return "ogg: tone HZ [HZ2]";
    d.kind = Design::Tone;
    d.hz = nums[0];
    d.hz2 = nums.size() > 1 ? nums[1] : nums[0];
  } else if (voice == "noise") {
    if (!nums.empty()) return "ogg: noise takes no numbers";
    d.kind = Design::Noise;
  } else if (voice == "chord") {
    if (nums.empty()) return "ogg: chord HZ...";
    d.kind = Design::Music;
    d.sections.push_back({0, nums, 2});
  } else if (voice == "sections") {
    if (nums.empty() || nums.size() % 2 != 0) return "ogg: sections T HZ [T HZ]...";
    d.kind = Design::Music;
    for (std::size_t i = 0; i < nums.size(); i += 2) {
      double root = nums[i + 1];
      d.sections.push_back({nums[i], {root, root * 1.25, root * 1.5, root * 2}, 1.5 + 0.75 * double(i / 2)});
    }
  } else {
    return "ogg: unknown voice " + voice;
  }
  return "";
}

// Fills left/right samples (-1..1) for frames [from, from + n).
void Render(const Design& d, std::int64_t from, int n, std::mt19937& rng, float* left, float* right) {
  std::uniform_real_distribution<float> white(-1, 1);
  const double total = d.seconds;
  for (int i = 0; i < n; ++i) {
    double t = double(from + i) / kRate;
    double l = 0, r = 0;
    if (d.kind == Design::Tone) {
      // Phase of a linear glide: integral of the frequency.
      double k = (d.hz2 - d.hz) / total;
      double cycles = d.hz * t + 0.5 * k * t * t;
      double env = std::min(1.0, t * 200) * std::exp(-3.0 * t / total);
      l = r = 0.5 * env * Sine(cycles);
    } else if (d.kind == Design::Noise) {
      double env = total <= 3 ? std::exp(-5.0 * t / total) : 0.25;
      l = env * white(rng) * 0.5;
      r = env * white(rng) * 0.5;
    } else {
      const Section* s = &d.sections.front();
      for (const auto& sec : d.sections) {
        if (t >= sec.start) s = &sec;
      }
      double local = t - s->start;
      double step = local * s->beats_per_second * 2;  // eighth notes
      auto index = static_cast<std::size_t>(step);
      double within = (step - double(index)) / (s->beats_per_second * 2);
      double note = s->notes[index % s->notes.size()];
      double pluck = std::exp(-8.0 * within) * Sine(note * 2 * local);
      double pad = 0;
      for (double f : s->notes) pad += Sine(f * t);
      pad *= 0.12 / double(s->notes.size());
      double pan = (index % 2 == 0) ? 0.7 : 0.3;
      double fade = std::min(1.0, t * 50);
      l = fade * (pad + 0.35 * pluck * (1 - pan));
      r = fade * (pad + 0.35 * pluck * pan);
    }
    left[i] = static_cast<float>(l);
    right[i] = static_cast<float>(r);
  }
}

std::string Encode(const Design& d, const fs::path& out) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, -0.1f) != 0) {
    vorbis_info_clear(&vi);
    return "ogg: encoder setup failed";
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);

  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  auto write_page = [&file](const ogg_page& og) {
    file.write(reinterpret_cast<const char*>(og.header), og.header_len);
    file.write(reinterpret_cast<const char*>(og.body), og.body_len);
  };
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) write_page(og);

  std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(out.filename().string())));
  const auto frames = static_cast<std::int64_t>(d.seconds * kRate);
  constexpr int kChunk = 4096;
  std::int64_t done = 0;
  for (;;) {
    int n = static_cast<int>(std::min<std::int64_t>(kChunk, frames - done));
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      Render(d, done, n, rng, buf[0], buf[1]);
      done += n;
    }
    vorbis_analysis_wrote(&vd, n > 0 ? n : 0);  // 0 marks the end of the stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) write_page(og);
      }
    }
    if (n <= 0) break;
  }
  while (ogg_stream_flush(&os, &og) != 0) write_page(og);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  if (!file) return "ogg: cannot write " + out.string();
  return "";
}

// Encoding is the slow part of the whole tree, so files are encoded on a
// few worker threads while the manifest goes on; the pool drains when the
// generator exits and turns any failure into a failing exit code.
class EncodePool {
 public:
  EncodePool() {
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~EncodePool() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
    }
    cv_.notify_all();
    for (auto& w : workers_) w.join();
    if (failed_) {
      std::cerr.flush();
      std::_Exit(1);
    }
  }
  EncodePool(const EncodePool&) = delete;
  EncodePool& operator=(const EncodePool&) = delete;

  void Add(std::function<std::string()> job, std::string where) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back({std::move(job), std::move(where)});
    }
    cv_.notify_one();
  }

 private:
  struct Job {
    std::function<std::string()> run;
    std::string where;
  };

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      std::string err = job.run();
      if (!err.empty()) {
        std::lock_guard lock(mu_);
        std::cerr << job.where << ": " << err << "\n";
        failed_ = true;
      }
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool closing_ = false;
  bool failed_ = false;
  std::vector<std::thread> workers_;
};

EncodePool& Pool() {
  static EncodePool pool;
  return pool;
}

std::string Generate(const Line& line, const fs::path& root) {
  Design d;
  if (std::string err = ParseDesign(line, d); !err.empty()) return err;
  fs::path out = root / line.path;
  // The stamp beside the output: a dotfile, so it is never packed.
  fs::path stamp = out.parent_path() / ("." + out.filename().string() + ".line");
  std::string want = std::string(kStampVersion) + "\n" + line.text + "\n";
  {
    std::ifstream in(stamp, std::ios::binary);
    std::stringstream seen;
    seen << in.rdbuf();
    if (seen.str() == want && fs::exists(out)) return "";
  }
  std::error_code ec;
  fs::create_directories(out.parent_path(), ec);
  if (ec) return "cannot make folder for " + line.path + ": " + ec.message();
  fs::remove(stamp, ec);
  Pool().Add(
      [d, out, stamp, want] {
        if (std::string err = Encode(d, out); !err.empty()) return err;
        std::ofstream(stamp, std::ios::binary | std::ios::trunc) << want;
        return std::string();
      },
      line.manifest + ":" + std::to_string(line.number));
  return "";
}

}  // namespace

ORIHA_GENERATOR("ogg", Generate);

}  // namespace assetgen

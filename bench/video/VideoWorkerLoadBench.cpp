// How far the picture a deck shows lags its position when every core is
// busy. A generated 1280 x 720 H.264 music video (25 pictures a second, 40 s)
// plays on deck A's source renderer with its decode worker at its own lowest
// priority; a deck clock moves the position in real time, and every 20 ms
// the picture the render thread would show (CopyCurrentFrame) is compared
// with the position, for 20 s. Ours: with one spinning thread per core at
// normal priority. The peer, measured in the same run: the same without the
// spinning threads. Reported for both: the share of samples within 3
// pictures of the position, the worst distance and the mean (in pictures),
// the longest stretch more than 3 pictures away (seconds), and the decode
// worker's share of one core; ratio = our share within 3 pictures / the
// peer's (1 = the load costs nothing).
// Run on a quiet machine: other work on it loads the peer too.
#include <benchmark/benchmark.h>
#include <time.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/deck/AudioSignalSource.h"
#include "support/FfmpegTool.h"
#include "video/VideoSourceRenderer.h"

namespace {

constexpr double kPicturesPerSecond = 25.0;
constexpr double kRunSeconds = 20.0;
constexpr double kNear = 3.0;  // pictures

using Clock = std::chrono::steady_clock;

// A deck playing at rate 1 from the moment it is started.
class PlayingDeck : public CAudioSignalSource {
 public:
  void Render(float*, int) override {}
  void RenderInt16(short*, int) override {}
  float GetBPM() override { return 0.0f; }
  int GetPosition() override {
    return static_cast<int>(std::chrono::duration<double>(Clock::now() - FStart).count() * kSourceRate);
  }
  int GetLength() override { return kSourceRate * 40; }
  void PrepareRender(int) override {}
  Clock::time_point FStart = Clock::now();
};

struct Figures {
  double within = 0.0;  // share of samples
  double worst = 0.0;   // pictures
  double mean = 0.0;
  double longestAway = 0.0;  // seconds
  double workerShare = 0.0;  // of one core
};

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

const std::string& Video() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "hm_bench_worker_load.mp4").string();
    if (!std::filesystem::exists(file) &&
        !hmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=40,noise=alls=3:allf=t",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=40", "-c:v", "libx264", "-preset",
                            "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file}))
      return std::string();
    return file;
  }();
  return path;
}

// One play of the video with `spinners` busy threads beside it.
bool Play(int spinners, Figures* out) {
  std::atomic<bool> stop{false};
  std::atomic<double> spun{0.0};  // the spinners' processor seconds
  std::vector<std::thread> load;
  for (int i = 0; i < spinners; ++i)
    load.emplace_back([&] {
      volatile unsigned long n = 0;
      while (!stop.load(std::memory_order_relaxed)) n = n + 1;
      const double own = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      for (double was = spun.load(); !spun.compare_exchange_weak(was, was + own);) {
      }
    });
  CQVCodecChain chain(0);
  PlayingDeck deck;
  CVideoSourceRenderer renderer(0, 1, &deck);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  bool ok = chain.Open(wxString::FromUTF8(Video()), &request, 0, 4096) == 1;
  ok = ok && (renderer.TakeDecoderRequests(1) & kVideoRequestStart) != 0 && renderer.IsStarted();
  if (ok) {
    std::vector<unsigned char> picture(static_cast<size_t>(renderer.GetPictureWidth()) *
                                       renderer.GetPictureHeight() * 4);
    deck.FStart = Clock::now();
    const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), sampler = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double shown = -1.0, awaySince = -1.0, sum = 0.0;
    int samples = 0, near = 0;
    *out = Figures{};
    for (double now = 0.0; now < kRunSeconds;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      double time = 0.0;
      // No picture near enough: the previous one stays on the output.
      if (renderer.CopyCurrentFrame(picture.data(), picture.size(), &time)) shown = time;
      now = renderer.GetPositionSeconds();
      const double away = shown < 0.0 ? now * kPicturesPerSecond : std::fabs(now - shown) * kPicturesPerSecond;
      ++samples;
      sum += away;
      out->worst = std::max(out->worst, away);
      if (away <= kNear) {
        ++near;
        awaySince = -1.0;
      } else {
        if (awaySince < 0.0) awaySince = now;
        out->longestAway = std::max(out->longestAway, now - awaySince);
      }
    }
    out->within = samples ? static_cast<double>(near) / samples : 0.0;
    out->mean = samples ? sum / samples : 0.0;
    const double seconds = std::chrono::duration<double>(Clock::now() - deck.FStart).count();
    stop = true;
    for (std::thread& t : load) t.join();
    // All but the spinners and this thread: the worker.
    out->workerShare = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process - spun.load() -
                        (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - sampler)) /
                       seconds;
  }
  stop = true;
  for (std::thread& t : load)
    if (t.joinable()) t.join();
  renderer.Stop();
  chain.Close();
  return ok;
}

void BM_DeckPictureWithEveryCoreBusy(benchmark::State& state) {
  if (Video().empty()) {
    state.SkipWithError("ffmpeg with libx264 is needed to make the video");
    return;
  }
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  Figures ours, peer;
  for (auto _ : state) {
    if (!Play(cores, &ours) || !Play(0, &peer)) {
      state.SkipWithError("the video does not play");
      return;
    }
  }
  state.counters["within3"] = ours.within;
  state.counters["worst"] = ours.worst;
  state.counters["mean"] = ours.mean;
  state.counters["longest_away_s"] = ours.longestAway;
  state.counters["peer_within3"] = peer.within;
  state.counters["peer_worst"] = peer.worst;
  state.counters["peer_mean"] = peer.mean;
  state.counters["peer_longest_away_s"] = peer.longestAway;
  state.counters["worker_share"] = ours.workerShare;
  state.counters["peer_worker_share"] = peer.workerShare;
  state.counters["ratio"] = peer.within > 0.0 ? ours.within / peer.within : 0.0;
}
BENCHMARK(BM_DeckPictureWithEveryCoreBusy)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

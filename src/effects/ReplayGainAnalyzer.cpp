/*
 * Turns audio into a loudness histogram and reads a gain from it. AnalyzeSamples runs the input
 * through two recursive filters in series, sums the squared result over 50 ms windows and counts
 * each finished window in the title histogram. GetTitleGain evaluates that histogram, adds it to
 * the album's and starts afresh; GetAlbumGain evaluates the accumulated one. Filter histories and
 * the partly filled window carry over between calls, so a title may arrive in blocks of any
 * length. Init or ResetSampleFrequency must first accept the rate, and a title has to be closed
 * with GetTitleGain before a rate change, which clears its counts.
 */
#include "effects/ReplayGainAnalyzer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

constexpr int kYuleOrder = 10;
constexpr int kButterOrder = 2;

// The proposal's equal-loudness filters, one row per supported rate:
// numerator b0..b10 and denominator 1, a1..a10 of the Yule-Walker filter,
// then b0..b2 and 1, a1, a2 of the Butterworth high-pass.
struct EqualLoudness {
  int rate;
  float yuleB[kYuleOrder + 1];
  // The leading 1 keeps index k equal to a delay of k samples; RunIir starts at k = 1 and does not
  // read it.
  float yuleA[kYuleOrder + 1];
  float butterB[kButterOrder + 1];
  float butterA[kButterOrder + 1];
};

// Rows are found by exact rate, so their order is free. A row above 48,000 would also need step
// and out buffers that hold kOrder plus rate / 20 samples.
const EqualLoudness kFilters[] = {
    {48000,
     {0.03857599435200f, -0.02160367184185f, -0.00123395316851f, -0.00009291677959f, -0.01655260341619f,
      0.02161526843274f, -0.02074045215285f, 0.00594298065125f, 0.00306428023191f, 0.00012025322027f,
      0.00288463683916f},
     {1.0f, -3.84664617118067f, 7.81501653005538f, -11.34170355132042f, 13.05504219327545f,
      -12.28759895145294f, 9.48293806319790f, -5.87257861775999f, 2.75465861874613f, -0.86984376593551f,
      0.13919314567432f},
     {0.98621192462708f, -1.97242384925416f, 0.98621192462708f},
     {1.0f, -1.97223372919527f, 0.97261396931306f}},
    {44100,
     {0.05418656406430f, -0.02911007808948f, -0.00848709379851f, -0.00851165645469f, -0.00834990904936f,
      0.02245293253339f, -0.02596338512915f, 0.01624864962975f, -0.00240879051584f, 0.00674613682247f,
      -0.00187763777362f},
     {1.0f, -3.47845948550071f, 6.36317777566148f, -8.54751527471874f, 9.47693607801280f, -8.81498681370155f,
      6.85401540936998f, -4.39470996079559f, 2.19611684890774f, -0.75104302451432f, 0.13149317958808f},
     {0.98500175787242f, -1.97000351574484f, 0.98500175787242f},
     {1.0f, -1.96977855582618f, 0.97022847566350f}},
    {32000,
     {0.15457299681924f, -0.09331049056315f, -0.06247880153653f, 0.02163541888798f, -0.05588393329856f,
      0.04781476674921f, 0.00222312597743f, 0.03174092540049f, -0.01390589421898f, 0.00651420667831f,
      -0.00881362733839f},
     {1.0f, -2.37898834973084f, 2.84868151156327f, -2.64577170229825f, 2.23697657451713f, -1.67148153367602f,
      1.00595954808547f, -0.45953458054983f, 0.16378164858596f, -0.05032077717131f, 0.02347897407020f},
     {0.97938932735214f, -1.95877865470428f, 0.97938932735214f},
     {1.0f, -1.95835380975398f, 0.95920349965459f}},
    {24000,
     {0.30296907319327f, -0.22613988682123f, -0.08587323730772f, 0.03282930172664f, -0.00915702933434f,
      -0.02364141202522f, -0.00584456039913f, 0.06276101321749f, -0.00000828086748f, 0.00205861885564f,
      -0.02950134983287f},
     {1.0f, -1.61273165137247f, 1.07977492259970f, -0.25656257754070f, -0.16276719120440f, -0.22638893773906f,
      0.39120800788284f, -0.22138138954925f, 0.04500235387352f, 0.02005851806501f, 0.00302439095741f},
     {0.97531843204928f, -1.95063686409857f, 0.97531843204928f},
     {1.0f, -1.95002759149878f, 0.95124613669835f}},
    {22050,
     {0.33642304856132f, -0.25572241425570f, -0.11828570177555f, 0.11921148675203f, -0.07834489609479f,
      -0.00469977914380f, -0.00589500224440f, 0.05724228140351f, 0.00832043980773f, -0.01635381384540f,
      -0.01760176568150f},
     {1.0f, -1.49858979367799f, 0.87350271418188f, 0.12205022308084f, -0.80774944671438f, 0.47854794562326f,
      -0.12453458140019f, -0.04067510197014f, 0.08333755284107f, -0.04237348025746f, 0.02977207319925f},
     {0.97316523498161f, -1.94633046996323f, 0.97316523498161f},
     {1.0f, -1.94561023566527f, 0.94705070426118f}},
    {16000,
     {0.44915256608450f, -0.14351757464547f, -0.22784394429749f, -0.01419140100551f, 0.04078262797139f,
      -0.12398163381748f, 0.04097565135648f, 0.10478503600251f, -0.01863887810927f, -0.03193428438915f,
      0.00541907748707f},
     {1.0f, -0.62820619233671f, 0.29661783706366f, -0.37256372942400f, 0.00213767857124f, -0.42029820170918f,
      0.22199650564824f, 0.00613424350682f, 0.06747620744683f, 0.05784820375801f, 0.03222754072173f},
     {0.96454515552826f, -1.92909031105652f, 0.96454515552826f},
     {1.0f, -1.92783286977036f, 0.93034775234268f}},
    {12000,
     {0.56619470757641f, -0.75464456939302f, 0.16242137742230f, 0.16744243493672f, -0.18901604199609f,
      0.30931782841830f, -0.27562961986224f, 0.00647310677246f, 0.08647503780351f, -0.03788984554840f,
      -0.00588215443421f},
     {1.0f, -1.04800335126349f, 0.29156311971249f, -0.26806001042947f, 0.00819999645858f, 0.45054734505008f,
      -0.33032403314006f, 0.06739368333110f, -0.04784254229033f, 0.01639907836189f, 0.01807364323573f},
     {0.96009142950541f, -1.92018285901082f, 0.96009142950541f},
     {1.0f, -1.91858953033784f, 0.92177618768381f}},
    {11025,
     {0.58100494960553f, -0.53174909058578f, -0.14289799034253f, 0.17520704835522f, 0.02377945217615f,
      0.15558449135573f, -0.25344790059353f, 0.01628462406333f, 0.06920467763959f, -0.03721611395801f,
      -0.00749618797172f},
     {1.0f, -0.51035327095184f, -0.31863563325245f, -0.20256413484477f, 0.14728154134330f, 0.38952639978999f,
      -0.23313271880868f, -0.05246019024463f, -0.02505961724053f, 0.02442357316099f, 0.01818801111503f},
     {0.95856916599601f, -1.91713833199203f, 0.95856916599601f},
     {1.0f, -1.91542108074780f, 0.91885558323625f}},
    {8000,
     {0.53648789255105f, -0.42163034350696f, -0.00275953611929f, 0.04267842219415f, -0.10214864179676f,
      0.14590772289388f, -0.02459864859345f, -0.11202315195388f, -0.04060034127000f, 0.04788665548180f,
      -0.02217936801134f},
     {1.0f, -0.25049871956020f, -0.43193942311114f, -0.03424681017675f, -0.04678328784242f, 0.26408300200955f,
      0.15113130533216f, -0.17556493366449f, -0.18823009262115f, 0.05477720428674f, 0.04704409688120f},
     {0.94597685600279f, -1.89195371200558f, 0.94597685600279f},
     {1.0f, -1.88903307939452f, 0.89487434461664f}},
};

// Direct form I in float; input[-order..-1] and output[-order..-1] hold the
// history.
void RunIir(const float* input, float* output, int count, const float* b, const float* a, int order) {
  for (int i = 0; i < count; ++i) {
    float y = input[i] * b[0];
    // At i = 0 this reads up to order samples before both pointers, so callers pass pointers into
    // buffers with history in front. Each float step rounds, so regrouping the terms changes the
    // last bits of the result.
    for (int k = 1; k <= order; ++k) y = y - output[i - k] * a[k] + input[i - k] * b[k];
    output[i] = y;
  }
}

double SumOfSquares(const float* v, int n) {
  double sum = 0.0;
  // The odd samples go first so that the main loop sees whole groups of 16: n = 35 takes 3 singly,
  // then groups from 3 and 19. Squares are widened to double before multiplying.
  const int rest = n % 16;
  for (int i = 0; i < rest; ++i) sum += static_cast<double>(v[i]) * v[i];
  for (int i = rest; i < n; i += 16) {
    double group = 0.0;
    for (int k = 0; k < 16; ++k) group += static_cast<double>(v[i + k]) * v[i + k];
    sum += group;
  }
  return sum;
}

}  // namespace

int ReplayGainAnalyzer::Init(int rate) {
  if (!ResetSampleFrequency(rate)) return 0;
  // The album counts are cleared here and not in ResetSampleFrequency, so an album can continue
  // across titles of different rates.
  std::memset(FAlbum, 0, sizeof FAlbum);
  return 1;
}

// Clears just the kOrder samples in front of each buffer. In step and out these are the history of
// a window's first sample, so the clearing belongs together with setting FInWindow to 0.
void ReplayGainAnalyzer::ClearHistories() {
  for (Side* side : {&FLeft, &FRight}) {
    std::memset(side->pre, 0, sizeof(float) * kOrder);
    std::memset(side->step, 0, sizeof(float) * kOrder);
    std::memset(side->out, 0, sizeof(float) * kOrder);
  }
}

int ReplayGainAnalyzer::ResetSampleFrequency(int rate) {
  ClearHistories();
  int index = -1;
  for (int i = 0; i < static_cast<int>(std::size(kFilters)); ++i)
    if (kFilters[i].rate == rate) index = i;
  if (index < 0) return 0;
  FRateIndex = index;
  // Rounded up to whole samples: 11,025 Hz gives 551.25, hence 552.
  FWindowLength = static_cast<int>(std::ceil(rate * 0.05));
  FLeftSum = FRightSum = 0.0;
  FInWindow = 0;
  // Both sides now have equal, zeroed histories, so the right one need not be computed until
  // stereo input arrives.
  FRightMirrorsLeft = true;
  std::memset(FTitle, 0, sizeof FTitle);
  return 1;
}

void ReplayGainAnalyzer::FilterYule(const float* input, float* output, int count, const float* b, const float* a) {
  RunIir(input, output, count, b, a, kYuleOrder);
}

void ReplayGainAnalyzer::FilterButter(const float* input, float* output, int count, const float* b,
                                      const float* a) {
  RunIir(input, output, count, b, a, kButterOrder);
}

int ReplayGainAnalyzer::AnalyzeSamples(const float* left, const float* right, int count, int channels) {
  if (count <= 0) return 1;
  if (channels != 1 && channels != 2) return 0;
  // With a window length of 0 the loop below would take empty pieces and not advance.
  if (FWindowLength <= 0 || FInWindow > FWindowLength) return 0;
  // Mono input after stereo still runs both sides, because their histories differ; the right one
  // then reads the same samples.
  if (channels == 1) right = left;
  // Mono input while the right side mirrors the left: the right side would
  // repeat the left's arithmetic on the same values, so only the left runs.
  // Stereo input brings the right side up to date first.
  const bool mirror = channels == 1 && FRightMirrorsLeft;
  // The copy covers the history and the FInWindow samples filtered so far, plus the running sum,
  // as if the right side had been computed all along.
  if (!mirror && FRightMirrorsLeft) {
    std::memcpy(FRight.pre, FLeft.pre, sizeof(float) * kOrder);
    std::memcpy(FRight.step, FLeft.step, sizeof(float) * (kOrder + FInWindow));
    std::memcpy(FRight.out, FLeft.out, sizeof(float) * (kOrder + FInWindow));
    FRightSum = FLeftSum;
  }
  // Once false, this stays false through later mono calls, until GetTitleGain or an accepted
  // ResetSampleFrequency sets it again.
  FRightMirrorsLeft = mirror;
  const int sideCount = mirror ? 1 : 2;
  const EqualLoudness& filter = kFilters[FRateIndex];

  // The first kOrder samples are filtered from the pre-buffer, behind the
  // last inputs of the previous call.
  const int head = count < kOrder ? count : kOrder;
  std::memcpy(FLeft.pre + kOrder, left, sizeof(float) * head);
  std::memcpy(FRight.pre + kOrder, right, sizeof(float) * head);

  int pos = 0;
  while (pos < count) {
    // A piece ends at the end of the input, the window or the pre-buffered head, whichever comes
    // first. With kOrder 10, an empty window of 2,205 and 3,000 samples, the pieces are 10, 2,195
    // and 795.
    int n = count - pos < FWindowLength - FInWindow ? count - pos : FWindowLength - FInWindow;
    const float* in[2];
    if (pos < kOrder) {
      in[0] = FLeft.pre + kOrder + pos;
      in[1] = FRight.pre + kOrder + pos;
      if (n > kOrder - pos) n = kOrder - pos;
    } else {
      // From here on the samples before pos lie in the caller's own array and serve as the
      // filter's input history.
      in[0] = left + pos;
      in[1] = right + pos;
    }
    Side* sides[2] = {&FLeft, &FRight};
    double* sums[2] = {&FLeftSum, &FRightSum};
    for (int s = 0; s < sideCount; ++s) {
      float* step = sides[s]->step + kOrder + FInWindow;
      float* out = sides[s]->out + kOrder + FInWindow;
      // The first filter's output is kept in step because the second needs its past values as
      // input history; both write at the same offset in the window.
      FilterYule(in[s], step, n, filter.yuleB, filter.yuleA);
      FilterButter(step, out, n, filter.butterB, filter.butterA);
      *sums[s] += SumOfSquares(out, n);
    }
    pos += n;
    FInWindow += n;
    if (FInWindow == FWindowLength) {
      const double rightSum = mirror ? FLeftSum : FRightSum;
      // Mean square of the two channels in hundredths of a decibel: 1,000,000 gives 6,000, that is
      // 60 dB. The tiny addend keeps log10 off zero, so silence comes to about -37,000 and lands
      // in bin 0.
      const double level = 1000.0 * std::log10((FLeftSum + rightSum) / FWindowLength * 0.5 + 1e-37);
      // Truncated toward zero and kept inside the histogram (NaN from bad
      // input counts as the lowest level).
      const int bin = !(level > 0.0) ? 0 : level >= kBins ? kBins - 1 : static_cast<int>(level);
      ++FTitle[bin];
      FLeftSum = FRightSum = 0.0;
      for (int s = 0; s < sideCount; ++s) {
        // The window occupies kOrder to kOrder + FWindowLength - 1, so its last kOrder samples
        // start at FWindowLength. They become the history of the next window.
        std::memmove(sides[s]->step, sides[s]->step + FWindowLength, sizeof(float) * kOrder);
        std::memmove(sides[s]->out, sides[s]->out + FWindowLength, sizeof(float) * kOrder);
      }
      FInWindow = 0;
    }
  }

  // Keep the last kOrder inputs for the next call.
  for (int s = 0; s < sideCount; ++s) {
    float* pre = s == 0 ? FLeft.pre : FRight.pre;
    const float* samples = s == 0 ? left : right;
    if (count < kOrder) {
      // A short block replaces part of the history: with kOrder 10 and 4 new samples, the newest 6
      // old ones move to the front and the 4 follow. The ranges can overlap, hence memmove.
      std::memmove(pre, pre + count, sizeof(float) * (kOrder - count));
      std::memcpy(pre + kOrder - count, samples, sizeof(float) * count);
    } else {
      std::memcpy(pre, samples + count - kOrder, sizeof(float) * kOrder);
    }
  }
  return 1;
}

// Finds the level that about the loudest 5 % of windows reach, by counting down from the top bin.
// With 150 windows upper starts at 8 (7.5 rounded up), and the bin holding the 8th loudest
// decides. Bin 7,000 means 70 dB and gives 64.82 - 70 = -5.18.
float ReplayGainAnalyzer::AnalyzeResult(const uint32_t* histogram, int bins) {
  uint64_t total = 0;
  for (int i = 0; i < bins; ++i) total += histogram[i];
  if (total == 0) return kReplayGainNotEnoughSamples;
  int64_t upper = static_cast<int64_t>(std::ceil(static_cast<double>(total) * (1.0 - 0.95)));
  int i = bins - 1;
  // Stops at bin 0 without counting it: if the bins above fall short, the answer is bin 0 anyway.
  for (; i > 0; --i) {
    upper -= histogram[i];
    if (upper <= 0) break;
  }
  return 64.82f - static_cast<float>(i) / 100.0f;
}

// The gain is taken before the counts move to the album. An unfinished window is dropped, while
// rate and window length stay, so the next title at the same rate can follow directly.
float ReplayGainAnalyzer::GetTitleGain() {
  const float gain = AnalyzeResult(FTitle, kBins);
  for (int i = 0; i < kBins; ++i) {
    FAlbum[i] += FTitle[i];
    FTitle[i] = 0;
  }
  ClearHistories();
  FLeftSum = FRightSum = 0.0;
  FInWindow = 0;
  FRightMirrorsLeft = true;
  return gain;
}

// Covers the titles already closed by GetTitleGain and changes nothing, so it may be asked again
// after further titles.
float ReplayGainAnalyzer::GetAlbumGain() { return AnalyzeResult(FAlbum, kBins); }

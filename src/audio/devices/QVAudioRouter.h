#pragma once
// Connects the engine to the sound devices: owns the main device and the
// optional headphone device, the seven bus buffers, the headphone ring
// between the two device threads and the recorder. On every buffer of the
// main device it renders the mixer and adds each bus to the device channels
// the routing matrix names, and it copies device input into the live inputs.
//
// Threads: OpenDevices, ReopenDevices, Close and the setters on the GUI
// thread; the main callbacks on the main device's thread, the headphone
// callbacks on the headphone device's thread. Routes are published whole (a
// pair is one atomic word).
#include <atomic>
#include <cstdint>
#include <memory>

class CQVAudioMixer;
class CQVAudioDevice;
class CQVRecorder;
class CLiveInputSource;
class QVRingBuffer;

// Renders the buses: deck buses 0..3, the sampler and microphone bus, the cue
// (headphone) bus and the master bus, frames stereo frames each.
using TQVBusRenderFn = void (*)(void* context, float* deckBuses[4], float* samplerMicBus, float* cueBus,
                                float* masterBus, int frames);
// The mixer's own renderer (the router's default when it has a mixer).
void RenderMixerBuses(void* mixer, float* deckBuses[4], float* samplerMicBus, float* cueBus, float* masterBus,
                      int frames);

class CQVAudioRouter {
 public:
  static constexpr int kBusFrames = 4800;
  static constexpr int kSliceFrames = 4410;   // frames per render and per live-input write
  static constexpr int kInputStoreFrames = 16384;
  static constexpr int kHeadphoneRingBytes = 153600;
  static constexpr int kDefaultBufferFrames = 2048;
  enum { kBusDeck0 = 0, kBusSamplerMic = 4, kBusHeadphone = 5, kBusMaster = 6, kBusCount = 7 };
  enum { kInputMic = 4, kInputCount = 5 };

  struct TRoutePair {
    int FLeft = -1;
    int FRight = -1;
    bool IsMono() const { return FLeft >= 0 && FLeft == FRight; }
    bool operator==(const TRoutePair& other) const { return FLeft == other.FLeft && FRight == other.FRight; }
  };

  // lineInputs: the four line inputs (may be null); reserved is 0.
  CQVAudioRouter(CQVAudioMixer* mixer, CLiveInputSource* const* lineInputs, CLiveInputSource* micInput,
                 int reserved = 0);
  ~CQVAudioRouter();
  CQVAudioRouter(const CQVAudioRouter&) = delete;
  CQVAudioRouter& operator=(const CQVAudioRouter&) = delete;

  // Replaces how the buses are rendered (tests: a stub mixer); null fn: none.
  void SetBusRenderer(TQVBusRenderFn fn, void* context);

  int OpenDevices(int mainIndex, int headphoneIndex, int bufferFrames, void* window, int force);
  int ReopenDevices();
  void Close();

  void SetDeckOutput(int deck, int n);
  void SetSamplerMicOutput(int n);
  void SetHeadphoneOutput(int n);
  void SetZoneOutput(int zone, int n);
  void SetDeckInput(int deck, int n);
  void SetMicrophoneInput(int n);

  int GetOutputLatency() const;
  int StartRecording(const char* utf8Path);
  void StopRecording();
  int IsRecording() const;
  int GetRecordingFailed() const { return FRecordingFailed.load(); }
  CQVRecorder* GetRecorder() const { return FRecorder.get(); }

  int ReadHeadphoneRing(float* out, int frames);

  // The device callbacks; user is the router.
  static void MainInputCallback(const float* input, int frames, int channels, void* user);
  static int MainOutputCallback(float* output, int frames, int channels, void* user);
  static void HeadphoneInputCallback(const float* input, int frames, int channels, void* user);
  static int HeadphoneOutputCallback(float* output, int frames, int channels, void* user);

  // The steps themselves (the callbacks call them).
  int OutputStep(float* output, int frames, int channels);
  int InputStep(const float* input, int frames, int channels);

  static TRoutePair DecodeRouteValue(int n, int channels);

  int GetMasterMode() const { return FMasterMode.load(); }
  int GetOutputChannelCount() const { return FOutputChannels.load(); }
  int GetInputChannelCount() const { return FInputChannels.load(); }
  TRoutePair GetDeckOutput(int deck) const;
  TRoutePair GetSamplerMicOutput() const { return Load(FOutputPairs[kBusSamplerMic]); }
  TRoutePair GetHeadphoneOutput() const { return Load(FHeadphonePair); }
  CQVAudioDevice* GetMainDevice() const { return FMainDevice.get(); }
  CQVAudioDevice* GetHeadphoneDevice() const { return FHeadphoneDevice.get(); }
  int GetMainIndex() const { return FMainIndex; }
  int GetHeadphoneIndex() const { return FHeadphoneIndex; }
  const float* GetBus(int bus) const { return FBuses[bus].get(); }

 private:
  static uint64_t Pack(TRoutePair pair);
  static TRoutePair Load(const std::atomic<uint64_t>& word);
  void UpdateMasterMode();
  // Adds one bus sample pair to channel i through a route.
  static void AddThroughPair(float* out, int channel, TRoutePair pair, float left, float right);
  // Copies frames of the input store from frame `from` into the live inputs.
  void DeliverInput(int from, int frames);

  std::unique_ptr<CQVAudioDevice> FMainDevice;
  std::unique_ptr<CQVAudioDevice> FHeadphoneDevice;
  CQVAudioMixer* FMixer = nullptr;
  TQVBusRenderFn FRender = nullptr;
  void* FRenderContext = nullptr;
  CLiveInputSource* FInputs[kInputCount] = {};
  bool FHasInputs = false;
  std::unique_ptr<CQVRecorder> FRecorder;
  int FMainIndex = -1;
  int FHeadphoneIndex = -1;
  int FBufferFrames = kDefaultBufferFrames;
  void* FWindow = nullptr;
  // Deck pairs 0..3 and the sampler and microphone pair.
  std::atomic<uint64_t> FOutputPairs[5];
  std::atomic<uint64_t> FHeadphonePair;
  std::atomic<uint64_t> FInputPairs[kInputCount];
  std::unique_ptr<float[]> FBuses[kBusCount];
  std::unique_ptr<QVRingBuffer> FHeadphoneRing;
  // Device input per destination (stereo), so that a device buffer longer
  // than a live input's is handed over slice by slice as the output renders.
  std::unique_ptr<float[]> FInputStore[kInputCount];
  int FInputStoreFrames = 0;
  std::atomic<int> FOutputChannels{0};
  std::atomic<int> FInputChannels{0};
  std::atomic<int> FMasterMode{0};
  std::atomic<int> FRecordingFailed{0};
  // Set while a headphone device exists; read by the main device's thread.
  std::atomic<int> FHeadphoneActive{0};
};

/*
 * Lists the ALSA output devices PortAudio reports, pairs each with a matching input where one
 * exists, and opens streams on them. Enumeration initialises PortAudio if needed and rebuilds a
 * table whose positions are the indexes the lookups and Open take. An open stream owns a processor
 * that PortAudio's callback reaches through a raw pointer, so the stream must be closed before the
 * processor goes. One flag records whether PortAudio is initialised, and the stream and format
 * calls depend on it.
 */
#include "audio/devices/PortAudioBackend.h"

#include <portaudio.h>
#include <strings.h>

#include <atomic>
#include <cmath>

#include "audio/devices/PortAudioProcessor.h"
#include "common/DebugLog.h"
#include "common/TextHelpers.h"

namespace {

constexpr char kNameSuffix[] = " (ALSA)";
constexpr size_t kMaxNameBytes = 255;

std::vector<TQVPortAudioDevice> g_paDevices;
// PortAudio counts its initialisations, so this flag keeps Pa_Initialize and Pa_Terminate in
// matching pairs however often the list is rebuilt.
bool g_paInitialised = false;
// When set, it supplies the device list in place of PortAudio, which enumeration then does not
// initialise.
QVPortAudioDeviceSource g_paSource = nullptr;

// The pointer is valid until the table is next rebuilt or cleared.
const TQVPortAudioDevice* EntryAt(int index) {
  if (index < 0 || index >= static_cast<int>(g_paDevices.size())) return nullptr;
  return &g_paDevices[static_cast<size_t>(index)];
}

// The name with the suffix, the name cut (on a character boundary) so that
// the whole text fits.
std::string TableName(const std::string& name) {
  // The suffix takes 7 bytes, leaving 248 for the name.
  const size_t room = kMaxNameBytes - (sizeof(kNameSuffix) - 1);
  // If the first byte left out is a UTF-8 continuation byte (10xxxxxx), the cut lies inside a
  // character and moves back to its start. A two-byte character at bytes 247 and 248 is therefore
  // dropped whole, giving 247 + 7 = 254 bytes.
  size_t cut = std::min(name.size(), room);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + kNameSuffix;
}

void LogPaError(PaError e) { DebugLog("PortAudio error: %s", Pa_GetErrorText(e)); }

// PortAudio returns null for a device number out of range, so -1 for "no input" gives 0 here.
double LowInputLatency(int device) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  return info ? info->defaultLowInputLatency : 0.0;
}

double LowOutputLatency(int device) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  return info ? info->defaultLowOutputLatency : 0.0;
}

PaStreamParameters FloatParameters(int device, int channels, double latency) {
  PaStreamParameters p{};
  p.device = device;
  p.channelCount = channels;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = latency;
  p.hostApiSpecificStreamInfo = nullptr;
  return p;
}

bool IsPaDevice(int device) { return device >= 0 && device < Pa_GetDeviceCount(); }

}  // namespace

// The result tells whether a card name was found, not whether the device is digital; digital is
// set in either case. The card is the text in the last bracketed group: "Digital Out (Card (2))"
// gives "Card (2)".
bool IsDigitalDeviceName(const std::string& name, std::string& card, bool& digital) {
  const char* text = name.c_str();
  digital = StrStrNoCase(text, "s/pdif") || StrStrNoCase(text, "digital") || StrStrNoCase(text, "optical");
  card.clear();
  const size_t close = name.rfind(')');
  if (close == std::string::npos) return false;
  int depth = 0;
  // Walks back from the last closing bracket and counts depth, so nested brackets stay inside the
  // card name. Unbalanced brackets leave card empty and give false.
  for (size_t i = close + 1; i-- > 0;) {
    if (name[i] == ')') {
      ++depth;
    } else if (name[i] == '(' && --depth == 0) {
      card = name.substr(i + 1, close - i - 1);
      return !card.empty();
    }
  }
  return false;
}

// Finds the input side for an output device, in order of preference: the device itself, another
// with exactly the same name, then an input-only device on the same card with the same digital
// flag. Returns a position in devices, or -1.
int PairPortAudioDevices(const std::vector<TQVPortAudioDeviceInfo>& devices, int device) {
  const int count = static_cast<int>(devices.size());
  if (device < 0 || device >= count) return -1;
  const TQVPortAudioDeviceInfo& d = devices[static_cast<size_t>(device)];
  if (d.FMaxInputChannels > 0) return device;
  // Only devices of the same host API can share a stream.
  auto candidate = [&](int j) {
    const TQVPortAudioDeviceInfo& o = devices[static_cast<size_t>(j)];
    return j != device && o.FAlsa == d.FAlsa && o.FMaxInputChannels > 0;
  };
  for (int j = 0; j < count; ++j)
    if (candidate(j) && devices[static_cast<size_t>(j)].FName == d.FName) return j;
  std::string card;
  bool digital = false;
  // Without a card name there is nothing left to compare. Past this point card is not empty, so a
  // candidate without one cannot match.
  if (!IsDigitalDeviceName(d.FName, card, digital)) return -1;
  for (int j = 0; j < count; ++j) {
    const TQVPortAudioDeviceInfo& o = devices[static_cast<size_t>(j)];
    if (!candidate(j) || o.FMaxOutputChannels != 0) continue;
    std::string otherCard;
    bool otherDigital = false;
    IsDigitalDeviceName(o.FName, otherCard, otherDigital);
    if (otherCard == card && otherDigital == digital) return j;
  }
  return -1;
}

std::vector<TQVPortAudioDevice> BuildPortAudioDeviceTable(const std::vector<TQVPortAudioDeviceInfo>& devices) {
  std::vector<TQVPortAudioDevice> table;
  for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
    const TQVPortAudioDeviceInfo& d = devices[static_cast<size_t>(i)];
    // Only ALSA devices with outputs get an entry; a pure input appears only as the partner of an
    // output.
    if (!d.FAlsa || d.FMaxOutputChannels <= 0) continue;
    TQVPortAudioDevice e;
    e.FName = TableName(d.FName);
    e.FOutputChannels = d.FMaxOutputChannels;
    // The position in devices is stored as the PortAudio device number, so the caller must keep
    // the list in PortAudio's own order.
    e.FOutputDevice = i;
    e.FOutputRate = static_cast<int>(d.FDefaultSampleRate);
    const int pair = PairPortAudioDevices(devices, i);
    if (pair >= 0) {
      const TQVPortAudioDeviceInfo& in = devices[static_cast<size_t>(pair)];
      e.FInputChannels = in.FMaxInputChannels;
      e.FInputDevice = pair;
      e.FInputRate = static_cast<int>(in.FDefaultSampleRate);
    }
    table.push_back(std::move(e));
  }
  return table;
}

void SetPortAudioDeviceSource(QVPortAudioDeviceSource source) { g_paSource = source; }

// The table is emptied first, so every early return leaves no devices. PortAudio fixes its own
// list when it is initialised; to pick up newly connected hardware, TerminatePortAudio has to come
// before this call.
void EnumeratePortAudioDevices() {
  g_paDevices.clear();
  if (g_paSource) {
    g_paDevices = BuildPortAudioDeviceTable(g_paSource());
    return;
  }
  if (!g_paInitialised) {
    const PaError e = Pa_Initialize();
    if (e != paNoError) {
      LogPaError(e);
      return;
    }
    g_paInitialised = true;
  }
  const int n = Pa_GetDeviceCount();
  if (n < 0) {
    DebugLog("ERROR: Pa_CountDevices returned 0x%x", static_cast<unsigned>(n));
    return;
  }
  // Negative when PortAudio was built without ALSA; no device is then marked as ALSA and the table
  // stays empty.
  const PaHostApiIndex alsa = Pa_HostApiTypeIdToHostApiIndex(paALSA);
  std::vector<TQVPortAudioDeviceInfo> infos(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
    // The slot stays in the vector with its defaults, so the positions after it still equal
    // PortAudio's device numbers.
    if (!d) continue;
    TQVPortAudioDeviceInfo& info = infos[static_cast<size_t>(i)];
    info.FName = d->name ? d->name : "";
    info.FAlsa = alsa >= 0 && d->hostApi == alsa;
    info.FMaxInputChannels = d->maxInputChannels;
    info.FMaxOutputChannels = d->maxOutputChannels;
    info.FDefaultSampleRate = d->defaultSampleRate;
  }
  g_paDevices = BuildPortAudioDeviceTable(infos);
}

// Streams should be closed before this: Pa_Terminate closes any still open, and their handles are
// dead afterwards.
void TerminatePortAudio() {
  g_paDevices.clear();
  if (!g_paInitialised) return;
  const PaError e = Pa_Terminate();
  if (e != paNoError) LogPaError(e);
  g_paInitialised = false;
}

int GetPortAudioDeviceCount() { return static_cast<int>(g_paDevices.size()); }

bool GetPortAudioDeviceName(int index, std::string& out) {
  out.clear();
  const TQVPortAudioDevice* e = EntryAt(index);
  if (!e) return false;
  out = e->FName;
  return true;
}

int GetPortAudioInputChannels(int index) {
  const TQVPortAudioDevice* e = EntryAt(index);
  return e ? e->FInputChannels : 0;
}

int GetPortAudioOutputChannels(int index) {
  const TQVPortAudioDevice* e = EntryAt(index);
  return e ? e->FOutputChannels : 0;
}

// Compares against the table names, which end in " (ALSA)", so an exact search must include that
// suffix. The first match wins.
int FindPortAudioDevice(const std::string& name, bool partial) {
  for (int i = 0; i < GetPortAudioDeviceCount(); ++i) {
    const std::string& n = g_paDevices[static_cast<size_t>(i)].FName;
    if (partial ? StrStrNoCase(n.c_str(), name.c_str()) != 0 : strcasecmp(n.c_str(), name.c_str()) == 0) return i;
  }
  return -1;
}

// Takes PortAudio device numbers, not table indexes. A side with a bad device or no channels is
// left out of the question, and with both sides out the answer is false.
bool IsPortAudioFormatSupported(int inputDevice, int outputDevice, int rate, int inputChannels,
                                int outputChannels) {
  if (!g_paInitialised) return false;
  const bool withInput = IsPaDevice(inputDevice) && inputChannels > 0;
  const bool withOutput = IsPaDevice(outputDevice) && outputChannels > 0;
  if (!withInput && !withOutput) return false;
  const PaStreamParameters in = FloatParameters(inputDevice, inputChannels, withInput ? LowInputLatency(inputDevice) : 0);
  const PaStreamParameters out =
      FloatParameters(outputDevice, outputChannels, withOutput ? LowOutputLatency(outputDevice) : 0);
  return Pa_IsFormatSupported(withInput ? &in : nullptr, withOutput ? &out : nullptr, rate) == paFormatIsSupported;
}

struct CQVPortAudioStream::Impl {
  void* FUser = nullptr;
  QVAudioInputCallback FInput = nullptr;
  QVAudioOutputCallback FOutput = nullptr;
  int FTableIndex = -1;
  int FInputChannels = 0;
  int FOutputChannels = 0;
  int FDeviceRate = 0;
  PaStream* FStream = nullptr;
  // Owned here and handed to PortAudio as the callback's user data.
  std::unique_ptr<CQVPortAudioProcessor> FProcessor;
  mutable std::atomic<uint64_t> FDropsLogged{0};
};

uint64_t CQVPortAudioStream::GetDropCount() const {
  const uint64_t drops = m_impl->FProcessor ? m_impl->FProcessor->GetDropCount() : 0;
  // The exchange stores the new count and returns the old one, so a line is logged only when the
  // count has changed since the last call.
  if (m_impl->FDropsLogged.exchange(drops) != drops)
    DebugLog("PortAudio: %llu late callbacks since the stream opened", static_cast<unsigned long long>(drops));
  return drops;
}

CQVPortAudioStream::CQVPortAudioStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
CQVPortAudioStream::~CQVPortAudioStream() { Close(); }

// Never returns null. On failure the caller gets a stream whose IsOpen is false, so that is what
// has to be tested.
std::unique_ptr<CQVPortAudioStream> CQVPortAudioStream::Open(int tableIndex, QVAudioInputCallback input,
                                                             QVAudioOutputCallback output, void* user,
                                                             bool inputWanted) {
  auto impl = std::make_unique<Impl>();
  impl->FUser = user;
  impl->FInput = input;
  impl->FOutput = output;
  impl->FTableIndex = tableIndex;
  // Stays valid after the move below, since moving the unique_ptr passes on ownership without
  // moving the Impl.
  Impl& s = *impl;
  std::unique_ptr<CQVPortAudioStream> stream(new CQVPortAudioStream(std::move(impl)));
  const TQVPortAudioDevice* e = EntryAt(tableIndex);
  if (!g_paInitialised || !e) return stream;

  int inputDevice = inputWanted ? e->FInputDevice : -1;
  s.FInputChannels = inputDevice >= 0 ? e->FInputChannels : 0;
  // Input device and channel count must agree: either both are usable or the stream is opened for
  // output only.
  if (s.FInputChannels <= 0) inputDevice = -1;
  s.FOutputChannels = e->FOutputChannels;
  // The output's default rate is used for the whole stream, so a paired input runs at it too.
  s.FDeviceRate = e->FOutputRate;
  s.FProcessor = std::make_unique<CQVPortAudioProcessor>(input, output, user, s.FInputChannels, s.FOutputChannels,
                                                         s.FDeviceRate);
  if (!s.FProcessor->IsReady()) {
    // Without its resampler the device would play at the wrong speed.
    DebugLog("PortAudio: \"%s\" not opened, no resampler for %d Hz", e->FName.c_str(), s.FDeviceRate);
    s.FProcessor.reset();
    return stream;
  }
  const PaStreamParameters in = FloatParameters(inputDevice, s.FInputChannels, LowInputLatency(inputDevice));
  const PaStreamParameters out =
      FloatParameters(e->FOutputDevice, s.FOutputChannels, LowOutputLatency(e->FOutputDevice));
  // The processor's address goes to PortAudio as user data, so it must exist before this call and
  // stay in place until the stream is closed.
  PaError err = Pa_OpenStream(&s.FStream, inputDevice >= 0 ? &in : nullptr, &out, s.FDeviceRate,
                              paFramesPerBufferUnspecified, paNoFlag, PortAudioStreamCallback, s.FProcessor.get());
  if (err != paNoError) {
    LogPaError(err);
    s.FStream = nullptr;
    return stream;
  }
  err = Pa_StartStream(s.FStream);
  if (err != paNoError) LogPaError(err);
  return stream;
}

// The flag matters because a handle kept past Pa_Terminate is still non-null but no longer usable.
bool CQVPortAudioStream::IsOpen() const { return g_paInitialised && m_impl->FStream; }

// Pa_StopStream returns once the pending buffers have played, and Pa_CloseStream ends the
// callbacks; only then may the processor be freed. After TerminatePortAudio the handle is merely
// forgotten. A second call finds both pointers null and does nothing.
void CQVPortAudioStream::Close() {
  if (m_impl->FStream && g_paInitialised) {
    PaError e = Pa_StopStream(m_impl->FStream);
    if (e != paNoError) LogPaError(e);
    e = Pa_CloseStream(m_impl->FStream);
    if (e != paNoError) LogPaError(e);
  }
  m_impl->FStream = nullptr;
  m_impl->FProcessor.reset();
}

int CQVPortAudioStream::GetInputChannels() const { return m_impl->FInputChannels; }
int CQVPortAudioStream::GetOutputChannels() const { return m_impl->FOutputChannels; }

int CQVPortAudioStream::GetOutputLatency() const {
  if (!IsOpen()) return 0;
  const PaStreamInfo* info = Pa_GetStreamInfo(m_impl->FStream);
  // PortAudio reports seconds; multiplying by the engine rate gives frames as the engine counts
  // them, not as the device does.
  return info ? static_cast<int>(std::rint(info->outputLatency * CQVPortAudioProcessor::kEngineRate)) : 0;
}

int CQVPortAudioStream::GetInputLatency() const {
  if (!IsOpen()) return 0;
  const PaStreamInfo* info = Pa_GetStreamInfo(m_impl->FStream);
  // For an output-only stream PortAudio reports an input latency of zero, so the result is 0.
  return info ? static_cast<int>(std::rint(info->inputLatency * CQVPortAudioProcessor::kEngineRate)) : 0;
}

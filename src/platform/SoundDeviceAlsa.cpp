// ALSA PCM devices behind the looping-buffer shape. The device thread hands
// the loop to ALSA one period at a time from the play cursor, so the cursor
// moves as ALSA takes the data, paced by the card's clock once ALSA's own
// (short) buffer is full. Only the device thread touches the PCM while the
// buffer exists.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdio>

#include "platform/DebugOutput.h"
#include "platform/SoundLoopBuffer.h"

namespace platform {

namespace {

// snprintf returns the length the full text would have had, so a cut line is passed on as 511
// bytes, without the terminating zero.
void AlsaLog(const char* what, const char* name, int err) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, "-- qdl: error: alsa -- %s (%s): %s\n", what, name,
                              snd_strerror(err));
  if (n > 0) DebugOutput(line, static_cast<std::size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
}

// ALSA reports errors as negated errno values, hence the sign change.
int32_t OpenError(int err) {
  switch (-err) {
    case EBUSY: return kSoundErrAllocated;
    case ENOENT:
    case ENODEV:
    case ENXIO: return kSoundErrNoDriver;
    case ENOMEM: return kSoundErrOutOfMemory;
    default: return kSoundErrFail;
  }
}

// Negotiates the hardware parameters; with periodFrames 0 only tests them.
int SetHardware(snd_pcm_t* pcm, const TSoundFormat& format, snd_pcm_uframes_t* periodFrames) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err < 0) return err;
  if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0) return err;
  if ((err = snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(format.FChannels))) < 0) return err;
  snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
  // The rate must match exactly (direction 0). Resampling is allowed just above, so a plug device
  // can still accept a rate its card lacks.
  if ((err = snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(format.FSampleRate), 0)) < 0) return err;
  // The test ends before snd_pcm_hw_params, so nothing is installed on the PCM.
  if (!periodFrames) return 0;
  int dir = 0;
  if ((err = snd_pcm_hw_params_set_period_size_near(pcm, hw, periodFrames, &dir)) < 0) return err;
  // Three periods bound the sound queued in ALSA: with a period of 2048 frames it asks for about
  // 6144.
  snd_pcm_uframes_t bufferFrames = *periodFrames * 3;
  if ((err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferFrames)) < 0) return err;
  if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return err;
  // The device may have settled on another period than the one asked for. The caller sizes its
  // staging memory from this value.
  snd_pcm_hw_params_get_period_size(hw, periodFrames, &dir);
  return 0;
}

// Shared by the device and its buffer, so the PCM stays open until the last of them is gone, in
// whichever order they are destroyed. FHasBuffer enforces one buffer per device.
struct PcmHandle {
  snd_pcm_t* FPcm = nullptr;
  std::string FName;
  bool FHasBuffer = false;
  ~PcmHandle() {
    if (FPcm) snd_pcm_close(FPcm);
  }
};

// Plays the loop through the PCM: each Step copies at most one period from the loop into FStaging,
// then writes it to ALSA. The thread and the loop itself belong to SoundLoopBuffer.
class AlsaSoundBuffer final : public SoundLoopBuffer {
 public:
  AlsaSoundBuffer(std::shared_ptr<PcmHandle> pcm, const TSoundFormat& format, uint32_t bytes,
                  snd_pcm_uframes_t periodFrames)
      : SoundLoopBuffer(format, bytes), FPcm(std::move(pcm)), FPeriodFrames(periodFrames),
        FStaging(periodFrames * static_cast<uint32_t>(format.BlockAlign())) {}
  ~AlsaSoundBuffer() override {
    // The thread must end first, while this class's members still exist, because Step uses FPcm
    // and FStaging. Only then may the device hand out another buffer.
    EndThread();
    FPcm->FHasBuffer = false;
  }
  bool Begin() { return StartThread(); }

  int32_t Restore() override {
    // Only while stopped: the device thread owns the PCM while playing.
    uint32_t status = 0;
    GetStatus(&status);
    if (status & kSoundStatusPlaying) return kSoundErrInvalidCall;
    // The lost mark is cleared only once the PCM is prepared again; a failure leaves it set, so
    // the caller can retry.
    const int err = snd_pcm_prepare(FPcm->FPcm);
    if (err < 0) return kSoundErrBufferLost;
    FLost = false;
    return kSoundOk;
  }

 protected:
  void OnStart() override { snd_pcm_prepare(FPcm->FPcm); }
  // Drop discards what ALSA has queued instead of playing it out. The PCM then needs the prepare
  // in OnStart before it accepts data again.
  void OnStop() override { snd_pcm_drop(FPcm->FPcm); }

  bool Step() override {
    snd_pcm_t* pcm = FPcm->FPcm;
    // The wait is limited to 10 ms so that a stop request is noticed soon even if the card makes
    // no progress. Running out of time is no error here.
    int err = snd_pcm_wait(pcm, 10);
    if (err < 0 && !Recover(err)) return false;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    if (avail < 0) return Recover(static_cast<int>(avail));
    const uint32_t align = static_cast<uint32_t>(FFormat.BlockAlign());
    snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(avail);
    // FStaging holds exactly one period, so more must not be taken: with 3000 frames free and a
    // period of 2048, this step moves 2048.
    if (frames > FPeriodFrames) frames = FPeriodFrames;
    if (frames == 0 || StopRequested()) return true;
    Take(FStaging.data(), static_cast<uint32_t>(frames) * align);
    snd_pcm_uframes_t done = 0;
    // Take has already taken these frames from the loop, so a short write must be continued, not
    // started over. If 700 of 2048 stereo frames go in, the next write asks for 1348 from byte
    // 2800. A stop request abandons the rest.
    while (done < frames && !StopRequested()) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm, FStaging.data() + done * align, frames - done);
      if (n == -EAGAIN) {
        snd_pcm_wait(pcm, 10);
        continue;
      }
      if (n < 0) {
        // After a recovery the same remaining frames are offered again.
        if (!Recover(static_cast<int>(n))) return false;
        continue;
      }
      done += static_cast<snd_pcm_uframes_t>(n);
    }
    return true;
  }

 private:
  // Underruns and suspends are mended here; anything else loses the device.
  bool Recover(int err) {
    if (err == -EPIPE || err == -ESTRPIPE || err == -EINTR) {
      if (snd_pcm_recover(FPcm->FPcm, err, 1) >= 0) {
        // An interrupted call is recovered too but not counted as a drop, as it does not mean that
        // sound was lost.
        if (err != -EINTR) CountDrop(err == -EPIPE ? "alsa under-run recovered" : "alsa suspend recovered");
        return true;
      }
    }
    AlsaLog("device lost", FPcm->FName.c_str(), err);
    return false;
  }

  std::shared_ptr<PcmHandle> FPcm;
  snd_pcm_uframes_t FPeriodFrames;
  std::vector<uint8_t> FStaging;
};

class AlsaSoundDevice final : public QVSoundDevice {
 public:
  explicit AlsaSoundDevice(std::shared_ptr<PcmHandle> pcm) : FPcm(std::move(pcm)) {}

  int32_t SetPrimaryFormat(const TSoundFormat& format) override {
    // Refused while a buffer exists, because its device thread may be using the PCM.
    if (FPcm->FHasBuffer) return kSoundErrInvalidCall;
    return SetHardware(FPcm->FPcm, format, nullptr) < 0 ? kSoundErrBadFormat : kSoundOk;
  }

  int32_t CreateBuffer(const TSoundFormat& format, uint32_t bytes, std::unique_ptr<QVSoundBuffer>* out) override {
    if (!out) return kSoundErrInvalidArg;
    out->reset();
    const uint32_t align = static_cast<uint32_t>(format.BlockAlign());
    // The order matters: the first two checks guarantee an align of at least 2 before the
    // remainder is computed, so a format with zero channels cannot divide by zero.
    if (format.FBitsPerSample != 16 || format.FChannels < 1 || bytes == 0 || bytes % align != 0)
      return kSoundErrInvalidArg;
    if (FPcm->FHasBuffer) return kSoundErrAllocated;
    // One ALSA period per eighth of the loop, near enough.
    snd_pcm_uframes_t period = bytes / align / 8;
    if (period < 32) period = 32;
    const int err = SetHardware(FPcm->FPcm, format, &period);
    if (err < 0) {
      AlsaLog("format refused", FPcm->FName.c_str(), err);
      return kSoundErrBadFormat;
    }
    // period now holds what SetHardware obtained, not the request above.
    auto buffer = std::make_unique<AlsaSoundBuffer>(FPcm, format, bytes, period);
    if (!buffer->Begin()) return kSoundErrOutOfMemory;
    // Set only after the thread has started; on failure the buffer's destructor leaves the flag
    // false and the device can be used again.
    FPcm->FHasBuffer = true;
    *out = std::move(buffer);
    return kSoundOk;
  }

 private:
  std::shared_ptr<PcmHandle> FPcm;
};

// Largest channel count the hardware device offers; 2 when it cannot be asked
// (for instance while a sound server holds it).
int HardwareChannels(const std::string& hwName) {
  snd_pcm_t* pcm = nullptr;
  // Non-blocking mode makes a busy device fail at once instead of holding up the listing.
  if (snd_pcm_open(&pcm, hwName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return 2;
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned channels = 0;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 || snd_pcm_hw_params_get_channels_max(hw, &channels) < 0) channels = 2;
  snd_pcm_close(pcm);
  // A maximum of 65535 or more is taken as no real limit and also becomes 2.
  return channels >= 65535 ? 2 : static_cast<int>(channels);
}

}  // namespace

std::vector<TSoundDeviceInfo> ListAlsaSoundDevices() {
  std::vector<TSoundDeviceInfo> cards;
  int card = -1;
  // Starting from -1 asks for the first card, and ALSA sets card back to -1 after the last. The
  // device loop below works the same way.
  while (snd_card_next(&card) == 0 && card >= 0) {
    char ctlName[32];
    std::snprintf(ctlName, sizeof ctlName, "hw:%d", card);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ctlName, 0) < 0) continue;
    snd_ctl_card_info_t* cardInfo = nullptr;
    snd_ctl_card_info_alloca(&cardInfo);
    if (snd_ctl_card_info(ctl, cardInfo) < 0) {
      snd_ctl_close(ctl);
      continue;
    }
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
      snd_pcm_info_t* pcmInfo = nullptr;
      snd_pcm_info_alloca(&pcmInfo);
      snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
      snd_pcm_info_set_subdevice(pcmInfo, 0);
      snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_PLAYBACK);
      if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) continue;  // no playback on this device
      char hwName[32];
      std::snprintf(hwName, sizeof hwName, "hw:%d,%d", card, device);
      TSoundDeviceInfo info;
      // Card 0, device 3 becomes "plughw:0,3", which lets ALSA convert formats the card lacks. The
      // channel count is asked of plain "hw:0,3", so it reflects the hardware and not the
      // converter.
      info.FId = std::string("plug") + hwName;
      info.FDescription = std::string(snd_ctl_card_info_get_name(cardInfo)) + ": " +
                          snd_pcm_info_get_name(pcmInfo) + " (" + hwName + ")";
      info.FModule = snd_ctl_card_info_get_driver(cardInfo);
      info.FOutputChannels = HardwareChannels(hwName);
      cards.push_back(std::move(info));
    }
    snd_ctl_close(ctl);
  }
  std::vector<TSoundDeviceInfo> list;
  if (!cards.empty()) {
    TSoundDeviceInfo def;
    def.FId = "default";
    def.FDescription = "default";
    def.FModule = "ALSA";
    def.FOutputChannels = 2;
    list.push_back(std::move(def));
  }
  for (auto& c : cards) list.push_back(std::move(c));
  return list;
}

int32_t OpenAlsaSoundDevice(const std::string& pcmName, std::unique_ptr<QVSoundDevice>* out) {
  if (!out) return kSoundErrInvalidArg;
  out->reset();
  auto pcm = std::make_shared<PcmHandle>();
  pcm->FName = pcmName;
  // The mode also stays in force for writes, which is why Step handles -EAGAIN. A device in use
  // gives EBUSY, reported as kSoundErrAllocated.
  const int err = snd_pcm_open(&pcm->FPcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    // Keeps the PcmHandle destructor from closing a PCM that was never opened.
    pcm->FPcm = nullptr;
    AlsaLog("cannot open", pcmName.c_str(), err);
    return OpenError(err);
  }
  *out = std::make_unique<AlsaSoundDevice>(std::move(pcm));
  return kSoundOk;
}

}  // namespace platform

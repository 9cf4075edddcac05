#pragma once
// The one interface of every audio file reader and writer, and the format
// record that describes what a caller asks for and what a file holds.
#include <cstdint>

class wxString;

// Six 32-bit fields, in this order.
struct TQVAudioFormat {
  int32_t FSampleRate = 0;     // frames per second
  int32_t FChannels = 0;       // interleaved channels per frame
  int32_t FContainerBits = 0;  // as stored; always equal to FSampleBits
  // 8 (unsigned), 16, 24 (signed; little-endian unless the codec says
  // big-endian) or 32 (IEEE float).
  int32_t FSampleBits = 0;
  int32_t FReserved = 0;
  int32_t FLengthFrames = 0;  // stream length in frames at FSampleRate
};

// A codec object reads or writes one file at a time. Functions report by
// result: Open 1/0, Read and Write the frames done.
class CBaseCodec {
 public:
  explicit CBaseCodec(int ownerId) : FOwnerId(ownerId) {}
  virtual ~CBaseCodec() = default;
  CBaseCodec(const CBaseCodec&) = delete;
  CBaseCodec& operator=(const CBaseCodec&) = delete;

  // write 0: opens an existing file and fills the whole record; write 1:
  // creates the file the record describes (rate, channels, sample bits).
  virtual int Open(const wxString& path, TQVAudioFormat* format, int write) = 0;
  // position in frames at the file's own rate, or -1 to continue where the
  // last read ended. Writers return 0.
  virtual int Read(void* buffer, int frames, int position) = 0;
  // Readers return 0.
  virtual int Write(const void* buffer, int frames) = 0;
  virtual int IsBigEndian() = 0;
  // The length (readers) or the time written (writers).
  virtual float GetSeconds() = 0;
  virtual void Close() = 0;
  virtual const char* GetName() { return "unknown-codec"; }
  // The player's position, for decoders whose pictures follow the sound.
  virtual void SyncPosition(int frames, int flag) {
    (void)frames;
    (void)flag;
  }

  int GetOwnerId() const { return FOwnerId; }

 private:
  int FOwnerId;
};

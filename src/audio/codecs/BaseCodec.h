#pragma once
// The one interface of every audio file reader and writer, and the format
// record that describes what a caller asks for and what a file holds.
#include <cstdint>

class wxString;

// Five 32-bit fields and a 64-bit length, in this order. The length is 64-bit
// because a long file at a high rate (four hours at 192 kHz) holds more frames
// than an int counts.
struct TQVAudioFormat {
  int32_t FSampleRate = 0;     // frames per second
  int32_t FChannels = 0;       // interleaved channels per frame
  int32_t FContainerBits = 0;  // as stored; always equal to FSampleBits
  // 8 (unsigned), 16, 24 (signed; little-endian unless the codec says
  // big-endian) or 32 (IEEE float).
  int32_t FSampleBits = 0;
  int32_t FReserved = 0;
  int64_t FLengthFrames = 0;  // stream length in frames at FSampleRate

  // The length for players that count in ints at 44,100 Hz (13.5 hours):
  // INT_MAX when longer, so a long file never wraps to a short one.
  int LengthFramesAsInt() const { return FLengthFrames > INT32_MAX ? INT32_MAX : static_cast<int>(FLengthFrames); }
};

// The longest length a reader reports and the furthest position it reads:
// beyond any real file (46 years at 192 kHz), and near enough that the byte
// offset of any frame fits in 64 bits.
constexpr int64_t kCodecMaxFrames = int64_t{1} << 48;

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
  // position in frames at the file's own rate (64-bit, as the length), or -1
  // to continue where the last read ended. Writers return 0.
  virtual int Read(void* buffer, int frames, int64_t position) = 0;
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

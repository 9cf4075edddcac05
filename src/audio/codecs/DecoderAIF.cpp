/*
 * Opens a path either to parse an AIFF header and hand out its samples as they stand, or to write
 * a new file whose size fields are completed at the end. Open picks the direction and FWriting
 * keeps it, so Read refuses a file being written and Write refuses one being read. Samples pass
 * through FReader or FWriter, and FFramesWritten counts what the writer accepted. A written file
 * needs Close, which turns that count into the final header fields.
 */
#include "audio/codecs/DecoderAIF.h"

#include <wx/string.h>

#include <cmath>
#include <cstring>

#include "audio/codecs/SampleFormats.h"
#include "common/QVFileSystem.h"

namespace {

// Bounds the walk over the chunks: a file of countless tiny chunks would otherwise cost one read
// for each of them.
constexpr int kMaxChunks = 100;
constexpr uint32_t kCommBytes = 18;

// 8-bit AIFF samples are signed, unlike the unsigned 8-bit samples of the
// engine, so they are neither read nor written here.
bool IsSupportedFormat(int channels, int bits) {
  return channels >= 1 && channels <= kMaxPcmChannels && (bits == 16 || bits == 24 || bits == 32);
}

}  // namespace

CDecoderAIF::CDecoderAIF(int ownerId) : CBaseCodec(ownerId) {}

CDecoderAIF::~CDecoderAIF() { Close(); }

int CDecoderAIF::Open(const wxString& path, TQVAudioFormat* format, int write) {
  if (FOpen || !format) return 0;
  if (!QVFileSystem::WxEndsWithNoCase(path, "aif") && !QVFileSystem::WxEndsWithNoCase(path, "aiff")) return 0;
  return write ? OpenWriter(path, format) : OpenReader(path, format);
}

// Writes all 54 header bytes at once so that samples can follow directly. FOpen is set last; until
// then Close does nothing, so the failure path has to abandon the file itself.
int CDecoderAIF::OpenWriter(const wxString& path, const TQVAudioFormat* format) {
  if (format->FSampleRate < 1 || !IsSupportedFormat(format->FChannels, format->FSampleBits)) return 0;
  if (!FWriter.Create(path)) return 0;
  FFormat = *format;
  unsigned char h[kHeaderBytes] = {};
  std::memcpy(h, "FORM", 4);
  StoreLE32(h + 4, kHeaderBytes);  // placeholder until Close
  std::memcpy(h + 8, "AIFFCOMM", 8);
  StoreBE32(h + 16, kCommBytes);
  StoreBE16(h + 20, static_cast<uint32_t>(format->FChannels));
  StoreBE32(h + 22, static_cast<uint32_t>(format->FChannels) * static_cast<uint32_t>(format->FLengthFrames));
  StoreBE16(h + 26, static_cast<uint32_t>(format->FSampleBits));
  // The extended float takes 10 bytes, 28 to 37, so the sound chunk starts at 38.
  WriteExtended80(format->FSampleRate, h + 28);
  std::memcpy(h + 38, "SSND", 4);
  // SSND size, offset and block size stay 0 until Close.
  if (FWriter.Write(h, sizeof h, 1) != 1) {
    FWriter.Abandon();
    return 0;
  }
  FBytesPerFrame = PcmBytesPerFrame(format->FChannels, format->FSampleBits);
  FSampleRate = format->FSampleRate;
  FFramesWritten = 0;
  FWriting = 1;
  FOpen = 1;
  return 1;
}

// Walks the chunks from byte 12 and remembers what COMM said. Breaking out of the loop is not an
// error by itself: the test after it refuses the file unless haveSound was set.
int CDecoderAIF::OpenReader(const wxString& path, TQVAudioFormat* format) {
  FILE* file = QVFileSystem::OpenFile(path, "rb");
  if (!file) return 0;
  const int64_t fileSize = PcmFileSize(file);
  unsigned char h[12];
  // The size stored after FORM is not consulted; the bounds below come from the real file size.
  if (fileSize < 12 || !ReadBytesAt(file, 0, h, sizeof h) || std::memcmp(h, "FORM", 4) != 0 ||
      std::memcmp(h + 8, "AIFF", 4) != 0) {
    std::fclose(file);
    return 0;
  }
  int channels = 0;
  int bits = 0;
  double rate = 0.0;
  bool haveComm = false;
  bool haveSound = false;
  int64_t dataStart = 0;
  int64_t dataBytes = 0;
  int64_t offset = 12;
  for (int n = 0; n < kMaxChunks && !haveSound; ++n) {
    unsigned char chunk[8];
    if (offset + 8 > fileSize || !ReadBytesAt(file, offset, chunk, sizeof chunk)) break;
    offset += 8;
    const uint32_t size = LoadBE32(chunk + 4);
    if (std::memcmp(chunk, "SSND", 4) == 0) {
      unsigned char fields[8];
      // The sound must follow its description.
      if (!haveComm || size < 8 || !ReadBytesAt(file, offset, fields, sizeof fields)) break;
      const uint32_t skip = LoadBE32(fields);
      offset += 8;
      dataStart = offset + skip;
      // Signed 64-bit arithmetic makes a skip larger than the chunk come out negative, which the
      // next line refuses. Size 4008 with skip 0 leaves 4000 bytes; size 8 with skip 4 gives -4.
      dataBytes = static_cast<int64_t>(size) - 8 - skip;
      haveSound = dataBytes >= 0 && dataStart + dataBytes <= fileSize;
      break;
    }
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      unsigned char comm[kCommBytes];
      if (size != kCommBytes || !ReadBytesAt(file, offset, comm, sizeof comm)) break;
      channels = LoadBE16(comm);
      bits = LoadBE16(comm + 6);
      rate = ReadExtended80(comm + 8);
      haveComm = true;
      offset += kCommBytes;
      continue;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: size 5 advances by
    // 6.
    offset += static_cast<int64_t>(size) + (size & 1);
  }
  // The rate is cut toward zero, as the header's value is an extended float.
  if (!haveSound || !IsSupportedFormat(channels, bits) || !(rate >= kMinReadRate && rate < kMaxReadRate + 1.0)) {
    std::fclose(file);
    return 0;
  }
  const int bytesPerFrame = PcmBytesPerFrame(channels, bits);
  // A trailing partial frame is dropped: 4003 bytes of 4-byte frames count as 1000 frames.
  const int64_t length = dataBytes / bytesPerFrame;
  if (!FReader.Start(file, dataStart, bytesPerFrame, length)) {
    FReader.Close();
    return 0;
  }
  const int sampleRate = static_cast<int>(rate);
  FFormat = TQVAudioFormat{sampleRate, channels, bits, bits, 0, length};
  *format = FFormat;
  FBytesPerFrame = bytesPerFrame;
  FSampleRate = sampleRate;
  FWriting = 0;
  FOpen = 1;
  return 1;
}

int CDecoderAIF::Read(void* buffer, int frames, int64_t position) {
  if (!FOpen || FWriting) return 0;
  return FReader.Read(buffer, frames, position);
}

// Swaps and writes through FSwapBuffer piece by piece. The result is less than asked when the size
// limit is reached or the writer takes fewer frames.
int CDecoderAIF::Write(const void* buffer, int frames) {
  if (!FOpen || !FWriting || !buffer || frames <= 0) return 0;
  const int bits = FFormat.FSampleBits;
  const int bytesPerSample = bits / 8;
  // Whole frames only: 24-bit stereo has 6 bytes a frame, so 1365 frames (8190 bytes) go into each
  // piece.
  const int chunkFrames = static_cast<int>(sizeof FSwapBuffer) / FBytesPerFrame;
  const uint64_t used = static_cast<uint64_t>(FFramesWritten) * static_cast<uint64_t>(FBytesPerFrame);
  // Keeps the FORM size, which is the data plus 46, within kMaxChunkBytes. Since each call stops
  // at this room, the subtraction cannot go below zero on the next one.
  const uint64_t room = (kMaxChunkBytes - 46 - used) / static_cast<uint64_t>(FBytesPerFrame);
  const int wanted = room < static_cast<uint64_t>(frames) ? static_cast<int>(room) : frames;
  const auto* in = static_cast<const unsigned char*>(buffer);
  int done = 0;
  while (done < wanted) {
    const int n = wanted - done < chunkFrames ? wanted - done : chunkFrames;
    const std::size_t bytes = static_cast<std::size_t>(n) * FBytesPerFrame;
    std::memcpy(FSwapBuffer, in + static_cast<std::size_t>(done) * FBytesPerFrame, bytes);
    SwapSampleBytes(FSwapBuffer, static_cast<int>(bytes) / bytesPerSample, bits);
    const int written = static_cast<int>(FWriter.Write(FSwapBuffer, static_cast<std::size_t>(FBytesPerFrame), n));
    done += written;
    if (written < n) break;
  }
  FFramesWritten += done;
  return done;
}

float CDecoderAIF::GetSeconds() {
  if (!FOpen || FSampleRate <= 0) return 0.0f;
  const double frames = static_cast<double>(FWriting ? FFramesWritten : FFormat.FLengthFrames);
  return static_cast<float>(frames / FSampleRate);
}

void CDecoderAIF::Close() {
  if (!FOpen) return;
  if (FWriting) {
    // FORM counts everything after its first 8 bytes, so 46 of the 54 header bytes; SSND counts
    // its two 4-byte fields. After 1000 frames of 16-bit stereo the data is 4000 bytes, and the
    // fields become 4046, 1000 and 4008. They must be stored before Finish.
    const uint64_t data = static_cast<uint64_t>(FFramesWritten) * static_cast<uint64_t>(FBytesPerFrame);
    unsigned char field[4];
    StoreBE32(field, static_cast<uint32_t>(data + 46));
    FWriter.WriteAt(4, field, 4);
    StoreBE32(field, static_cast<uint32_t>(FFramesWritten));
    FWriter.WriteAt(22, field, 4);
    StoreBE32(field, static_cast<uint32_t>(data + 8));
    FWriter.WriteAt(42, field, 4);
    FWriter.Finish();
  } else {
    FReader.Close();
  }
  FBytesPerFrame = 1;
  FSampleRate = 0;
  FFramesWritten = 0;
  FWriting = 0;
  FOpen = 0;
}

/*
 * Reads and writes uncompressed WAV files through one object that is in one mode at a time. Open
 * checks the format and takes the reader or the writer path; Read then pulls frames through
 * FReader, while Write passes them to FWriter and counts the bytes. The sizes in a written header
 * are known only at the end, so Close patches them in before the file is finished. FOpen and
 * FWriting hold the mode, and a Read or Write in the wrong one returns 0.
 */
#include "audio/codecs/DecoderWAV.h"

#include <wx/string.h>

#include <climits>
#include <cstring>

#include "common/QVFileSystem.h"

namespace {

constexpr int kFormatPcm = 1;
constexpr int kFormatFloat = 3;

// 32-bit samples are floats everywhere in the engine, so a 32-bit integer
// file (or a float file of another size) is not one this reader can deliver.
bool IsSupportedWavFormat(int tag, int channels, int bits) {
  if (channels < 1 || channels > kMaxPcmChannels) return false;
  if (tag == kFormatFloat) return bits == 32;
  return tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24);
}

}  // namespace

CDecoderWAV::CDecoderWAV(int ownerId) : CBaseCodec(ownerId) {}

// Closing here completes a recording that is still open. Left to its own destructor, FWriter would
// abandon the file and delete it.
CDecoderWAV::~CDecoderWAV() { Close(); }

int CDecoderWAV::Open(const wxString& path, TQVAudioFormat* format, int write) {
  if (FOpen || !format || !QVFileSystem::WxEndsWithNoCase(path, "wav")) return 0;
  return write ? OpenWriter(path, format) : OpenReader(path, format);
}

int CDecoderWAV::OpenWriter(const wxString& path, const TQVAudioFormat* format) {
  const int bits = format->FSampleBits;
  if (format->FSampleRate < 1 || !IsSupportedWavFormat(bits == 32 ? kFormatFloat : kFormatPcm, format->FChannels, bits))
    return 0;
  if (!FWriter.Create(path)) return 0;
  FFormat = *format;
  const int blockAlign = PcmBytesPerFrame(format->FChannels, bits);
  unsigned char h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  StoreLE32(h + 4, kHeaderBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  StoreLE32(h + 16, 16);
  StoreLE16(h + 20, bits == 32 ? kFormatFloat : kFormatPcm);
  StoreLE16(h + 22, static_cast<uint32_t>(format->FChannels));
  StoreLE32(h + 24, static_cast<uint32_t>(format->FSampleRate));
  StoreLE32(h + 28, static_cast<uint32_t>(blockAlign) * static_cast<uint32_t>(format->FSampleRate));
  StoreLE16(h + 32, static_cast<uint32_t>(blockAlign));
  StoreLE16(h + 34, static_cast<uint32_t>(bits));
  std::memcpy(h + 36, "data", 4);
  StoreLE32(h + 40, 0);
  // The header goes out as one item, so 1 means all 44 bytes were taken. On failure Abandon
  // removes the temporary file and whatever stood at path is untouched.
  if (FWriter.Write(h, sizeof h, 1) != 1) {
    FWriter.Abandon();
    return 0;
  }
  FBytesPerFrame = blockAlign;
  FSampleRate = format->FSampleRate;
  FFrames = 0;
  FDataBytes = 0;
  FWriting = 1;
  FOpen = 1;
  return 1;
}

int CDecoderWAV::OpenReader(const wxString& path, TQVAudioFormat* format) {
  FILE* file = QVFileSystem::OpenFile(path, "rb");
  if (!file) return 0;
  const int64_t fileSize = PcmFileSize(file);
  unsigned char h[36];
  // The 36 bytes are the 12-byte RIFF header, an 8-byte chunk header and the 16-byte format body,
  // so the format chunk has to come first.
  const bool headerOk = fileSize >= 36 && ReadBytesAt(file, 0, h, sizeof h) && std::memcmp(h, "RIFF", 4) == 0 &&
                        std::memcmp(h + 8, "WAVEfmt ", 8) == 0 && LoadLE32(h + 16) == 16;
  const int tag = headerOk ? LoadLE16(h + 20) : 0;
  const int channels = headerOk ? LoadLE16(h + 22) : 0;
  const uint32_t rate = headerOk ? LoadLE32(h + 24) : 0;
  const int bits = headerOk ? LoadLE16(h + 34) : 0;
  if (!headerOk || !IsSupportedWavFormat(tag, channels, bits) || rate < 1 || rate > INT_MAX) {
    std::fclose(file);
    return 0;
  }
  // Walk the chunks up to "data"; every chunk must lie inside the file.
  int64_t offset = 36;
  uint32_t dataBytes = 0;
  for (;;) {
    unsigned char chunk[8];
    if (offset + 8 > fileSize || !ReadBytesAt(file, offset, chunk, sizeof chunk)) {
      std::fclose(file);
      return 0;
    }
    offset += 8;
    const uint32_t size = LoadLE32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      dataBytes = size;
      break;
    }
    // Chunk bodies are padded to an even length, so a 5-byte body moves the offset by 6.
    offset += static_cast<int64_t>(size) + (size & 1);
  }
  if (offset + dataBytes > fileSize) {
    std::fclose(file);
    return 0;
  }
  const int bytesPerFrame = PcmBytesPerFrame(channels, bits);
  // A part frame at the end is dropped: 10 data bytes at 4 bytes a frame give 2 frames.
  const int64_t length = dataBytes / static_cast<uint32_t>(bytesPerFrame);
  // Start owns the file even when it fails, so FReader.Close does the closing; an fclose here
  // would close it twice.
  if (!FReader.Start(file, offset, bytesPerFrame, length)) {
    FReader.Close();
    return 0;
  }
  FFormat = TQVAudioFormat{static_cast<int32_t>(rate), channels, bits, bits, 0, length};
  *format = FFormat;
  FBytesPerFrame = bytesPerFrame;
  FSampleRate = static_cast<int>(rate);
  FFrames = 0;
  FWriting = 0;
  FOpen = 1;
  return 1;
}

int CDecoderWAV::Read(void* buffer, int frames, int64_t position) {
  if (!FOpen || FWriting) return 0;
  return FReader.Read(buffer, frames, position);
}

int CDecoderWAV::Write(const void* buffer, int frames) {
  if (!FOpen || !FWriting || !buffer || frames <= 0) return 0;
  // 36 bytes are set aside because Close stores the data size plus 36 in a 32-bit field. With
  // 4-byte frames an empty file has room for 4294967259 / 4 = 1073741814 frames.
  const uint64_t room = (kMaxChunkBytes - 36 - FDataBytes) / static_cast<uint64_t>(FBytesPerFrame);
  const std::size_t wanted = room < static_cast<uint64_t>(frames) ? static_cast<std::size_t>(room) : frames;
  const std::size_t written = FWriter.Write(buffer, static_cast<std::size_t>(FBytesPerFrame), wanted);
  FFrames += static_cast<int64_t>(written);
  FDataBytes += written * static_cast<uint64_t>(FBytesPerFrame);
  return static_cast<int>(written);
}

float CDecoderWAV::GetSeconds() {
  if (!FOpen || FSampleRate <= 0) return 0.0f;
  if (FWriting) return static_cast<float>(FFrames) / static_cast<float>(FSampleRate);
  return static_cast<float>(FFormat.FLengthFrames) / static_cast<float>(FFormat.FSampleRate);
}

void CDecoderWAV::Close() {
  if (!FOpen) return;
  if (FWriting) {
    unsigned char field[4];
    // The RIFF size leaves out the first 8 bytes of the file, so 1000 data bytes give 44 - 8 +
    // 1000 = 1036.
    StoreLE32(field, static_cast<uint32_t>(FDataBytes + 36));
    FWriter.WriteAt(4, field, 4);
    StoreLE32(field, static_cast<uint32_t>(FDataBytes));
    FWriter.WriteAt(40, field, 4);
    FWriter.Finish();
  } else {
    FReader.Close();
  }
  FBytesPerFrame = 1;
  FFrames = 0;
  FSampleRate = 0;
  FDataBytes = 0;
  FWriting = 0;
  FOpen = 0;
}

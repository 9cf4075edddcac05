#pragma once
// What the PCM readers and writers share: the byte-order fields of RIFF and
// IFF headers, a reader of fixed-size frames inside one data chunk, and a
// writer that builds the new file beside its final path and moves it there
// when it is finished (so an older file is replaced only by a complete one).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class wxString;

uint16_t LoadLE16(const unsigned char* p);
uint32_t LoadLE32(const unsigned char* p);
uint16_t LoadBE16(const unsigned char* p);
uint32_t LoadBE32(const unsigned char* p);
void StoreLE16(unsigned char* p, uint32_t v);
void StoreLE32(unsigned char* p, uint32_t v);
void StoreBE16(unsigned char* p, uint32_t v);
void StoreBE32(unsigned char* p, uint32_t v);

// Channel counts the PCM codecs take: 1 .. kMaxPcmChannels.
constexpr int kMaxPcmChannels = 32;
// channels x whole bytes per sample.
inline int PcmBytesPerFrame(int channels, int bits) { return channels * ((bits + 7) / 8); }

// Largest value of a 32-bit size field.
constexpr uint64_t kMaxChunkBytes = 0xFFFFFFFFull;

// The frames of one data chunk of an open file. Reads never run past the
// chunk, so trailing chunks are never played as sound.
class TPcmFrameReader {
 public:
  TPcmFrameReader() = default;
  ~TPcmFrameReader() { Close(); }
  TPcmFrameReader(const TPcmFrameReader&) = delete;
  TPcmFrameReader& operator=(const TPcmFrameReader&) = delete;
  // Takes the file; 1 when the data start can be reached.
  int Start(FILE* file, int64_t dataOffset, int bytesPerFrame, int64_t lengthFrames);
  // position -1 continues; any other negative position reads nothing.
  int Read(void* buffer, int frames, int64_t position);
  void Close();
  int IsOpen() const { return FFile ? 1 : 0; }

 private:
  FILE* FFile = nullptr;
  int64_t FDataOffset = 0;
  int FBytesPerFrame = 1;
  int64_t FLengthFrames = 0;
  int64_t FPosition = 0;
};

// Size in bytes of the regular file behind an open stream; -1 otherwise.
int64_t PcmFileSize(FILE* file);
// Reads size bytes at offset; 1 when all arrived.
int ReadBytesAt(FILE* file, int64_t offset, void* out, std::size_t size);

class CPcmFileWriter {
 public:
  CPcmFileWriter() = default;
  // A writer that was not finished removes its temporary file.
  ~CPcmFileWriter() { Abandon(); }
  CPcmFileWriter(const CPcmFileWriter&) = delete;
  CPcmFileWriter& operator=(const CPcmFileWriter&) = delete;

  // Creates the temporary file in the folder of path; 1/0 (logged).
  int Create(const wxString& path);
  int IsOpen() const { return FFile ? 1 : 0; }
  // Whole items of itemSize bytes written.
  std::size_t Write(const void* data, std::size_t itemSize, std::size_t items);
  // Overwrites bytes at offset (a header field); 1/0.
  int WriteAt(int64_t offset, const void* data, std::size_t size);
  // Flushes to the disk, closes and renames over the final path; 1, or 0
  // (logged) with the temporary file left in place when only the rename
  // failed, so no recorded sound is thrown away.
  int Finish();
  void Abandon();

 private:
  FILE* FFile = nullptr;
  std::string FPath;
  std::string FTempPath;
};

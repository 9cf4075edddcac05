/*
 * Turns 16-bit PCM into an MP3 file through LAME functions looked up at run time. The constructor
 * fills the function table; Open then prepares a LAME state, buffers and an output file for one
 * recording, Write gathers samples in the ring and encodes whole chunks, and Close encodes the
 * rest and completes the file. FLibraryLoaded gates Open, while FOpen gates Write, GetSeconds and
 * Close, so one encoder can go through several rounds of Open and Close. Nothing here takes a
 * lock, so calls on one encoder must not overlap.
 */
#include "audio/recording/EncoderLame.h"

#include <wx/string.h>

#include <dlfcn.h>

#include <new>

#include "common/DebugLog.h"

namespace {

// The two values of FMode; they are not passed to LAME.
constexpr int kModeVbr = 1;
constexpr int kModeCbr = 3;
// These four go to LAME's setters as plain ints, so they must equal the values of its own enums.
constexpr int kLameVbrOff = 0;
constexpr int kLameVbrDefault = 4;  // LAME's default variable-bitrate method
constexpr int kLameStereo = 0;
constexpr int kLameMono = 3;

void* LookupInLibrary(void* library, const char* name) { return dlsym(library, name); }

// Fills slot from source; a missing required name counts in missing.
template <class Fn>
void Resolve(const TLameSymbolSource& source, Fn& slot, const char* name, bool required, int& missing) {
  // A missing optional name leaves its slot null, so the slot must be tested before each call.
  slot = reinterpret_cast<Fn>(source.FLookup(source.FUser, name));
  if (!slot && required) ++missing;
}

}  // namespace

CEncoderLame::CEncoderLame(int ownerId) : CBaseCodec(ownerId) {
  FRing.Create(kRingBytes, 1);
  LoadLibrary();
}

CEncoderLame::CEncoderLame(int ownerId, const TLameSymbolSource& source) : CBaseCodec(ownerId) {
  FRing.Create(kRingBytes, 1);
  // Without a lookup function the library counts as not loaded and Open refuses. FLibrary stays
  // null here, so nothing is passed to dlclose later.
  if (source.FLookup) ResolveEntryPoints(source);
}

CEncoderLame::~CEncoderLame() {
  // An encoder destroyed while open still completes its file; the Close inside UnloadLibrary then
  // finds nothing to do.
  Close();
  UnloadLibrary();
}

int CEncoderLame::LoadLibrary() {
  // RTLD_NOW makes a library with unresolved functions fail here rather than in the middle of a
  // recording; RTLD_LOCAL keeps its names out of later symbol lookups.
  FLibrary = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!FLibrary) {
    DebugLog("lame: can not load library");
    return 0;
  }
  if (!ResolveEntryPoints(TLameSymbolSource{LookupInLibrary, FLibrary})) {
    UnloadLibrary();
    return 0;
  }
  return 1;
}

// Looks up every name before judging the result, so that beVersion, the last one, is available for
// the log when others are missing. Any failure empties the table again, leaving no half-filled set
// of pointers.
int CEncoderLame::ResolveEntryPoints(const TLameSymbolSource& source) {
  TLameEntryPoints& l = FLame;
  int missing = 0;
  Resolve(source, l.lame_init, "lame_init", true, missing);
  Resolve(source, l.get_lame_version, "get_lame_version", true, missing);
  Resolve(source, l.lame_init_params, "lame_init_params", true, missing);
  Resolve(source, l.lame_encode_buffer, "lame_encode_buffer", true, missing);
  Resolve(source, l.lame_encode_buffer_interleaved, "lame_encode_buffer_interleaved", true, missing);
  Resolve(source, l.lame_encode_flush, "lame_encode_flush", true, missing);
  Resolve(source, l.lame_close, "lame_close", true, missing);
  Resolve(source, l.lame_set_in_samplerate, "lame_set_in_samplerate", true, missing);
  Resolve(source, l.lame_set_out_samplerate, "lame_set_out_samplerate", true, missing);
  Resolve(source, l.lame_set_num_channels, "lame_set_num_channels", true, missing);
  Resolve(source, l.lame_set_quality, "lame_set_quality", true, missing);
  Resolve(source, l.lame_set_brate, "lame_set_brate", true, missing);
  Resolve(source, l.lame_set_VBR, "lame_set_VBR", true, missing);
  Resolve(source, l.lame_set_VBR_q, "lame_set_VBR_q", true, missing);
  Resolve(source, l.lame_set_VBR_min_bitrate_kbps, "lame_set_VBR_min_bitrate_kbps", false, missing);
  Resolve(source, l.lame_set_mode, "lame_set_mode", true, missing);
  Resolve(source, l.lame_set_preset, "lame_set_preset", true, missing);
  Resolve(source, l.lame_set_error_protection, "lame_set_error_protection", true, missing);
  Resolve(source, l.lame_set_disable_reservoir, "lame_set_disable_reservoir", true, missing);
  Resolve(source, l.lame_set_padding_type, "lame_set_padding_type", true, missing);
  Resolve(source, l.lame_set_bWriteVbrTag, "lame_set_bWriteVbrTag", true, missing);
  Resolve(source, l.lame_get_lametag_frame, "lame_get_lametag_frame", false, missing);
  Resolve(source, l.lame_mp3_tags_fid, "lame_mp3_tags_fid", false, missing);
  Resolve(source, l.beWriteInfoTag, "beWriteInfoTag", false, missing);
  Resolve(source, l.beVersion, "beVersion", false, missing);
  if (missing) {
    if (l.beVersion) {
      unsigned char version[512] = {};
      l.beVersion(version);
      DebugLog("lame: lame_enc.dll v%d.%d is not compatible", version[2], version[3]);
    }
    DebugLog("lame: library does not contain standard symbols");
    FLame = TLameEntryPoints();
    return 0;
  }
  // A library that cannot set up an encoder is of no use. The state made
  // here is released at once: each file gets its own (LAME refuses to set
  // up one state twice).
  TLameEntryPoints::Handle probe = l.lame_init();
  if (!probe) {
    DebugLog("lame: error on init");
    FLame = TLameEntryPoints();
    return 0;
  }
  l.lame_close(probe);
  FLibraryLoaded = 1;
  return 1;
}

void CEncoderLame::UnloadLibrary() {
  // The order matters: Close calls through the table, and the table's pointers lead into the
  // library, so they are cleared before it is unloaded.
  Close();
  FLibraryLoaded = 0;
  FLame = TLameEntryPoints();
  if (FLibrary) dlclose(FLibrary);
  FLibrary = nullptr;
}

int CEncoderLame::Open(const wxString& path, TQVAudioFormat* format, int write) {
  if (!FLibraryLoaded) {
    DebugLog("lame: library not opened/found");
    return 0;
  }
  if (FOpen || !format || !write) {
    DebugLog("lame: already opened");
    return 0;
  }
  // Checked before the file is created, so a refused format touches nothing on disk.
  if (format->FSampleBits != 16 || format->FChannels < 1 || format->FChannels > 2 || format->FSampleRate < 1) {
    DebugLog("lame: cannot encode %d Hz, %d channels, %d bits (16-bit mono or stereo only)", format->FSampleRate,
             format->FChannels, format->FSampleBits);
    return 0;
  }
  const wxScopedCharBuffer utf8 = path.utf8_str();
  FPath.assign(utf8.data(), utf8.length());
  if (!FFile.Create(path)) {
    DebugLog("lame: output file '%s' not opened", FPath.c_str());
    return 0;
  }
  FFormat = *format;
  FRing.Reset();
  DebugLog("lame encoding at %d Hz, %d channels, %d kbps bitrate, vbr=%d", FFormat.FSampleRate, FFormat.FChannels,
           FBitrate, FVbr);
  // Mode and bitrate are copied here, so SetVBR and SetBitrate calls during a recording wait for
  // the next Open.
  FMode = FVbr ? kModeVbr : kModeCbr;
  FEncodingBitrate = FBitrate;

  FHandle = FLame.lame_init();
  if (!FHandle) {
    DebugLog("lame: error on init");
    ReleaseFile();
    return 0;
  }
  FLame.lame_set_error_protection(FHandle, 0);
  FLame.lame_set_num_channels(FHandle, FFormat.FChannels);
  FLame.lame_set_in_samplerate(FHandle, FFormat.FSampleRate);
  // Equal input and output rates keep LAME from choosing an output rate itself and resampling.
  FLame.lame_set_out_samplerate(FHandle, FFormat.FSampleRate);
  // Without the bit reservoir no frame borrows space from earlier ones.
  FLame.lame_set_disable_reservoir(FHandle, 1);
  FLame.lame_set_padding_type(FHandle, 0);
  // Makes LAME start the stream with the placeholder frame that Close later overwrites.
  FLame.lame_set_bWriteVbrTag(FHandle, 1);
  if (FMode == kModeVbr) {
    FLame.lame_set_VBR(FHandle, kLameVbrDefault);
    // LAME's scale runs from 0, the best quality, to 9, the smallest file. The bitrate setting
    // plays no part in this branch.
    FLame.lame_set_VBR_q(FHandle, FVbrQuality);
  } else {
    FLame.lame_set_VBR(FHandle, kLameVbrOff);
    FLame.lame_set_brate(FHandle, FEncodingBitrate);
  }
  FLame.lame_set_mode(FHandle, FFormat.FChannels == 1 ? kLameMono : kLameStereo);
  // Must follow all the setters and come before any encoding, since it fixes the settings for this
  // state.
  const int params = FLame.lame_init_params(FHandle);
  if (params < 0) {
    DebugLog("lame: encoder refused the settings (%d)", params);
    ReleaseFile();
    return 0;
  }

  FTagLength = 0;
  FBytesPerFrame = PcmBytesPerFrame(FFormat.FChannels, FFormat.FSampleBits);
  // A 16-bit stereo frame takes 4 bytes, so a chunk is 176,400 bytes; in mono it is 88,200.
  FChunkBytes = FBytesPerFrame * kChunkFrames;
  FMp3Buffer.reset(new (std::nothrow) unsigned char[kMp3BufferBytes]);
  FChunkBuffer.reset(new (std::nothrow) unsigned char[FChunkBytes]);
  // The non-throwing allocations give null on failure, and a ring without free space after its
  // reset means that it was never allocated.
  if (!FMp3Buffer || !FChunkBuffer || FRing.GetFree() <= 0) {
    DebugLog("lame: out of memory");
    ReleaseFile();
    return 0;
  }
  FFramesEncoded = 0;
  FWriteFailed = 0;
  // Set last: Close does nothing until then, so each failure after the file is created has to
  // clean up through ReleaseFile.
  FOpen = 1;
  return 1;
}

// A negative count is a LAME error code passed straight in by EncodeFromRing; zero is a success,
// as LAME may hold samples back. After a failure later calls still try to write, but only the
// first failure per file is logged.
int CEncoderLame::WriteOut(const unsigned char* data, int bytes, const char* failureText) {
  if (bytes < 0 || (bytes > 0 && FFile.Write(data, 1, static_cast<std::size_t>(bytes)) != static_cast<std::size_t>(bytes))) {
    if (!FWriteFailed) DebugLog("%s", failureText);
    FWriteFailed = 1;
    return 0;
  }
  return 1;
}

// The caller may ask for at most kChunkFrames, the size of FChunkBuffer. Zero frames count as
// success, which Close needs when the ring is empty.
int CEncoderLame::EncodeFromRing(int frames) {
  if (frames <= 0) return 1;
  if (!FRing.Read(FChunkBuffer.get(), frames * FBytesPerFrame)) return 0;
  short* pcm = reinterpret_cast<short*>(FChunkBuffer.get());
  // Mono uses the two-channel call with the same samples as left and right, because the
  // interleaved call would read two samples per frame and run past the data.
  const int n = FFormat.FChannels == 1
                    ? FLame.lame_encode_buffer(FHandle, pcm, pcm, frames, FMp3Buffer.get(), kMp3BufferBytes)
                    : FLame.lame_encode_buffer_interleaved(FHandle, pcm, frames, FMp3Buffer.get(), kMp3BufferBytes);
  FFramesEncoded += frames;
  return WriteOut(FMp3Buffer.get(), n, "lame: output file write error");
}

int CEncoderLame::Write(const void* buffer, int frames) {
  if (!FOpen || !buffer || frames <= 0) return 0;
  // Taken in pieces the ring can hold, so no block is ever dropped.
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  // 64 bits, because a stereo block of 536,870,912 frames would already overflow an int.
  int64_t left = static_cast<int64_t>(frames) * FBytesPerFrame;
  int ok = 1;
  while (left > 0) {
    // Rounded down to whole frames so that no piece splits one. There is room on each pass, as the
    // loop below leaves less than a chunk in the ring. For example, 50,000 stereo frames put
    // 200,000 bytes into an empty ring; one chunk is encoded and 23,600 bytes, or 5,900 frames,
    // wait for the next call.
    const int room = FRing.GetFree() / FBytesPerFrame * FBytesPerFrame;
    const int piece = left < room ? static_cast<int>(left) : room;
    FRing.Write(in, piece);
    in += piece;
    left -= piece;
    while (FRing.GetUsed() >= FChunkBytes) ok &= EncodeFromRing(kChunkFrames);
  }
  // A result of 0 does not mean that the samples were left with the caller: the whole block has
  // been taken, so sending it again would repeat audio.
  return ok ? frames : 0;
}

float CEncoderLame::GetSeconds() {
  if (!FOpen || FFormat.FSampleRate <= 0) return 0.0f;
  // Samples still waiting in the ring are not counted, so the time advances in steps of a chunk.
  return static_cast<float>(FFramesEncoded) / static_cast<float>(FFormat.FSampleRate);
}

void CEncoderLame::Close() {
  if (!FOpen) return;
  // The last part second is encoded too, so a recording keeps its end.
  EncodeFromRing(FRing.GetUsed() / FBytesPerFrame);
  // Must precede the tag, which describes the finished stream, including the frames LAME was still
  // holding.
  const int n = FLame.lame_encode_flush(FHandle, FMp3Buffer.get(), kMp3BufferBytes);
  // A flush error counts as no data, so the tag is still written.
  const int flushed = WriteOut(FMp3Buffer.get(), n > 0 ? n : 0, "lame: output file write error (flush)");
  if (flushed && FLame.lame_get_lametag_frame) {
    // Needs the LAME state, hence before lame_close. If the buffer is too small, LAME returns the
    // size it needs and fills nothing, which the upper bound below catches.
    FTagLength = static_cast<int>(FLame.lame_get_lametag_frame(FHandle, FTagBuffer, kTagBufferBytes));
    // The stream starts with a placeholder frame of this size; the file holds
    // nothing before it.
    if (FTagLength > 0 && FTagLength <= kTagBufferBytes &&
        !FFile.WriteAt(0, FTagBuffer, static_cast<std::size_t>(FTagLength)))
      DebugLog("lame: output file write error (infotag)");
  }
  // What was encoded is kept even after a failed write.
  FFile.Finish();
  FLame.lame_close(FHandle);
  FHandle = nullptr;
  FMp3Buffer.reset();
  FChunkBuffer.reset();
  FRing.Reset();
  FFramesEncoded = 0;
  FOpen = 0;
}

// Undoes a partly finished Open. The state may still be null if lame_init failed, and the file is
// abandoned rather than finished.
void CEncoderLame::ReleaseFile() {
  if (FHandle) FLame.lame_close(FHandle);
  FHandle = nullptr;
  FFile.Abandon();
  FMp3Buffer.reset();
  FChunkBuffer.reset();
}

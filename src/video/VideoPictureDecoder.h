#pragma once
// What a video source renderer needs of a deck's video decoder: pictures on
// demand, their size, and the decoder's open and close requests. The deck's
// CDecoderVideo is reached through QVDecoderVideoPictures; tests give their
// own decoder.
//
// Threads: DecodePicture on the renderer's worker; the size, the CD+G flag
// and the requests on the worker and the render thread (every call is safe
// on both).
#include <cstddef>

class CDecoderVideo;

// Request bits: a file was opened (a new song) / closed.
constexpr int kVideoRequestStart = 0x80;
constexpr int kVideoRequestStop = 0x100;

class QVVideoPictureDecoder {
 public:
  virtual ~QVVideoPictureDecoder() = default;
  // The next picture (after moving to target, frames at GetAudioSampleRate(),
  // unless target is -1) into pixels, 32-bit, GetWidth() x GetHeight(); 0 and
  // nothing written when none came or it would not fit in capacity bytes.
  virtual int DecodePicture(void* pixels, size_t capacity, double* time, int target) = 0;
  // -1 while no file is open.
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int IsCdg() = 0;
  virtual int GetAudioSampleRate() = 0;
  // Time of the file's first picture, seconds.
  virtual double GetStartTime() = 0;
  // The request bits raised and not yet taken.
  virtual int PendingRequests() = 0;
  // Takes every raised request in one step (so none raised meanwhile is lost).
  virtual int TakeRequests() = 0;
};

// A deck's CDecoderVideo as a picture decoder (the decoder outlives it).
class QVDecoderVideoPictures : public QVVideoPictureDecoder {
 public:
  explicit QVDecoderVideoPictures(CDecoderVideo* decoder) : FDecoder(decoder) {}
  int DecodePicture(void* pixels, size_t capacity, double* time, int target) override;
  int GetWidth() override;
  int GetHeight() override;
  int IsCdg() override;
  int GetAudioSampleRate() override;
  double GetStartTime() override;
  int PendingRequests() override;
  int TakeRequests() override;

 private:
  CDecoderVideo* FDecoder;
};

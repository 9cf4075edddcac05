#pragma once
// Process-wide set-up of the FFmpeg libraries, and the steps every
// FFmpeg-based decoder opens its files with. The application calls FFmpegInit
// once at start-up, and every FFmpeg-based decoder calls it when it is built
// and FFmpegRelease when it goes. The first call quiets FFmpeg's own log;
// FFmpeg keeps no other global state that needs setting up or tearing down.
// Any thread.
#include <string>

class wxString;
struct AVCodecContext;
struct AVFormatContext;

void FFmpegInit();
void FFmpegRelease();

// The URL FFmpeg is given for a path: our own wrapped media ("lh:" paths) as
// they stand, everything else through the local-file protocol whatever the
// name looks like.
std::string FFmpegInputUrl(const wxString& path);
// Opens url for demuxing, allowing no protocol but the local-file one, so
// nothing opened from a file can reach anything else.
// 1 and *demuxer set on success; 0 with *demuxer null otherwise.
int FFmpegOpenInput(const std::string& url, AVFormatContext** demuxer);
// Readies the decoding of one stream of an open demuxer: the other streams are
// not even read, and *codec becomes an opened decoder that knows the stream's
// time base. 1 on success; 0 with *codec null otherwise.
int FFmpegOpenStreamDecoder(AVFormatContext* demuxer, int streamIndex, AVCodecContext** codec);

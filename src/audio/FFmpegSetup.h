#pragma once
// Process-wide set-up of the FFmpeg libraries. The application calls
// FFmpegInit once at start-up, and every FFmpeg-based decoder calls it when it
// is built and FFmpegRelease when it goes. The first call quiets FFmpeg's own
// log; FFmpeg keeps no other global state that needs setting up or tearing
// down. Any thread.

void FFmpegInit();
void FFmpegRelease();

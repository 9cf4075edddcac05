#pragma once
// The table of contents of an audio CD and the disc's CDDB identity: the
// process-wide table g_cdToc (minute, second, frame of every track and of the
// lead-out), the disc id built from it and the CDDB query line.
#include <cstdint>
#include <string>

constexpr int kCdTocCapacity = 100;  // 99 tracks and the lead-out

struct TQVCdTocEntry {
  int FMinute = 0;
  int FSecond = 0;
  int FFrame = 0;
};

// Written by ReadCdToc (the drive table, on the GUI thread), read by
// CddbLookup; every access goes through the functions below.
struct TQVCdToc {
  TQVCdTocEntry FEntries[kCdTocCapacity];
  int FCount = 0;
};

// A copy of the table as the last ReadCdToc or CddbTocAdd left it.
TQVCdToc GetCdToc();

// Reads the table of contents of the optical drive at path: a device node
// the system lists as an optical drive, or a path under a CD drive's root in
// the drive table. 1 on success; 0 (logged) when the drive cannot be opened,
// its table cannot be read or the disc holds no audio track.
int ReadCdToc(const char* drivePath);

// Sum of the decimal digits of v; 0 for v <= 0.
int CddbDigitSum(int v);
// The disc id of the first n tracks of g_cdToc (entry n is the lead-out);
// 0 when n is not 1..count-1.
uint32_t ComputeCddbDiscId(int n);
// ReadCdToc, then the id as "%08x", the query line "cddb query <id> <n>
// <frame offsets...> <seconds>\n" and the track count. 1/0.
int BuildCddbQuery(const char* drivePath, int unused, std::string* discId, std::string* queryLine, int* tracks);
// The same three from g_cdToc as it stands. 1/0.
int FormatCddbQuery(std::string* discId, std::string* queryLine, int* tracks);

void CddbTocReset();
// Appends one entry; 0 when the table is full.
int CddbTocAdd(int minute, int second, int frame);
int CddbReady();

// Lets the drive table recognise audio CDs through BuildCddbQuery. Called
// once at start-up, before the drive table is first built.
void InstallAudioCdReader();

// 4-byte address: bytes 1..3 minute, second, frame.
int CdaMsfToLba(const unsigned char address[4]);

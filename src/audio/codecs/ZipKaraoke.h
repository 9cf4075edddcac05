#pragma once
// Karaoke zip archives (an MP3 and its CD+G graphics): asking whether an
// archive is one, and unpacking the pair for playing. All paths are UTF-8.
// Nothing is kept between calls; every call opens and closes its archive, so
// any thread may call.
#include <string>

// 1 when the archive opens and one of its members' names ends with "cdg" (any
// case); else 0.
int ZipContainsCdg(const char* archivePath);

// Extracts every MP3 and CD+G member of the archive flat (under the name after
// its last "/" or "\") into destination, and writes the file name of the last
// CD+G member into memberName (memberNameSize bytes; left empty when there is
// none). With overwrite 0 a file already at the target is kept and the member
// skipped. Members whose names could reach outside destination are refused.
// 1 when the archive was walked; 0, logged, when it cannot be opened or read.
int ExtractZipKaraoke(const char* archivePath, const char* destination, int overwrite, char* memberName,
                      int memberNameSize);

// 1 when the last three characters are "mp3" or "cdg" / "mp3" / "cdg", any case.
int ZipIsKaraokeName(const char* name);
int ZipIsMp3Name(const char* name);
int ZipIsCdgName(const char* name);

// name alone when destination is null or empty; destination + name when it
// ends with a separator ("/" or "\"); else destination + "/" + name.
std::string ZipBuildPath(const char* name, const char* destination);

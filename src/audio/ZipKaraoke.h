#pragma once
// Unpacking of karaoke zip archives (an MP3 and its CD+G graphics).

// Extracts the MP3 and CD+G members of the archive flat into destination
// (both UTF-8 paths) and writes the file name of the CD+G member into
// memberName (memberNameSize bytes; left empty when there is none). 1 on
// success; 0, logged, when the archive cannot be read.
int ExtractZipKaraoke(const char* archivePath, const char* destination, int overwrite, char* memberName,
                      int memberNameSize);

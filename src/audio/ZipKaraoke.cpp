#include "audio/ZipKaraoke.h"

#include "common/DebugLog.h"

// This build reads no zip archives yet: every archive is refused, so a player
// reports it as a file no decoder takes.
int ExtractZipKaraoke(const char* archivePath, const char* destination, int overwrite, char* memberName,
                      int memberNameSize) {
  (void)destination;
  (void)overwrite;
  if (memberName && memberNameSize > 0) memberName[0] = '\0';
  DebugLog("error(zip): can not open file '%s' (zip archives are not supported)", archivePath ? archivePath : "");
  return 0;
}

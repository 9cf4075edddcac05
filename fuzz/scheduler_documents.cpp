// Documents of the scheduling service as a reply carries them: byte 0 picks
// the reader (media list in library or track-list mode, clip folders,
// profiles, one clip), the rest is the HTTP reply.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "channel/SchedulerDocuments.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string document =
      ExtractSchedulerDocument(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  TLHClipFolders folders;
  switch (data[0] % 5) {
    case 0:
    case 1: {
      TLHMediaListDocument list;
      if (ParseLHMediaList(document, data[0] % 5, folders, &list) != kLHDocumentOk &&
          !list.clips.empty())
        std::abort();
      if (list.watershed < -1 || list.watershed > 24 * 3600 + 59 * 60) std::abort();
      break;
    }
    case 2: ParseLHPlaylistPaths(document, &folders); break;
    case 3: {
      std::vector<TLHProfile> profiles;
      ParseLHProfiles(document, &profiles);
      if (profiles.size() > kMaxLHProfiles) std::abort();
      for (const TLHProfile& p : profiles)
        if (p.maximumOverrideSeconds < 60 || p.dayOfWeek < 0 || p.dayOfWeek > 7 ||
            p.uid.size() > 63)
          std::abort();
      break;
    }
    default: {
      TLHMediaClip clip;
      ParseLHClipDetails(document, folders, &clip);
      break;
    }
  }
  return 0;
}

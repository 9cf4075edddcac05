#pragma once
// Writes music-library property lists for tests and benchmarks: tracks and
// playlists as the library file lays them out, with a remote DTD named in
// the document type (never to be fetched).
#include <string>
#include <vector>

namespace hmtest {

// Escapes text for XML element content.
inline std::string XmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

class PlistLibraryWriter {
 public:
  // One track; extra is raw XML of further key/value pairs.
  void Track(int id, const std::string& name, const std::string& location, const std::string& extra = "") {
    FTracks += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" +
               std::to_string(id) + "</integer>\n\t\t\t<key>Name</key><string>" + XmlText(name) +
               "</string>\n" + extra + "\t\t\t<key>Location</key><string>" + XmlText(location) +
               "</string>\n\t\t</dict>\n";
  }
  // One playlist; head is raw XML of its key/value pairs before the items.
  void Playlist(const std::string& head, const std::vector<int>& items = {}) {
    FPlaylists += "\t\t<dict>\n" + head;
    if (!items.empty()) {
      FPlaylists += "\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
      for (const int id : items)
        FPlaylists += "\t\t\t\t<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>\n";
      FPlaylists += "\t\t\t</array>\n";
    }
    FPlaylists += "\t\t</dict>\n";
  }
  // A named playlist with an id and items.
  void Playlist(const std::string& name, int id, const std::vector<int>& items) {
    Playlist("\t\t\t<key>Name</key><string>" + XmlText(name) + "</string>\n\t\t\t<key>Playlist ID</key><integer>" +
                 std::to_string(id) + "</integer>\n",
             items);
  }

  std::string Text(const std::string& doctypeExtra = "") const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Test//DTD PLIST 1.0//EN\" \"http://127.0.0.1:9/PropertyList-1.0.dtd\"" +
           doctypeExtra +
           ">\n<plist version=\"1.0\">\n<dict>\n\t<key>Major Version</key><integer>1</integer>\n"
           "\t<key>Tracks</key>\n\t<dict>\n" +
           FTracks + "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n" + FPlaylists + "\t</array>\n</dict>\n</plist>\n";
  }

 private:
  std::string FTracks;
  std::string FPlaylists;
};

}  // namespace hmtest

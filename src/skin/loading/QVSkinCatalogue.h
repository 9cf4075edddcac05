#pragma once
// Every skin the program can find, keyed by a display text that names the
// skin, the screen size it was made for and, for skins of a tagged folder,
// the folder's tag. The preferences' skin choice lists the keys; the chosen
// key is stored in the text setting "UserInterface" and turned back into a
// skin file by LoadBestSkin. GUI thread only.
#include <map>
#include <string>

#include "skin/windows/SkinProgramFolder.h"

class QVPreferences;
class wxChoice;
class wxString;

class QVSkinCatalogue {
 public:
  static constexpr int kMaxNameBytes = 255;
  static constexpr int kMaxPathBytes = 2047;
  static constexpr int kMaxKeyBytes = 255;

  struct Entry {
    std::string FSkinName;
    std::string FPath;  // UTF-8
    int FScreenWidth = -1;   // as written; -1 when missing
    int FScreenHeight = -1;
  };

  // Adds the skins of one folder (tag null or empty: untagged keys). A skin
  // needs a picture beside it, must parse with root "skin" and carry a
  // "skinname"; anything else is skipped silently.
  void ScanFolder(const char* folder, const char* tag);
  // 1 and the entry's fields when key is listed (exact), else 0 with the
  // outputs emptied. Every output may be null.
  int FindByKey(const char* key, std::string* path, std::string* skinName, int* width,
                int* height) const;
  // 1 and the key of the best skin for the screen (name first, then second
  // name, then any), else 0 and an empty key.
  int FindBestFit(const char* name, const char* secondName, int screenWidth, int screenHeight,
                  std::string* key) const;
  // 1 and the key of the first entry (key order) whose path contains text.
  int FindByFileName(const char* text, std::string* key) const;
  void FillChoice(wxChoice* choice, int clearFirst) const;

  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::map<std::string, Entry>& Entries() const { return FEntries; }
  void Clear() { FEntries.clear(); }

 private:
  // Ordered byte-wise, as std::string compares.
  std::map<std::string, Entry> FEntries;
};

// The program-wide catalogue, created on first use; null before.
QVSkinCatalogue* GetSkinCatalogue();
QVSkinCatalogue& GetOrCreateSkinCatalogue();

// The user's own skins folder (the data folder's "Skins"); the application
// sets it once its folders exist. Empty until then: not scanned.
void SetUserSkinsFolder(const std::string& folder);
// The preferences store OnReloadSkin reads "UserInterface" from; null until
// the application sets it.
void SetSkinChoicePreferences(QVPreferences* store);

// Creates the catalogue and, when it is empty, scans the five skin folders and
// fills choice (cleared first; may be null). With entries already listed it
// does nothing at all.
void ScanSkinFolders(wxChoice* choice);
// Loads the skin with this key, or a fallback for the screen (see the .cpp).
void LoadBestSkin(const char* key);
// Press callback of "reload_skin": loads the skin the settings name.
void OnReloadSkin(int value, int userData, int deck);
// The key of the default skin that best fits the primary display; empty when
// nothing fits.
void GetDefaultSkinName(std::string* key);
// A request from elsewhere (controllers, scripts) to change the skin: name is a
// catalogue key, or a skin name resolved through FindBestFit. Never a path.
// 1 when a skin was found and loaded.
int ChangeSkin(const char* keyOrName);

// The name of the skin shipped with the program.
inline constexpr const char* kDefaultSkinName = "vorlentix_vj7";

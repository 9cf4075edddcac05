#pragma once
// Started-program helpers for video tests: a generated video (colour bars
// with a tone, 20 s), a file dropped on a deck's song name as the toolkit
// hands it over, a skin that places the preview, and the program's
// composition reading back the centre of each output frame.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/dataobj.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/core/SkinControlAccess.h"
#include "library/CQVDropTarget.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/loading/SkinLoader.h"
#include "skin/windows/QVCustomControl.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "video/QVVideoFrameComposer.h"

namespace hmtest {

inline bool MakeBarsVideo(const std::string& video) {
  return RunFfmpeg({"-f", "lavfi", "-i", "smptebars=size=320x180:rate=25:duration=20", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=20", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-shortest",
                    video});
}

inline void DropFileOnDeck(int deck, const std::string& file) {
  QVCustomControl* name = FindSkinControl("deck_songname", deck);
  ASSERT_NE(name, nullptr);
  auto* target = dynamic_cast<CQVDropTarget*>(name->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxFileDataObject files;
  files.AddFile(wxString::FromUTF8(file));
  std::vector<char> bytes(files.GetDataSize());
  ASSERT_TRUE(files.GetDataHere(bytes.data()));
  ASSERT_TRUE(target->Data()->SetData(wxDataFormat(wxDF_FILENAME), bytes.size(), bytes.data()));
  target->Deliver(5, 5, wxDragCopy);
}

// The shipped skin with the video preview placed in the main window's
// lower left corner (over the folder tree), chosen in the preferences
// together with morePreferences (further "<pref .../>" lines).
constexpr int kPreviewX = 8, kPreviewY = 458, kPreviewWidth = 266, kPreviewHeight = 150;

inline void InstallPreviewSkin(const TempFolder& home, const std::string& morePreferences = "") {
  const std::string shipped = std::string(HM_BINARY_DIR) + "/skins/vorlentix_vj7";
  std::string skin = TempFolder::ReadFile(shipped + ".xml");
  const std::string name = "skinname=\"vorlentix_vj7\"";
  ASSERT_NE(skin.find(name), std::string::npos);
  skin.replace(skin.find(name), name.size(), "skinname=\"previewtest\"");
  const size_t end = skin.find("</window>");
  ASSERT_NE(end, std::string::npos);
  skin.insert(end, "<video action=\"video_preview\" posx=\"" + std::to_string(kPreviewX) + "\" posy=\"" +
                       std::to_string(kPreviewY) + "\" width=\"" + std::to_string(kPreviewWidth) +
                       "\" height=\"" + std::to_string(kPreviewHeight) + "\"/>\n");
  const std::string skins = home / "Documents/Vorlentix7/Skins/";
  TempFolder::WriteFile(skins + "previewtest.xml", skin);
  TempFolder::WriteFile(skins + "previewtest.png", TempFolder::ReadFile(shipped + ".png"));
  // The program scans the skin folders once per process: after a program
  // started earlier in this test run, the new folder is added by hand.
  if (QVSkinCatalogue* catalogue = GetSkinCatalogue(); catalogue && catalogue->Count() > 0)
    catalogue->ScanFolder(skins.c_str(), "[u]");
  TempFolder::WriteFile(home / "Documents/Vorlentix7/Settings/preferences.xml",
                        "<preferences version=\"100\">\n"
                        "\t<pref name=\"UserInterface\" value=\"previewtest (1280x720) [u]\" type=\"3\" />\n" +
                            morePreferences + "</preferences>\n");
}

// Runs on the render thread: the centre pixel (0xRRGGBB) and the number of
// the output frames drawn; the preview's frames are composed but not read.
class CentreComposer : public QVVideoFrameComposer {
 public:
  void CompositionPass(int preview, int width, int height, double frameTime) override {
    QVVideoFrameComposer::CompositionPass(preview, width, height, frameTime);
    if (preview) return;
    GLint view[4] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    unsigned char pixel[4] = {};
    glReadPixels(view[0] + view[2] / 2, view[1] + view[3] / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    FOutput.store(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
    FFrames.fetch_add(1);
  }
  std::atomic<int> FOutput{0};
  std::atomic<int> FFrames{0};
};

inline int Channel(int rgb, int shift) { return (rgb >> shift) & 0xFF; }
// The middle of the colour bars (75 % green) and its inverse.
inline bool IsBarsGreen(int rgb) {
  return rgb >= 0 && Channel(rgb, 8) > 150 && Channel(rgb, 16) < 60 && Channel(rgb, 0) < 60;
}
inline bool IsMagenta(int rgb) {
  return rgb >= 0 && Channel(rgb, 16) > 200 && Channel(rgb, 8) < 100 && Channel(rgb, 0) > 200;
}

}  // namespace hmtest

#pragma once
// Started-program helpers for video tests: a generated video (colour bars
// with a tone, 20 s) and a file dropped on a deck's song name as the toolkit
// hands it over.
#include <gtest/gtest.h>
#include <wx/dataobj.h>

#include <string>
#include <vector>

#include "app/core/SkinControlAccess.h"
#include "library/CQVDropTarget.h"
#include "skin/windows/QVCustomControl.h"
#include "support/FfmpegTool.h"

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

}  // namespace hmtest

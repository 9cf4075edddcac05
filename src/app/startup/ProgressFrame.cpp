/*
 * Keeps one progress frame in a file-level pointer that showing sets and closing clears, so
 * callers need not hold the frame themselves.
 */
#include "app/startup/ProgressFrame.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/core/AppFolders.h"

namespace {
wxFrame* g_progressFrame = nullptr;
}

wxFrame* ShowProgressFrame(const wxString& title, const wxString& text, const wxString& image) {
  CloseProgressFrame();
  auto* frame = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
  auto* panel = new wxPanel(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const wxString picture = GetInstallFolder() + "/images/" + image;
  wxImage loaded;
  if (!image.empty() && wxFileExists(picture)) {
    // Silences the toolkit's log while loading, so an unreadable picture falls back to the text
    // without an error message.
    wxLogNull quiet;
    loaded.LoadFile(picture);
  }
  if (loaded.IsOk())
    sizer->Add(new wxStaticBitmap(panel, wxID_ANY, wxBitmap(loaded)), 0, 0, 0);
  else
    sizer->Add(new wxStaticText(panel, wxID_ANY, text), 0, wxALL, 16);
  panel->SetSizerAndFit(sizer);
  frame->Fit();
  frame->Centre();
  frame->Show();
  // Paints at once, since the caller may work on without returning to the event loop.
  frame->Update();
  g_progressFrame = frame;
  return frame;
}

void CloseProgressFrame() {
  if (!g_progressFrame) return;
  g_progressFrame->Hide();
  // A frame's deletion can wait for idle time, so it is hidden first.
  g_progressFrame->Destroy();
  g_progressFrame = nullptr;
}

wxFrame* GetProgressFrame() { return g_progressFrame; }

#pragma once
// The karaoke singers queue and what it shows on the video output: the
// "Next singer ..." heading and the first three singers as overlay text
// items. GUI thread only; the items reach the render thread through the
// video output's text-item hand-over.
#include <wx/string.h>

#include <memory>
#include <vector>

#include "video/VideoTextItems.h"

struct TKaraokeSinger {
  wxString singer;
  wxString file;
  wxString artist;
  wxString title;
};

class QVKaraokeSingersQueue {
 public:
  int GetCount() const { return static_cast<int>(FSingers.size()); }
  const TKaraokeSinger& At(int index) const { return FSingers[index]; }
  void Append(const TKaraokeSinger& singer) { FSingers.push_back(singer); }
  // Each returns 1 when the queue changed.
  int MoveUp(int index);
  int MoveDown(int index);
  int Remove(int index);
  void Clear() { FSingers.clear(); }
  void RemoveFirst() { Remove(0); }

 private:
  std::vector<TKaraokeSinger> FSingers;
};

// A deck is busy when it plays a song longer than one second of frames.
constexpr int kKaraokeBusySongFrames = 44100;
// Deck B (1) when deck A is busy and deck B is not, else deck A (0).
int ChooseKaraokeDeck(int deckABusy, int deckBBusy);

// text cut to its first `characters` characters followed by "..." when it
// is longer (whole characters, never a split byte sequence).
wxString CutTextWithEllipsis(const wxString& text, size_t characters);
// "1. singer: artist - title" with the singer cut at 24 and the artist and
// title at 15 characters; position counts from 0.
wxString KaraokeSingerLine(int position, const TKaraokeSinger& singer);

// A still, unanimated text item (font "Arial" when fontName is null or
// empty). Nothing when item or text is null.
void InitTextOverlayItem(TQVOverlayItem* item, const char* text, double left, double top, double width,
                         double height, int fontSize, const char* fontName, float red, float green, float blue,
                         double opacity, double rotation, int fontStyle);

// The heading and up to three singers, pictures prepared; empty for an
// empty queue.
std::unique_ptr<OverlayItemArray> BuildKaraokeTextItems(const QVKaraokeSingersQueue& queue);

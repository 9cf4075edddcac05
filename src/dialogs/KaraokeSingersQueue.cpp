/*
 * Edits the ordered list of singers and turns its head into overlay items for the video. The
 * index-taking edits check their range and report through their result whether anything changed,
 * so callers can pass a missing selection (-1) and skip the redraw. BuildKaraokeTextItems makes a
 * fresh array at each call, formatting each line, filling an item and then loading it.
 */
#include "dialogs/KaraokeSingersQueue.h"

#include <utility>

int QVKaraokeSingersQueue::MoveUp(int index) {
  // Index 0 is refused too, as the first singer has nobody above to swap with.
  if (index < 1 || index >= GetCount()) return 0;
  std::swap(FSingers[index], FSingers[index - 1]);
  return 1;
}

int QVKaraokeSingersQueue::MoveDown(int index) {
  if (index < 0 || index + 1 >= GetCount()) return 0;
  std::swap(FSingers[index], FSingers[index + 1]);
  return 1;
}

int QVKaraokeSingersQueue::Remove(int index) {
  if (index < 0 || index >= GetCount()) return 0;
  FSingers.erase(FSingers.begin() + index);
  return 1;
}

// With both decks busy the answer is still 0, so a caller cannot read it as a promise that the
// deck is free.
int ChooseKaraokeDeck(int deckABusy, int deckBBusy) { return deckABusy && !deckBBusy ? 1 : 0; }

wxString CutTextWithEllipsis(const wxString& text, size_t characters) {
  // wxString counts whole characters, so the cut never splits one.
  if (text.length() <= characters) return text;
  // The dots come on top of the limit: a name of 30 characters cut at 24 takes 27.
  return text.Left(characters) + "...";
}

wxString KaraokeSingerLine(int position, const TKaraokeSinger& singer) {
  return wxString::Format("%d. ", position + 1) + CutTextWithEllipsis(singer.singer, 24) + ": " +
         CutTextWithEllipsis(singer.artist, 15) + " - " + CutTextWithEllipsis(singer.title, 15);
}

void InitTextOverlayItem(TQVOverlayItem* item, const char* text, double left, double top, double width,
                         double height, int fontSize, const char* fontName, float red, float green, float blue,
                         double opacity, double rotation, int fontStyle) {
  if (!item || !text) return;
  *item = TQVOverlayItem();
  item->id = 0;
  item->type = kOverlayText;
  item->showAt = -1.0f;
  item->duration = -1.0f;
  item->layer = 0;
  // The order is fixed: value, start and final_ share these indexes. Equal start and final values
  // are what keep the item still.
  const double values[6] = {left, top, width, height, opacity, rotation};
  for (int i = 0; i < 6; ++i) {
    item->value[i] = values[i];
    item->start[i] = static_cast<float>(values[i]);
    item->final_[i] = static_cast<float>(values[i]);
  }
  item->keepAspectRatio = 1;
  item->useHeightAsReference = 1;
  CopyOverlayText(item->fontName, sizeof item->fontName, fontName && *fontName ? fontName : "Arial");
  CopyOverlayText(item->text, sizeof item->text, text);
  item->fontStyle = fontStyle;
  item->red = red;
  item->green = green;
  item->blue = blue;
  item->fontSize = fontSize;
}

std::unique_ptr<OverlayItemArray> BuildKaraokeTextItems(const QVKaraokeSingersQueue& queue) {
  auto items = std::make_unique<OverlayItemArray>();
  if (queue.GetCount() < 1) return items;
  // Room for the heading and three singers, so adding them moves no item already loaded.
  items->reserve(4);
  items->emplace_back();
  InitTextOverlayItem(&items->back(), "Next singer ...", 0.5, 0.8, 0.15, 0.15, 72, "Arial", 0.6f, 0.6f, 1.0f, 1.0,
                      0.0, -1);
  LoadOverlayItem(&items->back(), 0, 0);
  for (int i = 0; i < 3 && i < queue.GetCount(); ++i) {
    const wxString line = KaraokeSingerLine(i, queue.At(i));
    items->emplace_back();
    // The second argument steps down by 0.175 per singer: 0.6, 0.425, 0.25. The UTF-8 buffer is a
    // temporary that lives until this call ends, so the item must hold its own copy of the text.
    InitTextOverlayItem(&items->back(), line.utf8_str(), 0.5, 0.6 - 0.175 * i, 0.085, 0.085, 48, "Arial", 1.0f,
                        1.0f, 1.0f, 1.0, 0.0, -1);
    LoadOverlayItem(&items->back(), 0, 0);
  }
  return items;
}

#pragma once
// The texts of one list row kept compact: one heap block holding the end
// offset of each text and then the texts one after another as UTF-8 bytes,
// or no block at all while every text is empty. A library of 100,000 rows
// holds each text as a toolkit string otherwise: 48 bytes each plus four bytes
// a character on the heap, about three times the row's own bytes.
//
// A plain value (copying copies the block); not shared between threads: the
// thread that owns the row reads and writes it.
//
// Every toolkit string goes in and comes out unchanged, also characters
// UTF-8 cannot carry (a lone surrogate is kept in its three-byte form) and
// embedded NULs; only a code beyond U+10FFFF, which no text of ours holds,
// comes back as U+FFFD.
#include <wx/string.h>

#include <cstdint>
#include <string_view>

class TQVRowTexts {
 public:
  static constexpr int kCount = 15;

  TQVRowTexts() = default;
  TQVRowTexts(const TQVRowTexts& other);
  TQVRowTexts& operator=(const TQVRowTexts& other);
  TQVRowTexts(TQVRowTexts&& other) noexcept : FBlock(other.FBlock) { other.FBlock = nullptr; }
  TQVRowTexts& operator=(TQVRowTexts&& other) noexcept;
  ~TQVRowTexts();

  // Index 0..kCount-1; others give an empty text and are never written.
  wxString Get(int index) const;
  // The stored bytes: UTF-8 (with the exceptions above).
  std::string_view Bytes(int index) const;
  bool IsEmpty(int index) const { return Bytes(index).empty(); }
  void Set(int index, const wxString& text);
  // UTF-8 text as a list file gives it, read as the toolkit's conversion
  // reads it (up to a NUL; text it refuses is stored empty).
  void SetUtf8(int index, std::string_view text);
  // Every text at once (one block), each as SetUtf8 takes it.
  void SetAllUtf8(const std::string_view texts[kCount]);
  // The first count texts from texts, the others empty: one block.
  void SetAll(const wxString* texts, int count);

 private:
  const uint32_t* Ends() const { return reinterpret_cast<const uint32_t*>(FBlock); }
  // Replaces the text at index by bytes already in the stored form.
  void Replace(int index, std::string_view bytes);
  // Every text from bytes in the stored form.
  void Assign(const std::string_view stored[kCount]);

  char* FBlock = nullptr;  // kCount end offsets, then the bytes; null: all empty
};

// The stored form of a toolkit string (see above), appended to out.
void AppendRowTextBytes(std::string& out, const wxString& text);
// A toolkit string from the stored form.
wxString RowTextFromBytes(std::string_view bytes);

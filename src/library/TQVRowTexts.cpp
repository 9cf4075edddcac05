/*
 * Keeps the fifteen texts of a row in one heap block of end offsets followed by bytes. A setter
 * first turns its input into the stored form, then hands it to Replace for one text or to Assign
 * for the whole row; both build a new block when sizes change and free the old one last. Reading
 * goes the other way: Bytes cuts a view out of the block and RowTextFromBytes decodes it. The rule
 * behind it all is that a null block means every text is empty.
 */
#include "library/TQVRowTexts.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/Utf.h"

namespace {

// Fifteen 4-byte ends make 60 bytes. With texts "ab", "" and "cde" the ends run 2, 2, 5 and stay 5
// for the remaining empty texts.
constexpr std::size_t kHeaderBytes = TQVRowTexts::kCount * sizeof(uint32_t);

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length;
    // Only the second byte's range depends on the lead byte. E0 80 80 would be overlong, ED A0 80
    // is the surrogate U+D800 and F4 90 80 80 lies beyond U+10FFFF, so low or high is tightened
    // for those leads.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Written as a subtraction because i is below n here, so it cannot wrap; it also keeps the
    // reads of s[i + k] inside the text.
    if (n - i < static_cast<std::size_t>(length)) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (int k = 2; k < length; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// The stored form of what the toolkit's conversion makes of a list file's
// text: up to the first NUL; strict UTF-8 as it stands, anything else (which
// the conversion may refuse whole or read more loosely) through the
// conversion itself, into spare.
std::string_view AsStored(std::string_view text, std::string& spare) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  // The result views either the caller's bytes or spare, so both must outlive it.
  if (IsValidUtf8(text)) return text;
  spare.clear();
  AppendRowTextBytes(spare, wxString::FromUTF8(text.data(), text.size()));
  return spare;
}

}  // namespace

void AppendRowTextBytes(std::string& out, const wxString& text) {
  // The length comes from the string and not from a terminator, which is what carries embedded
  // NULs through.
  const std::size_t length = text.length();
  const wchar_t* wide = text.wc_str();
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint32_t>(wide[i]);
    if (c < 0x80) out += static_cast<char>(c);
    else AppendUtf8(out, c > 0x10FFFF ? 0xFFFD : c);
  }
}

wxString RowTextFromBytes(std::string_view bytes) {
  if (bytes.empty()) return wxString();
  // At most one character a byte; short texts decode on the stack.
  wchar_t local[256];
  std::vector<wchar_t> large;
  wchar_t* wide = local;
  if (bytes.size() > sizeof local / sizeof local[0]) {
    large.resize(bytes.size());
    wide = large.data();
  }
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    uint32_t code;
    std::size_t length;
    if (c < 0x80) {
      code = c;
      length = 1;
    } else if (c >= 0xC0 && c < 0xE0) {
      code = c & 0x1Fu;
      length = 2;
    } else if (c >= 0xE0 && c < 0xF0) {
      code = c & 0x0Fu;
      length = 3;
    } else if (c >= 0xF0 && c < 0xF8) {
      code = c & 0x07u;
      length = 4;
    } else {
      code = 0xFFFD;
      length = 1;
    }
    if (length > 1) {
      // A sequence cut off by the end becomes U+FFFD for its lead byte alone, and decoding resumes
      // at the next byte.
      if (n - i < length) {
        code = 0xFFFD;
        length = 1;
      } else {
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (s[i + k] & 0x3Fu);
      }
    }
    wide[count++] = static_cast<wchar_t>(code);
    i += length;
  }
  return wxString(wide, count);
}

TQVRowTexts::TQVRowTexts(const TQVRowTexts& other) {
  if (!other.FBlock) return;
  // The last end offset is also the total number of text bytes.
  const std::size_t size = kHeaderBytes + other.Ends()[kCount - 1];
  FBlock = new char[size];
  std::memcpy(FBlock, other.FBlock, size);
}

TQVRowTexts& TQVRowTexts::operator=(const TQVRowTexts& other) {
  if (this != &other) {
    // The copy is made before anything changes, so a failed allocation leaves this row as it was;
    // the old block is freed with copy.
    TQVRowTexts copy(other);
    std::swap(FBlock, copy.FBlock);
  }
  return *this;
}

TQVRowTexts& TQVRowTexts::operator=(TQVRowTexts&& other) noexcept {
  if (this != &other) {
    delete[] FBlock;
    FBlock = other.FBlock;
    other.FBlock = nullptr;
  }
  return *this;
}

TQVRowTexts::~TQVRowTexts() { delete[] FBlock; }

// The view points into the block and holds only until the row is next changed or destroyed.
std::string_view TQVRowTexts::Bytes(int index) const {
  if (!FBlock || index < 0 || index >= kCount) return {};
  const uint32_t start = index ? Ends()[index - 1] : 0;
  return std::string_view(FBlock + kHeaderBytes + start, Ends()[index] - start);
}

wxString TQVRowTexts::Get(int index) const { return RowTextFromBytes(Bytes(index)); }

void TQVRowTexts::Set(int index, const wxString& text) {
  std::string bytes;
  AppendRowTextBytes(bytes, text);
  Replace(index, bytes);
}

void TQVRowTexts::SetUtf8(int index, std::string_view text) {
  std::string spare;
  Replace(index, AsStored(text, spare));
}

void TQVRowTexts::Replace(int index, std::string_view bytes) {
  if (index < 0 || index >= kCount) return;
  const std::string_view old = Bytes(index);
  // Equal sizes leave every offset valid, so the bytes are overwritten in place. Memmove allows
  // bytes to overlap this block, and the empty case may have no block at all.
  if (old.size() == bytes.size()) {
    if (!bytes.empty()) std::memmove(const_cast<char*>(old.data()), bytes.data(), bytes.size());
    return;
  }
  const std::size_t total = FBlock ? Ends()[kCount - 1] : 0;
  const std::size_t newTotal = total - old.size() + bytes.size();
  // Offsets are 32 bits; a row of 4 GB of text is no row of ours.
  if (newTotal > std::numeric_limits<uint32_t>::max()) return;
  // Keeps the rule that a row without text has no block.
  if (newTotal == 0) {
    delete[] FBlock;
    FBlock = nullptr;
    return;
  }
  char* block = new char[kHeaderBytes + newTotal];
  uint32_t ends[kCount];
  const std::size_t start = FBlock && index > 0 ? Ends()[index - 1] : 0;
  for (int i = 0; i < kCount; ++i) {
    const uint32_t was = FBlock ? Ends()[i] : 0;
    // Ends from index onward shift by the size difference. Replacing "ab" by "abcd" at index 0
    // turns 2, 2, 5 into 4, 4, 7.
    ends[i] = i < index ? was : static_cast<uint32_t>(was - old.size() + bytes.size());
  }
  std::memcpy(block, ends, kHeaderBytes);
  char* text = block + kHeaderBytes;
  if (FBlock) {
    const char* oldText = FBlock + kHeaderBytes;
    std::memcpy(text, oldText, start);
    std::memcpy(text + start + bytes.size(), oldText + start + old.size(), total - start - old.size());
  }
  if (!bytes.empty()) std::memcpy(text + start, bytes.data(), bytes.size());
  // Freed only now because the old texts, and possibly bytes itself, are read from it above.
  delete[] FBlock;
  FBlock = block;
}

void TQVRowTexts::SetAllUtf8(const std::string_view texts[kCount]) {
  std::string_view stored[kCount];
  // One spare for each text, since a converted text is viewed in its spare until Assign has copied
  // it.
  std::string spare[kCount];
  for (int i = 0; i < kCount; ++i) stored[i] = AsStored(texts[i], spare[i]);
  Assign(stored);
}

void TQVRowTexts::SetAll(const wxString* texts, int count) {
  std::string bytes;
  std::size_t ends[kCount];
  for (int i = 0; i < kCount; ++i) {
    if (i < count) AppendRowTextBytes(bytes, texts[i]);
    ends[i] = bytes.size();
  }
  // Views are cut only after bytes has stopped growing, as growth can move its storage.
  std::string_view stored[kCount];
  for (int i = 0; i < kCount; ++i) {
    const std::size_t start = i ? ends[i - 1] : 0;
    stored[i] = std::string_view(bytes).substr(start, ends[i] - start);
  }
  Assign(stored);
}

// Takes views that may point into the current block, which is freed after the copying. A total
// over 32 bits leaves the row unchanged.
void TQVRowTexts::Assign(const std::string_view stored[kCount]) {
  std::size_t total = 0;
  for (int i = 0; i < kCount; ++i) total += stored[i].size();
  if (total > std::numeric_limits<uint32_t>::max()) return;
  char* block = nullptr;
  if (total > 0) {
    block = new char[kHeaderBytes + total];
    uint32_t ends[kCount];
    char* text = block + kHeaderBytes;
    std::size_t end = 0;
    for (int i = 0; i < kCount; ++i) {
      if (!stored[i].empty()) std::memcpy(text + end, stored[i].data(), stored[i].size());
      end += stored[i].size();
      ends[i] = static_cast<uint32_t>(end);
    }
    std::memcpy(block, ends, kHeaderBytes);
  }
  delete[] FBlock;
  FBlock = block;
}

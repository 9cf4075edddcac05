#include "library/TQVRowTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/XmlFile.h"
#include "library/CQVAbstractList.h"
#include "library/TQVListElement.h"
#include "support/AwkwardTexts.h"

using hmtest::AwkwardTexts;

// Every text comes back as it went in, wherever it sits and whatever its
// neighbours do: growing, shrinking and emptying one text moves the others.
TEST(TQVRowTexts, EveryTextComesBackAndNeighboursStay) {
  const std::vector<wxString> texts = AwkwardTexts();
  for (int index : {0, 7, TQVRowTexts::kCount - 1}) {
    for (const wxString& text : texts) {
      TQVRowTexts row;
      for (int i = 0; i < TQVRowTexts::kCount; ++i) row.Set(i, wxString::Format("n%d", i));
      row.Set(index, text);
      EXPECT_TRUE(row.Get(index) == text) << index << " " << text.length();
      for (int i = 0; i < TQVRowTexts::kCount; ++i)
        if (i != index) EXPECT_EQ(row.Get(i), wxString::Format("n%d", i)) << index << " " << i;
      const TQVRowTexts copy(row);
      row.Set(index, "short");
      EXPECT_TRUE(copy.Get(index) == text);
      EXPECT_EQ(row.Get(index), "short");
    }
  }
  TQVRowTexts row;
  row.Set(3, "x");
  row.Set(3, wxString());
  for (int i = 0; i < TQVRowTexts::kCount; ++i) EXPECT_TRUE(row.IsEmpty(i));
  row.Set(-1, "nowhere");
  row.Set(TQVRowTexts::kCount, "nowhere");
  EXPECT_TRUE(row.Get(TQVRowTexts::kCount).empty());
  EXPECT_TRUE(row.IsEmpty(0));
}

// A list file's UTF-8 is taken as the toolkit's conversion takes it: up to a
// NUL, and nothing of a text that is not UTF-8.
TEST(TQVRowTexts, ListFileTextIsReadAsTheToolkitReadsIt) {
  const std::string cases[] = {"", "plain", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5", "cut\xC3",  "\xFF", "a\xED\xA0\x80" "b",
                               "\xC0\xAF"};
  for (const std::string& bytes : cases) {
    TQVRowTexts row;
    row.SetUtf8(2, bytes);
    EXPECT_TRUE(row.Get(2) == wxString::FromUTF8(bytes.data(), bytes.size())) << bytes;
  }
  TQVRowTexts row;
  row.SetUtf8(1, std::string("ab\0cd", 5));
  EXPECT_EQ(row.Get(1), "ab");
  // Beyond U+10FFFF, which the conversion lets through, is no character.
  row.SetUtf8(1, "\xF4\x90\x80\x80");
  EXPECT_TRUE(row.Get(1) == wxString(wxUniChar(0xFFFD)));
  std::string_view all[TQVRowTexts::kCount];
  all[0] = "first";
  all[14] = "last";
  all[5] = "\xFF";
  row.SetAllUtf8(all);
  EXPECT_EQ(row.Get(0), "first");
  EXPECT_EQ(row.Get(14), "last");
  EXPECT_TRUE(row.IsEmpty(1));
  EXPECT_TRUE(row.IsEmpty(5));
}

// The list file holds each column text exactly as a toolkit string of it was
// written: escaped, cut to the text limit, a NUL ending it, a lone surrogate
// going the toolkit's way.
TEST(TQVRowTexts, ListFileWritesEachTextAsItsToolkitString) {
  for (const wxString& text : AwkwardTexts()) {
    CQVAbstractList list;
    TQVListElement row;
    row.SetText(kColumnTitle, text);
    row.SetAuxText(text);
    list.InsertElement(row, -1, wxString());
    const std::string document = list.SaveListContentsToMemory();
    std::string title = "titl=\"";
    AppendXmlEscaped(title, text.Left(kListFileTextLimit));
    title += "\" arti=";
    std::string aux = "auxstr=\"";
    AppendXmlEscaped(aux, text);
    aux += "\" ";
    EXPECT_NE(document.find(title), std::string::npos) << text.length();
    EXPECT_NE(document.find(aux), std::string::npos) << text.length();
  }
}

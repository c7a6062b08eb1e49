#pragma once
// Rich text as the reports hand it to a Word document: paragraphs, each with
// an alignment, of runs that carry their text and character formatting. The
// report editors turn their rich edits into this; the Word component writes
// it as paragraphs and runs of the document.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Color.h"

enum class TRichTextAlignment { raLeft, raCenter, raRight, raJustify };

struct TRichTextRun {
  // UTF-8; a line feed inside a run is a line break, a tab a tab.
  std::string Text;
  // Empty: the paragraph style's font.
  std::string FontName;
  // Points; 0 or less: the paragraph style's size.
  double Size = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  TColor Color = RGBColor(0, 0, 0);
};

struct TRichTextParagraph {
  TRichTextAlignment Alignment = TRichTextAlignment::raLeft;
  std::vector<TRichTextRun> Runs;
};

struct TRichText {
  std::vector<TRichTextParagraph> Paragraphs;

  // No character at all: no paragraph, or one without text. (A second
  // paragraph counts, as its break is a character of the text.)
  bool Empty() const {
    if (Paragraphs.size() > 1) return false;
    for (const TRichTextParagraph& p : Paragraphs)
      for (const TRichTextRun& r : p.Runs)
        if (!r.Text.empty()) return false;
    return true;
  }
};

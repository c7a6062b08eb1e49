/*
 * Turns RTF text into a TRichText and back. TReader walks the bytes once and keeps a stack of
 * character states for the open groups. Control words change the current state or the tables, and
 * characters go to the font table, the colour table or the current paragraph, depending on the
 * state's destination. The writer visits the runs first, collecting fonts and colours as it goes,
 * and then puts the tables in front of the body. Both sides count on one fallback character after
 * a Unicode code.
 */
#include "inspection/qeRichTextRTF.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/CodePage.h"

namespace {

// Up to 200 groups may be open at once; one more is an error. Table entries past 4096 are dropped
// without an error.
constexpr int kMaxDepth = 200;
constexpr size_t kMaxWord = 32;
constexpr size_t kMaxTableEntries = 4096;

// The formatting that a group inherits and that its end undoes: it is copied on '{' and restored
// on '}'. Font -1 means the document's default font; HalfPoints 24 is 12 points.
struct TCharState {
  int32_t Font = -1;
  int32_t HalfPoints = 24;
  bool Bold = false, Italic = false, Underline = false;
  int32_t Color = 0;
  int32_t SkipAfterUnicode = 1;
  // 0 text, 1 font table, 2 colour table, 3 skipped.
  int Destination = 0;
};

class TReader {
 public:
  explicit TReader(std::string_view s) : s_(s) {}

  std::optional<std::string> Run(TRichText& out) {
    if (s_.substr(0, 5) != "{\\rtf") return "The text is no RTF.";
    std::vector<TCharState> stack;
    TCharState cur;
    bool started = false;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '{') {
        if (stack.size() >= kMaxDepth) return "The RTF text nests its groups too deeply.";
        stack.push_back(cur);
        started = true;
        ++pos_;
        // Groups inside a skipped one inherit destination 3, yet they still go on the stack so
        // that the braces pair up.
        if (cur.Destination == 3) continue;
        // An unknown optional destination is skipped whole.
        if (s_.substr(pos_, 2) == "\\*") cur.Destination = 3;
        continue;
      }
      if (c == '}') {
        if (stack.empty()) return "The RTF text closes more groups than it opens.";
        if (cur.Destination == 1) EndFont();
        cur = stack.back();
        stack.pop_back();
        ++pos_;
        if (stack.empty()) {
          // Only blanks may follow the outer group.
          for (; pos_ < s_.size(); ++pos_)
            if (!std::isspace(static_cast<unsigned char>(s_[pos_])) && s_[pos_] != '\0')
              return "The RTF text closes more groups than it opens.";
          break;
        }
        continue;
      }
      if (c == '\\') {
        if (auto error = Control(cur)) return error;
        continue;
      }
      ++pos_;
      if (c == '\r' || c == '\n') continue;
      Text(cur, std::string(1, c));
    }
    if (!started || !stack.empty()) return "The RTF text ends inside a group.";
    // The last paragraph has no \par of its own, so it is added here. Text that ends in \par
    // therefore gets an empty last paragraph, which is why the writer puts \par only between
    // paragraphs.
    paragraphs_.push_back(std::move(para_));
    out.Paragraphs = std::move(paragraphs_);
    return std::nullopt;
  }

 private:
  std::optional<std::string> Control(TCharState& cur) {
    ++pos_;
    if (pos_ >= s_.size()) return "The RTF text ends inside a control word.";
    const char c = s_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          Text(cur, std::string(1, c));
          break;
        case '~':
          Text(cur, "\xC2\xA0");
          break;
        case '\'': {
          if (pos_ + 2 > s_.size()) return "The RTF text ends inside a character code.";
          int v = 0;
          const auto [p, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 2, v, 16);
          if (ec != std::errc() || p != s_.data() + pos_ + 2) return "The RTF text has a damaged character code.";
          pos_ += 2;
          if (skip_ > 0) {
            --skip_;
            break;
          }
          Text(cur, Cp1252ToUtf8(std::string(1, static_cast<char>(v))));
          break;
        }
        case '\r':
        case '\n':
          Paragraph(cur);
          break;
        default:
          break;
      }
      return std::nullopt;
    }
    const size_t start = pos_;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) {
      if (pos_ - start >= kMaxWord) return "The RTF text has a control word that is too long.";
      ++pos_;
    }
    const std::string_view word = s_.substr(start, pos_ - start);
    bool hasValue = false;
    int32_t value = 0;
    if (pos_ < s_.size() && (s_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(s_[pos_])))) {
      const size_t n0 = pos_;
      if (s_[pos_] == '-') ++pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
        // Eleven characters fit, enough for -2147483648. They can't overflow the 64-bit value, so
        // 99999999999 gets as far as the range check below and fails there, as does a minus sign
        // without digits.
        if (pos_ - n0 > 10) return "The RTF text has a number that is too long.";
        ++pos_;
      }
      int64_t v = 0;
      const auto [p, ec] = std::from_chars(s_.data() + n0, s_.data() + pos_, v);
      if (ec != std::errc() || v < INT32_MIN || v > INT32_MAX) return "The RTF text has a damaged number.";
      value = static_cast<int32_t>(v);
      hasValue = true;
    }
    // One blank ends the control word and belongs to it; a second blank is text.
    if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    Word(cur, word, hasValue, value);
    return std::nullopt;
  }

  // Applies one control word; v is 0 when the word had no number. The order of the tests matters:
  // skipped groups ignore everything, and the two tables are handled before the formatting words,
  // so that a word inside a table can't touch the character state.
  void Word(TCharState& cur, std::string_view w, bool hasValue, int32_t v) {
    if (cur.Destination == 3) return;
    if (w == "fonttbl") {
      cur.Destination = 1;
    } else if (w == "colortbl") {
      cur.Destination = 2;
    } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "header" || w == "footer" || w == "generator") {
      cur.Destination = 3;
    } else if (cur.Destination == 1) {
      if (w == "f") fontNumber_ = v;
    } else if (cur.Destination == 2) {
      if (w == "red") red_ = v & 0xFF;
      if (w == "green") green_ = v & 0xFF;
      if (w == "blue") blue_ = v & 0xFF;
    } else if (w == "deff") {
      defaultFont_ = v;
    } else if (w == "f") {
      cur.Font = v;
    } else if (w == "fs") {
      cur.HalfPoints = v;
    } else if (w == "b") {
      // Without a number the word switches on, with 0 it switches off: \b sets bold, \b0 clears
      // it. v alone is 0 in both cases, hence hasValue.
      cur.Bold = !hasValue || v != 0;
    } else if (w == "i") {
      cur.Italic = !hasValue || v != 0;
    } else if (w == "ul") {
      cur.Underline = !hasValue || v != 0;
    } else if (w == "ulnone") {
      cur.Underline = false;
    } else if (w == "cf") {
      cur.Color = v;
    } else if (w == "plain") {
      cur.Font = -1;
      cur.HalfPoints = 24;
      cur.Bold = cur.Italic = cur.Underline = false;
      cur.Color = 0;
    } else if (w == "par") {
      Paragraph(cur);
    } else if (w == "pard") {
      para_.Alignment = TRichTextAlignment::raLeft;
    } else if (w == "ql") {
      para_.Alignment = TRichTextAlignment::raLeft;
    } else if (w == "qc") {
      para_.Alignment = TRichTextAlignment::raCenter;
    } else if (w == "qr") {
      para_.Alignment = TRichTextAlignment::raRight;
    } else if (w == "qj") {
      para_.Alignment = TRichTextAlignment::raJustify;
    } else if (w == "line") {
      Text(cur, "\n");
    } else if (w == "tab") {
      Text(cur, "\t");
    } else if (w == "uc") {
      cur.SkipAfterUnicode = std::max(0, std::min(v, 8));
    } else if (w == "u") {
      Unicode(cur, static_cast<uint16_t>(v));
      skip_ = cur.SkipAfterUnicode;
    }
  }

  void Unicode(TCharState& cur, uint16_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
      high_ = unit;
      return;
    }
    std::u16string units;
    if (unit >= 0xDC00 && unit < 0xE000 && high_ != 0) units.push_back(high_);
    high_ = 0;
    units.push_back(unit);
    Text(cur, Utf16ToUtf8(units));
  }

  void EndFont() {
    if (fontName_.empty()) return;
    if (fonts_.size() < kMaxTableEntries) fonts_[fontNumber_] = fontName_;
    fontName_.clear();
  }

  // Takes one character, or the characters of one code, and sends it where the current destination
  // says. A call uses up one pending skip, so a longer fallback is counted off one call at a time.
  void Text(TCharState& cur, const std::string& t) {
    if (cur.Destination == 3) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (cur.Destination == 1) {
      if (t == ";") {
        EndFont();
      } else {
        fontName_ += t;
      }
      return;
    }
    if (cur.Destination == 2) {
      // A semicolon closes a colour, even with no components before it: for \colortbl ;\red255;
      // entry 0 is black and entry 1 is red.
      if (t == ";" && colors_.size() < kMaxTableEntries) {
        colors_.push_back(RGBColor(red_, green_, blue_));
        red_ = green_ = blue_ = 0;
      }
      return;
    }
    TRichTextRun run;
    // Fonts and colours are looked up as the text arrives, so the tables must come before the text
    // that uses them. An unlisted font leaves the name empty.
    const auto font = fonts_.find(cur.Font >= 0 ? cur.Font : defaultFont_);
    run.FontName = font != fonts_.end() ? font->second : std::string();
    run.Size = cur.HalfPoints / 2.0;
    run.Bold = cur.Bold;
    run.Italic = cur.Italic;
    run.Underline = cur.Underline;
    // Entry 0 of the colour table is the automatic colour.
    run.Color =
        cur.Color > 0 && cur.Color < static_cast<int32_t>(colors_.size()) ? colors_[cur.Color] : RGBColor(0, 0, 0);
    // Plain text comes in byte by byte; joining equal formatting keeps a word in one run instead
    // of one run for each letter.
    if (!para_.Runs.empty()) {
      TRichTextRun& last = para_.Runs.back();
      if (last.FontName == run.FontName && last.Size == run.Size && last.Bold == run.Bold &&
          last.Italic == run.Italic && last.Underline == run.Underline && last.Color == run.Color) {
        last.Text += t;
        return;
      }
    }
    run.Text = t;
    para_.Runs.push_back(std::move(run));
  }

  void Paragraph(TCharState&) {
    const TRichTextAlignment alignment = para_.Alignment;
    paragraphs_.push_back(std::move(para_));
    para_ = TRichTextParagraph();
    // The alignment holds until \pard.
    para_.Alignment = alignment;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int32_t skip_ = 0;
  char16_t high_ = 0;
  std::map<int32_t, std::string> fonts_;
  int32_t fontNumber_ = 0, defaultFont_ = 0;
  std::string fontName_;
  std::vector<TColor> colors_;
  int32_t red_ = 0, green_ = 0, blue_ = 0;
  std::vector<TRichTextParagraph> paragraphs_;
  TRichTextParagraph para_;
};

void Escaped(std::string& out, const std::string& text) {
  for (char16_t unit : Utf8ToUtf16(text)) {
    if (unit == '\\' || unit == '{' || unit == '}') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit == '\n') {
      out += "\\line ";
    } else if (unit == '\t') {
      out += "\\tab ";
    } else if (unit >= 0x20 && unit < 0x80) {
      out += static_cast<char>(unit);
    } else {
      const std::optional<std::string> byte = Utf8ToCp1252(Utf16ToUtf8(std::u16string(1, unit)));
      if (byte && byte->size() == 1) {
        static const char* hex = "0123456789abcdef";
        const auto b = static_cast<uint8_t>((*byte)[0]);
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
      } else {
        out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
      }
    }
  }
}

}  // namespace

// Reads into a local object first, so that a failure halfway can't leave the caller with part of a
// text.
bool ReadRichTextRTF(std::string_view rtf, TRichText& text, std::string& error) {
  TRichText read;
  if (std::optional<std::string> failure = TReader(rtf).Run(read)) {
    error = *failure;
    return false;
  }
  text = std::move(read);
  return true;
}

std::string WriteRichTextRTF(const TRichText& text) {
  std::vector<std::string> fonts{"Arial"};
  std::vector<TColor> colors;
  const auto fontIndex = [&](const std::string& name) {
    const std::string n = name.empty() ? "Arial" : name;
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == n) return i;
    fonts.push_back(n);
    return fonts.size() - 1;
  };
  // Numbers start at 1, as entry 0 of the written table is the empty automatic colour: the first
  // colour used gets \cf1.
  const auto colorIndex = [&](TColor c) {
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == c) return i + 1;
    colors.push_back(c);
    return colors.size();
  };
  // The body is built before the header, as fonts and colours get their numbers only while the
  // runs are visited.
  std::string body;
  for (size_t p = 0; p < text.Paragraphs.size(); ++p) {
    const TRichTextParagraph& para = text.Paragraphs[p];
    static const char* align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    body += "\\pard";
    body += align[static_cast<int>(para.Alignment)];
    for (const TRichTextRun& run : para.Runs) {
      body += "\\f" + std::to_string(fontIndex(run.FontName));
      // Half points: 10.5 gives 21. A size of 0 or less is written as 20, that is 10 points.
      const int halfPoints = run.Size > 0 ? static_cast<int>(std::lround(run.Size * 2)) : 20;
      body += "\\fs" + std::to_string(halfPoints);
      body += run.Bold ? "\\b" : "\\b0";
      body += run.Italic ? "\\i" : "\\i0";
      body += run.Underline ? "\\ul" : "\\ulnone";
      // The blank ends the control word; without it, a run that starts with a digit would extend
      // the colour number.
      body += "\\cf" + std::to_string(colorIndex(run.Color)) + " ";
      Escaped(body, run.Text);
    }
    if (p + 1 < text.Paragraphs.size()) body += "\\par\n";
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil ";
    Escaped(out, fonts[i]);
    out += ";}";
  }
  out += "}\n{\\colortbl ;";
  for (TColor c : colors)
    out += "\\red" + std::to_string(ColorRed(c)) + "\\green" + std::to_string(ColorGreen(c)) + "\\blue" +
           std::to_string(ColorBlue(c)) + ";";
  out += "}\n\\viewkind4\\uc1 " + body + "}\n";
  return out;
}

std::string RichTextPlainText(const TRichText& text) {
  std::string out;
  for (size_t p = 0; p < text.Paragraphs.size(); ++p) {
    if (p > 0) out += '\n';
    for (const TRichTextRun& run : text.Paragraphs[p].Runs) out += run.Text;
  }
  return out;
}

// Empty input gives an empty text and no notice. On failure text is still empty, and the notice
// paragraph takes its place.
TRichText RichTextOfStream(std::string_view rtf) {
  TRichText text;
  std::string error;
  if (rtf.empty() || ReadRichTextRTF(rtf, text, error)) return text;
  TRichTextRun run;
  run.Text = kUnreadableRichText;
  run.FontName = "Arial";
  run.Size = 10;
  text.Paragraphs = {{TRichTextAlignment::raLeft, {run}}};
  return text;
}

// An empty line still makes a paragraph, and an empty list gives a text with none.
TRichText MakeTitledRichText(const std::vector<std::string>& lines) {
  TRichText text;
  for (size_t i = 0; i < lines.size(); ++i) {
    TRichTextRun run;
    run.Text = lines[i];
    run.FontName = "Arial";
    run.Size = i == 0 ? 14 : 10;
    run.Bold = i == 0;
    text.Paragraphs.push_back({TRichTextAlignment::raLeft, {run}});
  }
  return text;
}

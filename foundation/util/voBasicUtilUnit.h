#pragma once
// Small shared services: the gauge wrapper that carries a plain gauge's
// values to a visible progress bar, the index-ID list, Base64 of streams and
// wide strings, colour tests and blending, zero-padded number text and the
// program's folder.

#include <cstdint>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "platform/Color.h"
#include "platform/Gauge.h"

class TStream;
class TMemoryStream;

// A gauge that mirrors its range, position and visibility into an attached
// progress bar (not owned). Code that knows only the plain gauge moves the
// bar too: its change repaints the gauge, and the repaint carries Progress to
// the bar.
class TvoGaugeWrapper : public TGauge {
 public:
  TProgressBar* GetProgressBar() const { return progressBar_; }
  // Attaching a bar takes over the bar's Visible, Min, Max and Position, in
  // this order, through the wrapper's setters.
  void SetProgressBar(TProgressBar* bar);

  void SetMinValue(int32_t value) override;
  void SetMaxValue(int32_t value) override;
  void SetProgress(int32_t value) override;
  void SetVisible(bool value) override;
  void Repaint() override;

 private:
  TProgressBar* progressBar_ = nullptr;
};

class TIndexIDListItem : public TObject {
 public:
  TIndexIDListItem(int32_t index, std::string id) : Index(index), ID(std::move(id)) {}
  int32_t Index;
  std::string ID;
};

class TIndexIDList : public TObject {
 public:
  void Add(int32_t index, const std::string& id) { items_.Add(new TIndexIDListItem(index, id)); }
  void Clear() { items_.Clear(); }
  int32_t Count() const { return items_.Count(); }
  // Nil outside 0 .. Count - 1.
  TIndexIDListItem* GetItem(int32_t i) const { return i >= 0 && i < Count() ? items_.GetItem(i) : nullptr; }
  TIndexIDListItem* Last() const { return GetItem(Count() - 1); }

 private:
  TObjectListOf<TIndexIDListItem> items_{true};
};

enum TvoAlignment {
  alignTopLeft,
  alignTopCenter,
  alignTopRight,
  alignMiddleLeft,
  alignMiddleCenter,
  alignMiddleRight,
  alignBottomLeft,
  alignBottomCenter,
  alignBottomRight,
};

// Base64 with the standard alphabet and "=" padding.
char Base64CharOf(int32_t value);
// 0 .. 63 for a character of the alphabet, 255 for "="; any other character
// raises "Unknown base 64 caracter".
uint8_t Base64CharValue(char ch);
// Clears Stream and writes the decoded bytes, four characters at a time; one
// character left over at the end is ignored, a group of two or three
// characters raises the decoding error (bytes already written stay).
void Base64DecodeToStream(const std::string& text, TMemoryStream& stream);
// The encoding of the whole stream, read from position 0.
void Base64EncodeStream(TStream& stream, std::string& text);
// The decoded bytes taken as UTF-16 code units (little endian; an odd last
// byte is dropped), given back as UTF-8.
void Base64DecodeWide(const std::string& text, std::string& s);
// Encodes the UTF-16 code units of S (little endian).
void Base64EncodeWide(const std::string& s, std::string& text);

// R + G + B below 510, above 701.25.
bool IsDarkColor(TColor color);
bool IsLightColor(TColor color);
// Percent (clamped to 0 .. 100) of the way from Color1 to Color2, each
// channel rounded halves to even.
TColor BlendColors(TColor color1, TColor color2, float percent);

// The decimal text of Number with leading "0" up to Width characters.
void IntToStrPadded(int32_t number, int32_t width, std::string& s);
// The decimal text of N when N > 0, else empty.
std::string PositiveIntToWideStr(int32_t n);
// The program's folder with its trailing separator.
void GetExeDir(std::string& dir);

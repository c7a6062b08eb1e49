/*
 * Keeps a gauge in step with an attached progress bar, and converts between bytes, text, colours
 * and numbers. The wrapper's setters pass a value to the gauge first and then to the bar, while
 * its repaint only brings the bar's position into line. Both Base64 encoders hand their bytes to
 * one shared routine; wide decoding runs through the stream decoder and then pairs up the bytes.
 * Outside the wrapper nothing is remembered between calls, and results given through reference
 * parameters replace what was there.
 */
#include "foundation/util/voBasicUtilUnit.h"

#include <algorithm>

#include "foundation/util/FileUtils.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

// ---- Gauge wrapper

void TvoGaugeWrapper::SetProgressBar(TProgressBar* bar) {
  // Stored before the values are copied, so the setters below already reach the new bar. Null
  // detaches: the gauge keeps its last values.
  progressBar_ = bar;
  if (!bar) return;
  // Read first: each setter repaints, and the repaint would carry the old
  // progress into the bar before its own position is taken.
  bool visible = bar->GetVisible();
  int32_t min = bar->GetMin(), max = bar->GetMax(), position = bar->GetPosition();
  SetVisible(visible);
  SetMinValue(min);
  SetMaxValue(max);
  SetProgress(position);
}

void TvoGaugeWrapper::SetMinValue(int32_t value) {
  TGauge::SetMinValue(value);
  if (progressBar_) progressBar_->SetMin(value);
}

void TvoGaugeWrapper::SetMaxValue(int32_t value) {
  TGauge::SetMaxValue(value);
  if (progressBar_) progressBar_->SetMax(value);
}

void TvoGaugeWrapper::SetProgress(int32_t value) {
  TGauge::SetProgress(value);
  if (progressBar_) progressBar_->SetPosition(value);
}

void TvoGaugeWrapper::SetVisible(bool value) {
  TGauge::SetVisible(value);
  if (progressBar_) progressBar_->SetVisible(value);
}

void TvoGaugeWrapper::Repaint() {
  // The comparison leaves a bar alone that already shows the gauge's progress.
  if (progressBar_ && progressBar_->GetPosition() != GetProgress()) progressBar_->SetPosition(GetProgress());
  TGauge::Repaint();
}

// ---- Base64

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void EncodeBytes(const uint8_t* data, size_t size, std::string& text) {
  text.clear();
  // One group of four characters per three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
  text.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" is 4D 61 6E, indexes 19, 22, 5,
    // 46, text "TWFu". The top index needs no mask, since nothing lies above bit 23.
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    text += kAlphabet[v >> 18];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kAlphabet[v & 63];
  }
  size_t rest = size - i;
  if (rest == 0) return;
  // One or two bytes remain and the missing bits stay zero: "M" gives "TQ==", "Ma" gives "TWE=".
  uint32_t v = uint32_t{data[i]} << 16;
  if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
  text += kAlphabet[v >> 18];
  text += kAlphabet[(v >> 12) & 63];
  text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
  text += '=';
}

[[noreturn]] void UnknownCharacter() { throw Exception("Unknown base 64 caracter"); }

}  // namespace

// The mask keeps the index inside the alphabet for any value: 64 wraps to "A", -1 gives "/".
char Base64CharOf(int32_t value) { return kAlphabet[value & 63]; }

uint8_t Base64CharValue(char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch - 'A');
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 26);
  if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0' + 52);
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  // Lies outside 0 .. 63, so the decoder can tell padding from data.
  if (ch == '=') return 255;
  UnknownCharacter();
}

void Base64DecodeToStream(const std::string& text, TMemoryStream& stream) {
  stream.Clear();
  // A group is read while at least two characters remain; its characters
  // beyond the end of the text count as unknown ones, never as whatever
  // follows the text in memory.
  for (size_t i = 0; i + 1 < text.size(); i += 4) {
    if (i + 4 > text.size()) UnknownCharacter();
    uint32_t p = Base64CharValue(text[i]), q = Base64CharValue(text[i + 1]);
    uint32_t r = Base64CharValue(text[i + 2]), s = Base64CharValue(text[i + 3]);
    uint8_t bytes[3];
    size_t n = 0;
    // The casts drop the bits that belong to the previous byte. For "TWFu": 4 * 19 + 22 / 16 = 77,
    // then 16 * 22 + 5 / 4 = 353, cut to 97, then 64 * 5 + 46 = 366, cut to 110.
    bytes[n++] = static_cast<uint8_t>(4 * p + q / 16);
    if (r != 255) bytes[n++] = static_cast<uint8_t>(16 * q + r / 4);
    if (s != 255) bytes[n++] = static_cast<uint8_t>(64 * r + s);
    stream.WriteBuffer(bytes, n);
  }
}

void Base64EncodeStream(TStream& stream, std::string& text) {
  stream.SetPosition(0);
  std::vector<uint8_t> data(static_cast<size_t>(stream.GetSize()));
  stream.ReadBuffer(data.data(), data.size());
  EncodeBytes(data.data(), data.size(), text);
}

void Base64DecodeWide(const std::string& text, std::string& s) {
  TMemoryStream stream;
  Base64DecodeToStream(text, stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  std::u16string units(bytes.size() / 2, u'\0');
  // Built by shifts, so the result does not depend on the machine's byte order.
  for (size_t k = 0; k < units.size(); ++k) units[k] = static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  s = Utf16ToUtf8(units);
}

void Base64EncodeWide(const std::string& s, std::string& text) {
  std::u16string units = Utf8ToUtf16(s);
  // Two bytes per code unit, so "A" becomes 41 00 and encodes as "QQA=".
  std::vector<uint8_t> bytes(units.size() * 2);
  for (size_t k = 0; k < units.size(); ++k) {
    bytes[2 * k] = static_cast<uint8_t>(units[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<uint8_t>(units[k] >> 8);
  }
  EncodeBytes(bytes.data(), bytes.size(), text);
}

// ---- Colours

namespace {
int32_t ChannelSum(TColor c) { return ColorRed(c) + ColorGreen(c) + ColorBlue(c); }
}  // namespace

// The sum runs from 0 to 765. Sums from 510 to 701 are neither dark nor light, so the two tests
// are not opposites.
bool IsDarkColor(TColor color) { return ChannelSum(color) < 510; }

bool IsLightColor(TColor color) { return ChannelSum(color) > 701.25; }

TColor BlendColors(TColor color1, TColor color2, float percent) {
  // Without the clamp a channel could leave 0 .. 255.
  double f = std::min(std::max(static_cast<double>(percent), 0.0), 100.0) / 100.0;
  // Halfway from 0 to 5 is 2.5 and gives 2; halfway from 0 to 255 is 127.5 and gives 128.
  auto mix = [f](int32_t a, int32_t b) { return static_cast<int32_t>(RoundHalfEven((1 - f) * a + f * b)); };
  return RGBColor(mix(ColorRed(color1), ColorRed(color2)), mix(ColorGreen(color1), ColorGreen(color2)),
                  mix(ColorBlue(color1), ColorBlue(color2)));
}

// ---- Numbers and folders

void IntToStrPadded(int32_t number, int32_t width, std::string& s) {
  s = IntToStr(number);
  // 7 at width 3 becomes "007"; text already as long as the width is never cut.
  if (width > 0 && static_cast<int32_t>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
}

std::string PositiveIntToWideStr(int32_t n) { return n > 0 ? IntToStr(n) : std::string(); }

void GetExeDir(std::string& dir) { dir = GetApplicationDir(); }

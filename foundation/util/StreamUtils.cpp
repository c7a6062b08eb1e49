/*
 * Reads and writes text on byte streams. ReadStreamToken and SkipToLineEnd pull bytes through
 * ReadStreamChar and share the caller's look-ahead character, so their calls can be mixed on one
 * stream as long as the same variable is passed on. WriteStreamLine goes through
 * WriteStreamString, which enlarges memory streams ahead of need.
 */
#include "foundation/util/StreamUtils.h"

#include "platform/CodePage.h"
#include "platform/Streams.h"

namespace {

bool StreamUtilsIsBlank(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsSingle(char c) { return c == '(' || c == ')' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}'; }

}  // namespace

void WriteUTF8ZString(const std::string& s, TStream& stream) {
  stream.WriteBuffer(s.data(), s.size());
  const char zero = 0;
  stream.WriteBuffer(&zero, 1);
}

void ReadUTF8ZString(TStream& stream, std::string& s) {
  s.clear();
  char c;
  while (stream.Read(&c, 1) == 1 && c != 0) s += c;
  if (!IsValidUtf8(s)) s = Utf16ToUtf8(Utf8ToUtf16(s));
}

void ReadStreamChar(TStream& stream, char& ch) {
  if (stream.Read(&ch, 1) != 1) ch = kStreamEnd;
}

void SkipToLineEnd(TStream& stream, char& ch) {
  while (ch != '\r' && ch != '\n' && ch != kStreamEnd) ReadStreamChar(stream, ch);
}

void WriteStreamString(TStream& stream, std::string_view s) {
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    int64_t size = memory->GetSize();
    // At position 100 of 100 the size becomes 200, and the following writes fill that room before
    // the next doubling.
    if (memory->GetPosition() >= size) memory->SetSize(2 * size);
  }
  stream.WriteBuffer(s.data(), s.size());
}

void WriteStreamLine(TStream& stream, std::string_view s) {
  WriteStreamString(stream, s);
  WriteStreamString(stream, "\r\n");
}

void ReadStreamToken(TStream& stream, char& ch, std::string& token) {
  token.clear();
  while (StreamUtilsIsBlank(ch)) ReadStreamChar(stream, ch);
  if (IsSingle(ch)) {
    token = ch;
    ReadStreamChar(stream, ch);
    return;
  }
  if (ch == '"') {
    token = ch;
    ReadStreamChar(stream, ch);
    // Blanks and brackets belong to a quoted token; a byte 26 in the data ends it just as the end
    // of the stream does.
    while (ch != '"' && ch != kStreamEnd) {
      token += ch;
      ReadStreamChar(stream, ch);
    }
    if (ch == '"') {
      token += ch;
      ReadStreamChar(stream, ch);
    }
    return;
  }
  while (!StreamUtilsIsBlank(ch) && !IsSingle(ch) && ch != kStreamEnd) {
    token += ch;
    ReadStreamChar(stream, ch);
  }
}

#pragma once
// Byte-stream routines of the text-based file formats: zero-terminated UTF-8
// strings, character-wise reading with an end marker, line writing into
// memory streams that grow by doubling, and the tokenizer of the bracketed
// text syntax of scene files.
//
// The reading routines keep one look-ahead character in the caller's Ch:
// read but not yet used; kStreamEnd (26) once the stream is exhausted. Prime
// Ch with ReadStreamChar before the first token.

#include <string>
#include <string_view>

class TStream;

constexpr char kStreamEnd = 26;

// The UTF-8 bytes of S and one zero byte.
void WriteUTF8ZString(const std::string& s, TStream& stream);
// The bytes up to and including the next zero byte (or the end); malformed
// UTF-8 in them becomes U+FFFD.
void ReadUTF8ZString(TStream& stream, std::string& s);
// One byte into Ch, or kStreamEnd when none can be read.
void ReadStreamChar(TStream& stream, char& ch);
// Reads on while Ch is none of CR, LF and the end marker; a Ch that already
// ends a line stays.
void SkipToLineEnd(TStream& stream, char& ch);
// Writes the characters of S. On a memory stream whose position is at or
// beyond its size the size is first doubled, so that line-by-line writers
// reallocate rarely; such writers set the size to the position at the end.
void WriteStreamString(TStream& stream, std::string_view s);
// WriteStreamString, then CR LF.
void WriteStreamLine(TStream& stream, std::string_view s);
// The next token: after blanks (0, tab, LF, CR, space), one of ( ) , [ ] { },
// a double-quoted string including both quotes (no escapes; an unterminated
// one runs to the end), or a run of other characters. Empty at the end.
void ReadStreamToken(TStream& stream, char& ch, std::string& token);

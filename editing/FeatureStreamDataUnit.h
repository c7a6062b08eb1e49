#pragma once
// What the editing feature objects keep after their property block in a
// feature-tree record and in their XML files: vectors as three singles, and
// a list of model file names as UTF-16 text (byte-order mark $FEFF, CR LF
// after each entry) or as a "StringList" element. Also the status prefix
// that the file-list features put before an entry.

#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

namespace pugi {
class xml_node;
}
class TByteReader;
class TByteWriter;

void WriteStreamVector(TByteWriter& out, const TVector3f& v);
TVector3f ReadStreamVector(TByteReader& in);

// The entries as UTF-16 text with its byte-order mark, each followed by
// CR LF.
void WriteUtf16Lines(TByteWriter& out, const std::vector<std::string>& lines);
// Every line of the rest of In read as UTF-16 (either byte order by its
// mark; without one, little-endian); CR LF, LF or CR end a line, and a last
// line without an end counts too. An odd last byte is dropped.
std::vector<std::string> ReadUtf16Lines(TByteReader& in);

// A "StringList" element with "name" = Name and one "String" element
// ("value", UTF-8) per entry.
void XMLWriteStringList(pugi::xml_node node, const std::string& name, const std::vector<std::string>& lines);
// The entries of the child named Name; nothing happens without one. A child
// of another element kind raises "Invalid list node for list " + Name.
void XMLReadStringList(pugi::xml_node node, const std::string& name, std::vector<std::string>& lines);

// The status of an entry of a file-list feature, written before the name.
constexpr const char* kFileErrorPrefix = "Error! ;";
// "Time %.6f  ;": the seconds the file took, then " ;".
std::string FileTimePrefix(const std::string& stopText);
// The file name of an entry: left-trimmed, and without the one status
// prefix the features write ("Error! ;" or "Time <seconds>  ;"). A ";"
// anywhere else is part of the name.
std::string StripFileStatus(const std::string& entry);

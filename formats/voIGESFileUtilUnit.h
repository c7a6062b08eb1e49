#pragma once
// The fixed-column IGES exchange file, line by line: finding lines by section
// and sequence number, splitting parameters and Hollerith constants, the
// directory's integer fields; on the writing side the parameter lines (64
// columns of data, the owning entry and the sequence number) and the two
// directory lines of an entity; and the conversions every entity's reader
// runs its parameters through.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Exceptions.h"

class TStringList;

WB_DECLARE_EXCEPTION(EIGESError, Exception);

// ---------------------------------------------------------------------------
// Reading lines

// The first line from list index Number on whose column 73 (upper-cased) is
// Letter and whose sequence number is Number; empty text when none. Lines
// shorter than 73 characters never match.
std::string IGESFindLine(char Letter, int32_t Number, const TStringList& Lines);
// Columns 74 to 80 as an integer; -1 when they are none.
int32_t IGESLineSequenceNumber(std::string_view Line);
// Columns 1 to 72.
std::string IGESLineData(std::string_view Line);
// The text before the first character of Text that is one of Delimiters,
// leading blanks removed; it is cut from Text with its delimiter. Without a
// delimiter the answer is empty and Text stays.
std::string IGESNextToken(std::string& Text, std::string_view Delimiters);
// The n characters after the H of "nH..."; empty when there is no count, no H
// after it or fewer than n characters follow.
std::string IGESHollerithText(std::string_view Text);
// A directory field: blank, "< N:A: >", "(**)" and "??" read as 0; otherwise
// a decimal integer. False (and -1) for anything else.
bool IGESStrToIntField(std::string_view Text, int32_t& Value);

// ---------------------------------------------------------------------------
// Reading an entity's parameters

// Hands out the next parameter of the entity being read; empty text once its
// record delimiter is reached.
using TIGESNextParameter = std::function<void(std::string&)>;

// Converts the parameters of one entity as its reader takes them, naming the
// entity type in every error. A required parameter that is missing (the
// record delimiter came first) raises EIGESError; a text that is no number
// raises EConvertError.
class TIGESParameterReader {
 public:
  TIGESParameterReader(const TIGESNextParameter& Next, int32_t EntityType) : next_(Next), type_(EntityType) {}

  // Reads the first parameter; raises "Error: IGES Parameter section number
  // (N) is wrong." unless it is the entity type N.
  void CheckEntityType();
  // The next parameter as it stands; empty after the record delimiter.
  std::string Text();
  int32_t Int(const char* What);
  // A present parameter as an integer, Default when the record ended.
  int32_t OptionalInt(int32_t Default);
  // A real that fits a single and is finite.
  float Real(const char* What);
  TVector3f Point(const char* What);
  // A count of items that follow: 0 to Max, else EIGESError.
  int32_t Count(const char* What, int64_t Max);
  std::vector<float> Reals(int64_t Count, const char* What);
  std::vector<TVector3f> Points(int64_t Count, const char* What);
  // Reads and drops Count required parameters.
  void Skip(int64_t Count, const char* What);
  int32_t EntityType() const { return type_; }

 private:
  std::string Required(const char* What);

  const TIGESNextParameter& next_;
  int32_t type_;
};

// ---------------------------------------------------------------------------
// Writing

// The parameter lines of one entity under construction: Line is the text of
// the current P line, PNext the next free P sequence number, DE the owning
// directory entry's number.
void IGESAddParameter(TStringList& Lines, std::string& Line, int32_t& PNext, const std::string& Text, int32_t DE);
void IGESAddIntParameter(TStringList& Lines, std::string& Line, int32_t& PNext, int64_t Value, int32_t DE);
// Fixed-point with Decimals decimals; a value that is no finite number raises
// EIGESError (it would make the file unreadable).
void IGESAddRealParameter(TStringList& Lines, std::string& Line, int32_t& PNext, double Value, int32_t Decimals,
                          int32_t DE);
// Ends the entity's record with ";" and adds its last line.
void IGESEndParameters(TStringList& Lines, std::string& Line, int32_t& PNext, int32_t DE);

// The two directory lines of an entity whose parameters start at P line P0
// and end before PNext, inserted at DInsert (which moves on by two); DNext
// moves on by two. Dependent entities carry the subordinate switch 1.
void IGESInsertDirectoryEntry(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t EntityType, int32_t P0,
                              int32_t PNext, int32_t Form, bool Dependent);

// Writes one entity in the usual pattern: notes its numbers, lets Parameters
// add the parameters after the entity type, ends the record and inserts the
// directory entry. Answers the entity's directory-entry number.
using TIGESParameterWriter = std::function<void(const std::function<void(const std::string&)>& Add)>;
int32_t IGESWriteEntity(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent,
                        int32_t EntityType, int32_t Form, const TIGESParameterWriter& Parameters);
// The texts that IGESAddIntParameter and IGESAddRealParameter write.
std::string IGESIntText(int64_t Value);
std::string IGESRealText(double Value, int32_t Decimals);

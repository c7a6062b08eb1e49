#pragma once
// The measurement definitions of the shoe-last measures: a name/value table
// (names without regard to letter case, a key present when its value is not
// empty) saying which measures to take, the joint girth's angle and the
// distances of the measuring planes, written as small arithmetic
// expressions over the shoe size; the evaluator of those expressions, the
// typed readers of single keys and the shoe-size conversion of grading.
//
// Distances in the table are millimetres; model units are millimetres
// divided by LASTSCALINGFACTOR (GetLastScalingFactor), which the callers
// divide by themselves.

#include <string>

#include "geometry/niUtilUnitLookup.h"

class TniLastMeasurementDefinitions : public TniLookup {
 public:
  // Clears the table, then the twelve LAST_MEASURE_* switches ("Y") and the
  // angle and distances, in the order the shipped file lists them.
  void SetDefaults();
  // Replaces the table by the file's entries; nothing else is merged in, so
  // a key missing from the file is absent. EInOutError when the file cannot
  // be read (the table is then empty).
  void LoadFromFile(const std::string& FileName);
  // A non-empty value for the name.
  bool IsPresent(const std::string& Name) const { return !Lookup(Name).empty(); }
};

// The value of Text in single precision. Tokens: "(", ")", "*", "+", "-",
// "/", numbers (digits and "."), identifiers (letters and "_"); blanks, CR
// and LF are skipped. Operators group from the left (10-4-3 is 3, 8/4/2 is
// 1); a "-" before a factor negates it. An identifier stands for its value
// in Definitions (nil: no identifier is known), read as a plain number and
// not evaluated. The evaluation is iterative, so nesting depth is bounded by
// nothing but the text's length. Raises Exception with "Invalid character",
// "Unable to evaluate empty expression", "Missing \")\"", "Unable to evaluate
// identifier <name>", "Characters after end of expression" or "Division by
// zero"; EConvertError for a number (or an identifier's value) that is no
// decimal number.
float EvaluateExpression(const std::string& Text, const TniLastMeasurementDefinitions* Definitions);

// LASTSCALINGFACTOR; 5 when it is absent or there is no table.
float GetLastScalingFactor(const TniLastMeasurementDefinitions* Definitions);
// The distances and the shoe size as written (millimetres, Paris points);
// an absent key raises "Unable to evaluate empty expression".
float GetShankLength(const TniLastMeasurementDefinitions* Definitions);
float GetShoeSize(const TniLastMeasurementDefinitions* Definitions);
float GetJointGirthLowerInstepDistance(const TniLastMeasurementDefinitions* Definitions);
float GetLowerInstepInstepDistance(const TniLastMeasurementDefinitions* Definitions);
float GetToeHeightDistance(const TniLastMeasurementDefinitions* Definitions);
float GetJointGirthVerticalOffset(const TniLastMeasurementDefinitions* Definitions);
// GIRTHANGLE in degrees; absent, empty, negative or without a table it
// raises "Error: Unable to find GIRTHANGLE in the measurement definitions"
// (0 is accepted).
float GetGirthAngle(const TniLastMeasurementDefinitions* Definitions);
// OPTICAL_SYMDIST; 15 when it is absent or there is no table.
float GetOpticalSymDist(const TniLastMeasurementDefinitions* Definitions);

// System 1 turns an English size into Paris points ((Size - 5) x 8.47 /
// 6.66 + 38); any other system answers Size.
float ConvertShoeSize(int32_t System, float Size);

// A number as the table stores it: "." as the decimal separator.
std::string DefinitionNumberText(float Value);

// The definitions file that grading reads: the setting
// "LastMeasurementDefinitionsFile" under SOFTWARE\Quorin when it is set,
// else the user's "measurements.ini", copied on first use from the one the
// program ships (which holds the defaults).
std::string GradingDefinitionsFileName();

#pragma once
// The motion-controller program of the milling edition read back as a tool
// path, and the rating of its linear-interpolation corners. Program lines
// "PA a,r,c" set the axis position, "PR" and "LI" add to it, in controller
// counts: 1000 per millimetre on the linear and the radius axis, 85750 per
// full turn on the rotary axis.

#include <memory>
#include <string>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "platform/ObjectRoot.h"

// What a path vertex remembers of its program line.
class TvoDMCAnalyser : public TObject {
 public:
  explicit TvoDMCAnalyser(int32_t ALineIndex) : LineIndex(ALineIndex) {}
  int32_t LineIndex;  // 0-based
  float CornerValue = 0;
};

// The slices of a program with the analysers their vertices point to (the
// vertices do not own them).
struct TMotionProgramPath {
  std::vector<std::unique_ptr<TvoSlice>> Slices;
  std::vector<std::unique_ptr<TvoDMCAnalyser>> Analysers;
};

// No slice when the file does not exist, else one open slice with a vertex
// per "PA", "PR" or "LI" line (upper case). EConvertError for a number that
// does not read, EInOutError when the file cannot be read.
std::unique_ptr<TMotionProgramPath> ReadMotionProgram(const std::string& FileName);
// Rates every "LI" corner of the path read from the same file: the turning
// angle times 625000000 over the sum of the two segment lengths, halved.
// Straight runs and segments shorter than 0.01 keep their value; vertices
// whose line the file no longer has are left alone.
void AnalyseMotionProgram(const std::string& FileName, TMotionProgramPath& Path);

#pragma once
// The G-code to motion-controller conversion on bytes in memory: the
// program's text, and the result code and its message as the converter
// component reports them.

#include <cstdint>
#include <span>
#include <string>

struct TGtoDMCSettings {
  float TicksPerRotation = 225300;
  float TicksXAxis = 1000;
  float TicksYAxis = 1000;
  float MaxSpeed = 25000;
  float MinSpeed = 100;
  int32_t YAxisSign = -1;
  int32_t VectorSpeed = 25000;
  int32_t VectorAccel = 150000;
  bool RelativeMoves = false;
  bool VectorMotion = true;
};

struct TGtoDMCResult {
  std::string Program;  // lines ending in CR LF
  int32_t Code = 0;     // 0, 5 (overwritten), 7 to 11 (reading failures)
  int32_t Result = 0;   // 0, 1 or -1
  bool LineRead = false;
  int32_t LineNumber = -1;
  std::string Detail;  // the unknown command's character
};

// Any bytes: a failure stops the reading with what was converted before it
// (the pending move included); Overwritten records the overwrite note.
TGtoDMCResult ConvertGCodeToDMC(const TGtoDMCSettings& Settings, std::span<const uint8_t> GCode, bool Overwritten);
// The message of Result ("" for code 0).
std::string GtoDMCMessage(const TGtoDMCResult& Result, const std::string& DMCFileName);

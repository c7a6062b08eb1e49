#pragma once
// The milling machine's motion-controller setup in the machine-wide
// settings store, shared by every user of the workstation and by the
// runner program: the controller's scale factors, and per faceplate system
// its alignment and corrections. Store errors never leave these classes.

#include <cstdint>
#include <string>

class TvoDMCGeneralSetup {
 public:
  int32_t TicksPrRotation = 85750;
  int32_t TicksPrMmX = 1000;
  int32_t TicksPrMmY = 1000;
  int32_t HardwareVersion = 0;

  // True when all four values were read. Without the key the fields stay;
  // a missing or mistyped value stops the reading there (the values before
  // it stay read).
  bool Read();
};

class TvoDMCSetup {
 public:
  int32_t ZAlign = 61500;
  int32_t Xvalue = 0;
  int32_t Yvalue = 0;
  float ZOffset = 0;  // degrees
  float XOffset = 0;  // mm
  float YOffset = 0;  // mm

  // As the general read, for the key of System; false for an empty name.
  bool Read(const std::string& System);
  // Creates the system's key when missing and writes all six values; does
  // nothing for an empty name or a store that cannot be written.
  void Write(const std::string& System);
};

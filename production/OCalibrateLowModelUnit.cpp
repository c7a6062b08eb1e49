/*
 * Builds the eighteen-point marker record from two built-in sets of eight, maps the markers
 * through two transforms and turns the record into bytes and back. Both functions that fill in the
 * markers use the same slots, with the second set starting at index 9. The encoder and decoder
 * share one field order, so a change to the layout has to be made on both sides.
 */
#include "production/OCalibrateLowModelUnit.h"

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

const TCalibrateLowMarkerSet& CalibrateLowFirstSet() {
  static const TCalibrateLowMarkerSet set = {{{-15, 19.96f, 36.44f},
                                              {-15, 26, 34.94f},
                                              {-15, 41, 32.05f},
                                              {-15, 47, 30.45f},
                                              {15, 47, 15.56f},
                                              {15, 41, 13.95f},
                                              {15, 25.99f, 11.08f},
                                              {15, 20, 9.45f}}};
  return set;
}

// Marker i of this set lands in slot 9 + i, so the order of the entries is part of the file
// layout, as it is for the first set.
const TCalibrateLowMarkerSet& CalibrateLowSecondSet() {
  static const TCalibrateLowMarkerSet set = {{{15, 20, 36.55f},
                                              {15, 26.01f, 34.93f},
                                              {14.97f, 41.16f, 32.01f},
                                              {15, 47, 30.45f},
                                              {-15, 46.98f, 15.63f},
                                              {-15, 41, 13.95f},
                                              {-15, 26, 11.06f},
                                              {-15, 20, 9.45f}}};
  return set;
}

TCalibrateLowPoints NominalCalibrateLowPoints() {
  TCalibrateLowPoints p{};
  for (size_t i = 0; i < 8; ++i) {
    p[i] = CalibrateLowFirstSet()[i];
    // The last pass, i = 7, writes slot 16; slots 8 and 17 keep the zero value from p{}.
    p[9 + i] = CalibrateLowSecondSet()[i];
  }
  return p;
}

void MapCalibrateLowPoints(TCalibrateLowPoints& p, const TMatrix4x4f& first, const TMatrix4x4f& second) {
  for (size_t i = 0; i < 8; ++i) {
    // The input is the built-in set and not p, so repeated calls do not pile up transforms. The
    // order matters: second acts on the result of first.
    p[i] = PointTransform4x4f(PointTransform4x4f(CalibrateLowFirstSet()[i], first), second);
    p[9 + i] = PointTransform4x4f(PointTransform4x4f(CalibrateLowSecondSet()[i], first), second);
  }
}

std::vector<uint8_t> EncodeCalibrateLowRecord(const TCalibrateLowPoints& p) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kCalibrateLowRecordSize);
  TByteWriter out(bytes);
  for (const TVector3f& v : p) {
    out.WriteF32(v.X);
    out.WriteF32(v.Y);
    out.WriteF32(v.Z);
  }
  out.Flush();
  return bytes;
}

TCalibrateLowPoints DecodeCalibrateLowRecord(std::span<const uint8_t> data) {
  // Longer input passes, because the reader below is cut to one record: of 300 bytes the first 216
  // are decoded.
  if (data.size() < kCalibrateLowRecordSize)
    throw EReadError("A calibration model file holds " + std::to_string(kCalibrateLowRecordSize) +
                     " bytes; this one has " + std::to_string(data.size()));
  TByteReader in(data.first(kCalibrateLowRecordSize));
  TCalibrateLowPoints p{};
  for (TVector3f& v : p) {
    v.X = in.ReadF32();
    v.Y = in.ReadF32();
    v.Z = in.ReadF32();
  }
  return p;
}

void WriteCalibrateLowFile(const std::string& fileName, const TCalibrateLowPoints& p) {
  WriteWholeFile(fileName, EncodeCalibrateLowRecord(p));
}

TCalibrateLowPoints ReadCalibrateLowFile(const std::string& fileName) {
  return DecodeCalibrateLowRecord(ReadWholeFile(fileName));
}

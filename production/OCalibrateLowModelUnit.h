#pragma once
// The lower laser's calibration model: the sixteen markers of the
// calibration object (two sets of eight, nominal positions built in) and
// the calibration-model file (".cmf") that holds them once mapped into
// place. The file is one record of 216 bytes, no header: 18 points of three
// little-endian singles, P[0..7] the first set, P[8] a spare point,
// P[9..16] the second set, P[17] a spare point.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

constexpr size_t kCalibrateLowPointCount = 18;
constexpr size_t kCalibrateLowRecordSize = kCalibrateLowPointCount * 12;

using TCalibrateLowPoints = std::array<TVector3f, kCalibrateLowPointCount>;
using TCalibrateLowMarkerSet = std::array<TVector3f, 8>;

const TCalibrateLowMarkerSet& CalibrateLowFirstSet();
const TCalibrateLowMarkerSet& CalibrateLowSecondSet();
// The nominal sets in their slots, the spare points (0, 0, 0).
TCalibrateLowPoints NominalCalibrateLowPoints();
// The nominal sets mapped by First and then Second into P[0..7] and
// P[9..16]; the spare points are left as they are.
void MapCalibrateLowPoints(TCalibrateLowPoints& p, const TMatrix4x4f& first, const TMatrix4x4f& second);

std::vector<uint8_t> EncodeCalibrateLowRecord(const TCalibrateLowPoints& p);
// The first record of Data; EReadError when Data is shorter than one.
TCalibrateLowPoints DecodeCalibrateLowRecord(std::span<const uint8_t> data);
// Replaces the file with exactly one record.
void WriteCalibrateLowFile(const std::string& fileName, const TCalibrateLowPoints& p);
// The file's first record; a file shorter than one fails and P stays
// with the caller.
TCalibrateLowPoints ReadCalibrateLowFile(const std::string& fileName);

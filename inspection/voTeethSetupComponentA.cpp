/*
 * Keeps the points marked on the teeth of one jaw, names the teeth in five numbering systems and
 * stores the setup in a tree file. A point is a ray with its hit point, held in a flat array of
 * slots addressed by side, tooth and index; an empty slot means the point is not set. Indices 0
 * and 1 span the tooth's width, the later ones are its prominent points. Found tells whether the
 * ray hits the current model and is worked out again by Execute, while the hit point stays as it
 * was given.
 */
#include "inspection/voTeethSetupComponentA.h"

#include <cmath>
#include <utility>

#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TvoTeethSetupComponentA);

namespace {

constexpr const char* kTeethSetupKindNames[8] = {"Central",      "Lateral",   "Cuspid",    "1st Bicuspid",
                                                 "2nd Bicuspid", "1st Molar", "2nd Molar", "3th Molar"};
// The symbol font's characters of teeth 1 to 8 per quadrant: upper right,
// upper left, lower right, lower left.
constexpr const char* kTeethSetupPalmer[4] = {"87654321", "qwertyui", "kjhgfdsa", "zxcvbnm,"};
// Three vectors of three 4-byte floats: 3 * 3 * 4 = 36. It must follow any change to what is
// written per point.
constexpr int64_t kTeethSetupMarkBytes = 36;

void WriteTeethSetupVector(TByteWriter& w, const TVector3f& v) {
  w.WriteF32(v.X);
  w.WriteF32(v.Y);
  w.WriteF32(v.Z);
}

// Reads in the order WriteTeethSetupVector writes.
TVector3f ReadTeethSetupVector(TByteReader& r) {
  TVector3f v{};
  v.X = r.ReadF32();
  v.Y = r.ReadF32();
  v.Z = r.ReadF32();
  return v;
}

}  // namespace

std::string TeethSetupToothKindName(uint32_t tooth) {
  return tooth >= 1 && tooth <= 8 ? kTeethSetupKindNames[tooth - 1] : std::string();
}

// The groups follow the kind names: one point up to the cuspid, two for the bicuspids, four for
// the molars, and 0 for a number outside 1 to 8.
int32_t TeethSetupProminentPointCount(uint32_t tooth) {
  if (tooth >= 1 && tooth <= 3) return 1;
  if (tooth >= 4 && tooth <= 5) return 2;
  return tooth >= 6 && tooth <= 8 ? 4 : 0;
}

TvoTeethSetupComponentA::TvoTeethSetupComponentA() = default;
TvoTeethSetupComponentA::~TvoTeethSetupComponentA() = default;

// Sides and indices count from 0, teeth from 1. The index runs fastest, then the tooth, then the
// side; the file's presence grid relies on this same order. Returns -1 for anything out of range,
// which callers must check before indexing.
int32_t TvoTeethSetupComponentA::SlotOf(uint32_t side, uint32_t tooth, uint32_t index) {
  if (side >= kSides || tooth < 1 || tooth > kTeeth || index >= kPointsPerTooth) return -1;
  return static_cast<int32_t>((side * kTeeth + (tooth - 1)) * kPointsPerTooth + index);
}

void TvoTeethSetupComponentA::FreeSlot(int32_t slot) {
  if (slot >= 0) FPoints[static_cast<size_t>(slot)].reset();
}

int32_t TvoTeethSetupComponentA::Execute() {
  if (!OModel) {
    // Without a model no ray can hit, but the points themselves are kept for a later model.
    for (auto& p : FPoints)
      if (p) p->Found = false;
    return 0;
  }
  TvoSelectionComponentA evaluator;
  evaluator.Selection = false;
  evaluator.SelectBothVerticesAndFacets = false;
  evaluator.OModel = OModel;
  for (auto& p : FPoints) {
    if (!p) continue;
    TssaSelectionPtr* op = evaluator.StoreClosest(p->Point, p->Direction);
    auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    // Only the flag is taken over; the evaluator's own hit is not copied into the point.
    p->Found = d && d->Found;
  }
  evaluator.ClearSelections();
  return 0;
}

void TvoTeethSetupComponentA::SetNamingSystem(uint32_t value) {
  // Values from 5 up are ignored and the current system stays.
  if (value < 5) FNamingSystem = value;
}

// Changing the jaw exchanges the two sides, because the same marks then belong to the opposite
// side. A mark on tooth 11 in FDI terms (upper, side 0, tooth 1) becomes one on 31 (lower, side 1,
// tooth 1). Its coordinates do not change. Setting the jaw already in use must not swap, hence the
// early return.
void TvoTeethSetupComponentA::SetJaw(bool upper) {
  if (upper == FUpperJaw) return;
  for (uint32_t tooth = 1; tooth <= kTeeth; ++tooth)
    for (uint32_t index = 0; index < kPointsPerTooth; ++index)
      std::swap(FPoints[static_cast<size_t>(SlotOf(0, tooth, index))],
                FPoints[static_cast<size_t>(SlotOf(1, tooth, index))]);
  FUpperJaw = upper;
}

TssaClosestSelection* TvoTeethSetupComponentA::GetToothPoint(uint32_t side, uint32_t tooth, uint32_t index) const {
  const int32_t slot = SlotOf(side, tooth, index);
  return slot < 0 ? nullptr : FPoints[static_cast<size_t>(slot)].get();
}

void TvoTeethSetupComponentA::SetToothPoint(uint32_t side, uint32_t tooth, uint32_t index, const TVector3f& origin,
                                            const TVector3f& direction, const TVector3f& hitPoint) {
  const int32_t slot = SlotOf(side, tooth, index);
  if (slot < 0) return;
  auto& point = FPoints[static_cast<size_t>(slot)];
  // A slot already filled is reused, so pointers obtained from GetToothPoint stay valid when a
  // point is set again.
  if (!point) point = std::make_unique<TssaClosestSelection>();
  point->Point = origin;
  point->Direction = direction;
  point->HitPoint = hitPoint;
  point->HitFacet = nullptr;
  point->HitVertex = nullptr;
  point->Found = false;
  // Without a model the point is stored as not found until Execute runs with one.
  if (!OModel) return;
  // A throwaway engine evaluates the ray; the stored hit point stays.
  TvoSelectionComponentA evaluator;
  evaluator.Selection = false;
  evaluator.SelectBothVerticesAndFacets = false;
  evaluator.OModel = OModel;
  TssaSelectionPtr* op = evaluator.StoreClosest(origin, direction);
  auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  point->Found = d && d->Found;
}

// Stricter than GetToothWidth, which measures the stored hit points even when their rays miss the
// model.
bool TvoTeethSetupComponentA::HasToothWidth(uint32_t side, uint32_t tooth) const {
  const TssaClosestSelection* a = GetToothPoint(side, tooth, 0);
  const TssaClosestSelection* b = GetToothPoint(side, tooth, 1);
  return a && b && a->Found && b->Found;
}

float TvoTeethSetupComponentA::GetToothWidth(uint32_t side, uint32_t tooth) const {
  const TssaClosestSelection* a = GetToothPoint(side, tooth, 0);
  const TssaClosestSelection* b = GetToothPoint(side, tooth, 1);
  // Zero also results from two coinciding points, so a caller that must tell the cases apart
  // checks the points themselves.
  if (!a || !b) return 0;
  // The differences are taken in double to limit rounding. Hit points (0, 0, 0) and (3, 4, 0) give
  // 5.
  const double dx = double(a->HitPoint.X) - b->HitPoint.X;
  const double dy = double(a->HitPoint.Y) - b->HitPoint.Y;
  const double dz = double(a->HitPoint.Z) - b->HitPoint.Z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void TvoTeethSetupComponentA::ClearToothWidth(uint32_t side, uint32_t tooth) {
  if (SlotOf(side, tooth, 0) < 0) return;
  // Frees the two width points only; the prominent points of the tooth remain.
  for (uint32_t index = 0; index < 2; ++index) FreeSlot(SlotOf(side, tooth, index));
}

void TvoTeethSetupComponentA::ClearProminentPoints(uint32_t side, uint32_t tooth) {
  if (SlotOf(side, tooth, 0) < 0) return;
  // Starts at 2 to leave the width points alone.
  for (uint32_t index = 2; index < kPointsPerTooth; ++index) FreeSlot(SlotOf(side, tooth, index));
}

void TvoTeethSetupComponentA::GetToothName(uint32_t side, uint32_t tooth, bool isShort, std::string& name) const {
  if (side >= kSides || tooth < 1 || tooth > kTeeth) {
    name.clear();
    return;
  }
  // Here name keeps whatever the caller passed in, unlike the case above, which empties it.
  if (FNamingSystem > 4) return;
  const bool right = side == 0;
  // Quadrants: 0 upper right, 1 upper left, 2 lower right, 3 lower left.
  const int quadrant = (FUpperJaw ? 0 : 2) + (right ? 0 : 1);
  const int n = static_cast<int>(tooth);
  switch (FNamingSystem) {
    case 0:
      name = std::string(1, kTeethSetupPalmer[quadrant][n - 1]);
      break;
    case 1: {
      // FDI counts the quadrants around the mouth, so lower right is 4 and lower left 3: lower
      // right tooth 6 gives 4 * 10 + 6 = 46.
      constexpr int kFdiQuadrant[4] = {1, 2, 4, 3};
      name = std::to_string(kFdiQuadrant[quadrant] * 10 + n);
      break;
    }
    case 2: {
      const char sign = FUpperJaw ? '+' : '-';
      // The sign stands on the side of the midline: tooth 3 is "3+" upper right, "+3" upper left,
      // "3-" lower right and "-3" lower left.
      name = right ? std::to_string(n) + sign : std::string(1, sign) + std::to_string(n);
      break;
    }
    case 3: {
      // One count runs through all quadrants: upper right 8 down to 1, upper left 9 to 16, lower
      // left 24 down to 17, lower right 25 to 32. Lower left tooth 3 gives 25 - 3 = 22.
      constexpr int kBase[4] = {9, 8, 24, 25};
      constexpr int kStep[4] = {-1, 1, 1, -1};
      name = std::to_string(kBase[quadrant] + kStep[quadrant] * n);
      break;
    }
    default: {
      constexpr const char* kQuadrantNames[4] = {"Upper Right ", "Upper Left ", "Lower Right ", "Lower Left "};
      // The short form drops the quadrant, so left and right teeth of a kind share one name.
      // isShort has no effect in the other systems.
      name = isShort ? TeethSetupToothKindName(tooth) : kQuadrantNames[quadrant] + TeethSetupToothKindName(tooth);
      break;
    }
  }
}

std::string TvoTeethSetupComponentA::ToothName(uint32_t side, uint32_t tooth, bool isShort) const {
  std::string name;
  GetToothName(side, tooth, isShort, name);
  return name;
}

int32_t TvoTeethSetupComponentA::PointCount() const {
  int32_t count = 0;
  // Counts points that are set, whether or not their rays hit the model.
  for (const auto& p : FPoints) count += p ? 1 : 0;
  return count;
}

// ---- Tree-file body

int64_t WriteTeethSetupBody(const TvoTeethSetupComponentA& setup, TStream& stream, int64_t dataOffset) {
  const int64_t start = stream.GetPosition();
  {
    TByteWriter w(stream);
    // The jaw byte and the 4-byte naming system make up the 5 bytes subtracted below, so
    // dataOffset must be at least 5. With 16, 11 zeros follow.
    w.WriteU8(setup.GetUpperJaw() ? 1 : 0);
    w.WriteI32(static_cast<int32_t>(setup.GetNamingSystem()));
    // The presence grid lies at twice the data offset from the record's
    // start; the bytes before it hold nothing.
    w.WriteZeros(static_cast<size_t>(dataOffset - 5));
    for (uint32_t side = 0; side < TvoTeethSetupComponentA::kSides; ++side)
      for (uint32_t tooth = 1; tooth <= TvoTeethSetupComponentA::kTeeth; ++tooth)
        for (uint32_t index = 0; index < TvoTeethSetupComponentA::kPointsPerTooth; ++index)
          w.WriteU8(setup.GetToothPoint(side, tooth, index) ? 1 : 0);
    for (uint32_t side = 0; side < TvoTeethSetupComponentA::kSides; ++side)
      for (uint32_t tooth = 1; tooth <= TvoTeethSetupComponentA::kTeeth; ++tooth)
        for (uint32_t index = 0; index < TvoTeethSetupComponentA::kPointsPerTooth; ++index)
          if (const TssaClosestSelection* p = setup.GetToothPoint(side, tooth, index)) {
            WriteTeethSetupVector(w, p->Point);
            WriteTeethSetupVector(w, p->Direction);
            WriteTeethSetupVector(w, p->HitPoint);
          }
    // Flushed before the stream's position is used to work out the size.
    w.Flush();
  }
  return stream.GetPosition() - start;
}

int64_t ReadTeethSetupBody(TvoTeethSetupComponentA& setup, TStream& stream, int64_t dataOffset) {
  const int64_t start = stream.GetPosition();
  std::array<bool, TvoTeethSetupComponentA::kSlots> present{};
  int32_t expected = 0;
  {
    TByteReader r(stream);
    // The jaw has to be set before any point is stored: SetJaw swaps the sides, and a later call
    // would move the points just read to the wrong one.
    setup.SetJaw(r.ReadU8() != 0);
    // A negative number turns into a large unsigned one, which SetNamingSystem ignores.
    setup.SetNamingSystem(static_cast<uint32_t>(r.ReadI32()));
    r.Skip(static_cast<size_t>(dataOffset - 5));
    for (bool& p : present) {
      p = r.ReadU8() != 0;
      expected += p ? 1 : 0;
    }
    r.Sync();
  }
  int32_t read = 0;
  {
    TByteReader r(stream);
    size_t slot = 0;
    for (uint32_t side = 0; side < TvoTeethSetupComponentA::kSides; ++side)
      for (uint32_t tooth = 1; tooth <= TvoTeethSetupComponentA::kTeeth; ++tooth)
        for (uint32_t index = 0; index < TvoTeethSetupComponentA::kPointsPerTooth; ++index, ++slot) {
          // slot counts on for empty slots too, keeping step with the grid. When fewer than 36
          // bytes remain, the point is passed over and the count below reveals it.
          if (!present[slot] || r.Remaining() < uint64_t(kTeethSetupMarkBytes)) continue;
          const TVector3f origin = ReadTeethSetupVector(r);
          const TVector3f direction = ReadTeethSetupVector(r);
          const TVector3f hit = ReadTeethSetupVector(r);
          // Found is not in the file; it is evaluated here against the model the setup has now.
          setup.SetToothPoint(side, tooth, index, origin, direction, hit);
          ++read;
        }
    r.Sync();
  }
  // Thrown after the loop, so the jaw, the naming system and the points that could be read are
  // already in setup.
  if (read < expected) throw EReadError(Format("the record holds %d of its %d teeth setup points", {read, expected}));
  return stream.GetPosition() - start;
}

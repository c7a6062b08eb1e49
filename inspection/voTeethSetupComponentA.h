#pragma once
// The dental teeth setup of one jaw: for each of the 16 teeth the two points
// that span its width (index 0 the one towards the back, 1 the one towards
// the centre) and up to four prominent points (indexes 2 to 5). Each point
// keeps the pick ray that placed it beside the surface point it hit, so the
// setup can be evaluated again on other models. Sides: 0 the patient's
// right, 1 the left; teeth 1 to 8 from the midline. The component also
// names every tooth in five notations.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TStream;
class TssaClosestSelection;

class TvoTeethSetupComponentA : public TOperationComponent {
  WB_CLASS(TvoTeethSetupComponentA, TOperationComponent)
  TvoTeethSetupComponentA();
  ~TvoTeethSetupComponentA() override;
  TvoTeethSetupComponentA(const TvoTeethSetupComponentA&) = delete;
  TvoTeethSetupComponentA& operator=(const TvoTeethSetupComponentA&) = delete;

  static constexpr uint32_t kSides = 2;
  static constexpr uint32_t kTeeth = 8;
  static constexpr uint32_t kPointsPerTooth = 6;
  static constexpr uint32_t kSlots = kSides * kTeeth * kPointsPerTooth;

  // Re-evaluates every stored point's ray on OModel (found flags only; the
  // hit points stay). Always 0.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  bool GetUpperJaw() const { return FUpperJaw; }
  uint32_t GetNamingSystem() const { return FNamingSystem; }
  // 0 Palmer symbols, 1 FDI, 2 numerical, 3 universal, 4 names; other
  // values are ignored.
  void SetNamingSystem(uint32_t value);
  // A change of jaw exchanges the points of the two sides.
  void SetJaw(bool upper);

  // Nil outside the ranges and for an empty slot.
  TssaClosestSelection* GetToothPoint(uint32_t side, uint32_t tooth, uint32_t index) const;
  // Stores the ray and its hit point and evaluates the ray on OModel (not
  // found without a model). Ignored outside the ranges.
  void SetToothPoint(uint32_t side, uint32_t tooth, uint32_t index, const TVector3f& origin, const TVector3f& direction,
                     const TVector3f& hitPoint);
  // Both width points exist and their rays hit the model.
  bool HasToothWidth(uint32_t side, uint32_t tooth) const;
  // The distance of the two stored width hit points, found or not; 0 when
  // one is missing or outside the ranges.
  float GetToothWidth(uint32_t side, uint32_t tooth) const;
  void ClearToothWidth(uint32_t side, uint32_t tooth);
  void ClearProminentPoints(uint32_t side, uint32_t tooth);
  // The tooth's label in the naming system; empty outside the ranges.
  void GetToothName(uint32_t side, uint32_t tooth, bool isShort, std::string& name) const;
  std::string ToothName(uint32_t side, uint32_t tooth, bool isShort) const;
  // The number of stored points.
  int32_t PointCount() const;

 private:
  static int32_t SlotOf(uint32_t side, uint32_t tooth, uint32_t index);
  void FreeSlot(int32_t slot);

  bool FUpperJaw = true;
  uint32_t FNamingSystem = 4;
  std::array<std::unique_ptr<TssaClosestSelection>, kSlots> FPoints;
};

// The kind name of a tooth ("Central" ... "3th Molar"); empty outside 1-8.
std::string TeethSetupToothKindName(uint32_t tooth);
// The points a tooth needs in prominent mode: 1 for teeth 1-3, 2 for 4-5, 4
// for 6-8.
int32_t TeethSetupProminentPointCount(uint32_t tooth);

// The setup's tree-file body. DataOffset is the record's data-block offset
// H; the stream stands at H from the record's start. At H the jaw byte and at
// H + 1 the naming system, the 96 presence bytes at 2H from the record's
// start, then 36 bytes per present point (ray origin, direction, hit point).
// Both answer the bytes used from H (H + 96 + 36 x points).
int64_t WriteTeethSetupBody(const TvoTeethSetupComponentA& setup, TStream& stream, int64_t dataOffset);
// Restores through SetJaw, SetNamingSystem and SetToothPoint. A record that
// ends within the points keeps those that fit and raises EReadError naming
// how many were lost.
int64_t ReadTeethSetupBody(TvoTeethSetupComponentA& setup, TStream& stream, int64_t dataOffset);

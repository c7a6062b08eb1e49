#pragma once
// The scale operation: the model flowing through its place in the tree is
// scaled about a centre, has the orientation of every facet reversed, or is
// mirrored in the plane z = 0. The centre of the first two types is taken
// when the type is chosen, not at every rebuild.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"

class TirScaleComponentA;
class TSysModel;

// The scale types of the type combo, by index.
enum TScaleType : int32_t { stsOrigin = 0, stsCenterOfMass = 1, stsManual = 2, stsSwapNormals = 3, stsMirror = 4 };

struct TScaleSettings {
  int32_t TypeIndex = stsOrigin;
  float ScaleFactor = 1.0f;
  TVector3f Origin{0, 0, 0};
};

// The centre that choosing Type puts into the origin edits: the origin for
// "Origin", the area-weighted centre of Model's facets for "Center of
// Mass" (nothing without a model); false for the types that keep the edits.
bool ScaleTypeCentre(int32_t type, TSysModel* model, TVector3f& centre);

class TOScaleOperation {
 public:
  TOScaleOperation();
  ~TOScaleOperation();
  TOScaleOperation(const TOScaleOperation&) = delete;
  TOScaleOperation& operator=(const TOScaleOperation&) = delete;

  // Works on Output in place. "Mirror" takes the positions from Input, or
  // from Output itself when Input is nil or Output. Raises "cannot rebuild
  // m_irScaleComponentA" when the scaling fails.
  void Run(TSysModel& output, TSysModel* input);

  TirScaleComponentA& Component() { return *FComponent; }

  TScaleSettings Settings;

 private:
  std::unique_ptr<TirScaleComponentA> FComponent;
};

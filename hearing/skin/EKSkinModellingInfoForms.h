#pragma once
// The two information forms that the shell steps ask how to go on: the
// window side implements them, the skin only reads the answer.

#include <cstdint>

class TAssemblyForm;

class IEKSkinInfoForms {
 public:
  virtual ~IEKSkinInfoForms() = default;
  // The loft left boundary points above the faceplate: 1 adjust the
  // intersection cut, 2 ignore.
  virtual int32_t ShowLoftOptimizationInfo(TAssemblyForm* document) = 0;
  // Components collide: 1 transform them, 2 carve, 3 ignore.
  virtual int32_t ShowCollisionInfo(bool autoCarveEnabled, TAssemblyForm* document) = 0;
};

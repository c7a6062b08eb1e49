#pragma once
// A document for drawing tests: it draws through a renderer of the test's
// off-screen view and looks along -Z, as that view does.

#include <memory>

#include "features/AssyFormUnit.h"
#include "view/ibRenderer.h"

class TDrawingDocument : public TAssyForm {
 public:
  explicit TDrawingDocument(std::unique_ptr<TRenderer> renderer) { FmyRenderer = std::move(renderer); }
  void GetViewDirection(TVector3f& direction) override { direction = {0, 0, -1}; }
};

#pragma once
// The shape source's generators from the shape-construction tools: the
// cylinder, the extruded figure and the TrueType text, which the tools
// register with the shape source at start (TShapeTools in
// features/ShapeBuildUnit.h).

#include <memory>
#include <string>

#include "features/ShapeBuildUnit.h"

class TqeCreateCylinderComponentA;
class TqeCreateGeometricFigureB;

class TShapeBuildTools : public TShapeGenerators {
 public:
  TShapeBuildTools();
  ~TShapeBuildTools() override;
  TShapeBuildTools(const TShapeBuildTools&) = delete;
  TShapeBuildTools& operator=(const TShapeBuildTools&) = delete;

  void BuildCylinder(const TShapeSettings& s, TSysModel& model) override;
  void BuildFigure(const TShapeSettings& s, TSysModel& model) override;
  void BuildText(const TShapeSettings& s, TSysModel& model, std::string& fontFileName) override;

  std::unique_ptr<TqeCreateCylinderComponentA> qeCreateCylinderComponentA1;
  std::unique_ptr<TqeCreateGeometricFigureB> qeCreateGeometricFigureB1;
};

// Registers the generators and the TrueType families with the shape source;
// safe to call again.
void RegisterShapeBuildTools();

// The shape source without the shape-construction tools: the shapes their
// generators make fail with an error that names the shape, no font is
// offered, and the shapes of the source's own folders still build.

#include <gtest/gtest.h>

#include <string>

#include "features/ShapeBuildUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

TEST(ShapeBuildWithoutTools, ToolShapesFailSayingSoAndTheOthersBuild) {
  RegisterShapeTools({});
  EXPECT_TRUE(ShapeFontFamilies().empty());
  TShapeBuilder builder;
  EXPECT_EQ(builder.Generators, nullptr);
  struct TCase {
    int32_t Type;
    const char* Shape;
  };
  for (const TCase c : {TCase{stpCylinder, "cylinder"}, TCase{stpGeometricFigure, "figure"}, TCase{stpText, "text"}}) {
    SCOPED_TRACE(c.Shape);
    TShapeSettings s;
    s.Type = c.Type;
    TSysModel model;
    try {
      builder.Build(s, model, nullptr);
      ADD_FAILURE() << "built without the tools";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("No shape-construction tools are built in: cannot build the ") + c.Shape);
    }
  }
  TShapeSettings sphere;
  sphere.Type = stpSphere;
  sphere.SphereSampleDist = 1.0f;
  TSysModel model;
  EXPECT_FALSE(builder.Build(sphere, model, nullptr));
  EXPECT_GT(model.Facets.Count, 0);
}

}  // namespace

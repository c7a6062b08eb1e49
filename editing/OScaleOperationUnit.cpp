/*
 * Changes a mesh in place by scaling, flipping its facets or mirroring it, as the type index says.
 * ScaleTypeCentre supplies a centre for the settings beforehand; Run takes whatever centre they
 * hold and does not compute one.
 */
#include "editing/OScaleOperationUnit.h"

#include "meshops/irScaleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

bool ScaleTypeCentre(int32_t type, TSysModel* model, TVector3f& centre) {
  if (type == stsOrigin) {
    centre = {0, 0, 0};
    return true;
  }
  // Without a model this type also answers false and leaves centre untouched.
  if (type == stsCenterOfMass && model) {
    centre = model->Facets.GetCenter();
    return true;
  }
  return false;
}

TOScaleOperation::TOScaleOperation() : FComponent(std::make_unique<TirScaleComponentA>()) {
  FComponent->Selection = false;
  FComponent->ScaleFactor = 1.0f;
}

TOScaleOperation::~TOScaleOperation() = default;

void TOScaleOperation::Run(TSysModel& output, TSysModel* input) {
  switch (Settings.TypeIndex) {
    case stsOrigin:
    case stsCenterOfMass:
    case stsManual: {
      TirScaleComponentA& scale = *FComponent;
      scale.IModel = nullptr;
      scale.OModel = &output;
      scale.ScaleFactor = Settings.ScaleFactor;
      // The three scaling types run identically; they differ only in how this centre was chosen.
      scale.Center = Settings.Origin;
      const int32_t result = scale.Execute();
      scale.OModel = nullptr;
      if (result != 0) throw Exception("cannot rebuild m_irScaleComponentA");
      break;
    }
    case stsSwapNormals:
      output.Facets.FlipFacets();
      break;
    case stsMirror: {
      // The two lists hold the same vertices in the same order once the
      // output is a copy of the input; without an input the output mirrors
      // its own positions.
      const TSysModel& source = input && input != &output ? *input : output;
      auto to = output.Vertices.begin();
      for (auto from = source.Vertices.begin(); from != source.Vertices.end() && to != output.Vertices.end();
           ++from, ++to) {
        // Read before the write, so mirroring a mesh onto itself works: (1, 2, 3) becomes (1, 2,
        // -3).
        const TVector3f p = (*from)->Position();
        (*to)->SetPosition({p.X, p.Y, -p.Z});
      }
      // Negating one axis turns the facets inside out; flipping restores their orientation, and
      // the normals must follow that.
      output.Facets.FlipFacets();
      output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
      break;
    }
    default:
      break;
  }
  output.RenderInvalid = 1;
}

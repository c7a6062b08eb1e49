#pragma once
// The straight edge where two faces of a mesh meet: the line common to two
// given planes, or to two planes grown from the selected vertices on either
// side of the edge, with the stretch of the edge the mesh covers and how
// straight the points along it are.
//
// The component works on OModel in place (a copy of IModel first when both
// are given). It borrows the vertices' Value and flag bits 0x40 and 0x80
// while it runs and leaves bits 0x40 and 0x80 and the values clear; the
// selection (bit 0) ends as the last grown plane's seed. Failures that leave
// no line raise ELineExtraction to the caller.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Exceptions.h"

class TSysVertex;
class TecPlaneExtractionComponentA;

WB_ENUM(TLineExtractionMethod, uint8_t, leTwoPlanesFromMarkedPoints, leTwoPlanesProvided, leAutomatic);

WB_DECLARE_EXCEPTION(ELineExtraction, Exception);

// Colours of the points along the line and of the two planes' start vertices.
constexpr uint32_t kLinePointColour = 0xFF0000;    // (0, 0, 255)
constexpr uint32_t kFirstStartColour = 0xFFFF00;   // (0, 255, 255)
constexpr uint32_t kSecondStartColour = 0x00FFFF;  // (255, 255, 0)

class TecLineExtractionComponentA : public TOperationComponent {
  WB_CLASS(TecLineExtractionComponentA, TOperationComponent)
  TecLineExtractionComponentA();
  ~TecLineExtractionComponentA() override;
  TecLineExtractionComponentA(const TecLineExtractionComponentA&) = delete;
  TecLineExtractionComponentA& operator=(const TecLineExtractionComponentA&) = delete;

  // 0 after a run (also after the "No marked points" message), -1 with
  // "OModel = nil". Raises ELineExtraction for parallel planes, for marked
  // points that hold no second plane, for planes whose line cannot be
  // placed and for a line with no vertex near it.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float GetLineStraightness() const { return LineStraightness_; }

  TLineExtractionMethod ExtractionMethod = leTwoPlanesFromMarkedPoints;
  // Moves the points found along the line onto both planes.
  bool ProjectPoints = false;
  // Radius of the neighbourhoods of the curvature and the local normals.
  float NeighbourRadius = 0.8f;
  std::unique_ptr<TecPlaneExtractionComponentA> PlaneComponent;

  TVector3f LineStart{};
  TVector3f LineEnd{};
  // Input of the given-planes method, output of the marked-points method.
  TVector3f Plane1Point{};
  TVector3f Plane1Normal{0, 0, 1};
  TVector3f Plane2Point{};
  TVector3f Plane2Normal{1, 0, 0};
  // The model vertices found along the line (not owned).
  std::vector<TSysVertex*> LinePoints;

  static void DeclareProperties(TPropertyTable<TecLineExtractionComponentA>& p) {
    WB_FIELD(ExtractionMethod);
    WB_FIELD(ProjectPoints);
    WB_PROPERTY_RO(LineStraightness);
  }

 private:
  friend class TecLineExtractor;
  float LineStraightness_ = 0;
};

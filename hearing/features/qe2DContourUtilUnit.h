#pragma once
// The vent data of one cross-section or of one vent-path control point: the
// size factor and the roll of the vent profile. A path control point carries
// it as its per-vertex data object (TqeVentSplineCPData), so that copies of
// the vent spline take it along.

#include <cstdint>
#include <memory>

#include "foundation/persistence/niPropertyUnit.h"
#include "model/curves/VeDataPermUnit.h"

// A persistent object (created by its class name when a property file is
// read), so that the vent feature can store it.
class TqeVentSplineCPInfo : public TVirtualPersistent {
  WB_CLASS(TqeVentSplineCPInfo, TVirtualPersistent)
  TqeVentSplineCPInfo() = default;

  // The start values: Scaling 1, Rotation 0, no section.
  void Reset();
  // Copies all three values from another TqeVentSplineCPInfo.
  void Assign(const TPersistent& Source) override;

  // Size factor of the vent profile.
  float Scaling = 1.0f;
  // Roll of the profile about the path direction, radians.
  float Rotation = 0.0f;
  // On a vent-path control point: the index of the section nearest to it;
  // -1 when not set.
  int32_t SectionIndex = -1;

  static void DeclareProperties(TPropertyTable<TqeVentSplineCPInfo>& p);
};

// The per-vertex data object that carries a control point's vent data.
class TqeVentSplineCPData : public TVeDataPermBase {
 public:
  TqeVentSplineCPData();
  TqeVentSplineCPData(const TqeVentSplineCPData& Source);
  ~TqeVentSplineCPData() override;

  uint8_t Kind() const override { return vdkVentSplineCPInfo; }

  // Always present.
  std::unique_ptr<TqeVentSplineCPInfo> Info;
};

// The vent data a control point carries; nil for nil or for other data.
TqeVentSplineCPInfo* VentSplineCPInfoOf(const TSysVertex* Vertex);
// The control point's vent data, made when it has none: other data on the
// point is freed and replaced, vent data already there stays.
TqeVentSplineCPInfo& AttachVentSplineCPInfo(TSysVertex& Vertex);

#pragma once
// The work of the simple-operation form's operations, apart from the form:
// the short mesh edits, the long-edge split with its sliver clean-up, the
// plane cut along an axis with the hole closed, the vertex colours by
// curvature, the batch conversion of compressed models to STL and the
// safety contour written as DXF. Each works on the model it is given (the
// form's output); the form restores the output from its input before.

#include <cstdint>
#include <string>
#include <vector>

class TGauge;
class TSysModel;
class TkuClosePlanarHoleComponentA;
class TwyPlaneCutComponentA;

// Flips every facet and recomputes facet and vertex normals.
void SimpleOpSwapNormals(TSysModel& Model);
// (x, y, z) -> (x, y, -z) for every vertex, the facets turned over so that
// they still face outwards; nothing for a model without vertices.
void SimpleOpMirrorXY(TSysModel& Model);
// Vertex and facet flags ANDed with Mask (62: the selection bit and every
// bit from 6 up cleared).
void SimpleOpAndFlags(TSysModel& Model, uint32_t Mask);
// The links freed and the facets deleted: the vertices stay as points.
void SimpleOpExtractPoints(TSysModel& Model);
// Toggles bit 0 of every control point of every spline.
void SimpleOpInvertSplineSelection(TSysModel& Model);
// "Spline (name) length:L " and CR LF for each spline, or "No splines in
// model".
std::string SimpleOpSplineLengthsText(TSysModel& Model);
// The two messages of "Calculate volume and area".
std::string SimpleOpVolumeText(TSysModel& Model);
std::string SimpleOpAreaText(const TSysModel& Model);
// The selected facets taken out and welded back on at their coincident
// boundary vertices.
void SimpleOpUnStitch(TSysModel& Model);
// The output emptied and filled with the points of a raw scan file: a
// header of 682 bytes, then x, y, z singles while 250 bytes or more remain.
// A missing or short file leaves no points.
void SimpleOpReadRawScanPoints(TSysModel& Model, const std::string& FileName);
// The stored form of the raw scan file's path (below the data root).
inline constexpr const char* kSimpleOpRawScanFile = "c:\\temp\\scandata.raw";

// The target side length of pass I (0 to 3) of the long-edge split with the
// longest side M and the wanted length D: D + sqrt(M - D) while M > D in
// the first three passes, else 0.9 D.
float SplitLongEdgesTarget(int32_t Pass, float Longest, float D);
// Four passes of splitting and sliver clean-up on the new facets (allowed
// normal change MaxNormalChangeDeg), then a last split with D; the gauge
// rises to 90 over the passes, then 95 and 100.
void SimpleOpSplitLongEdges(TSysModel& Model, float D, float MaxNormalChangeDeg, TGauge* Gauge);

// The plane normal and point of the axis cut: the unit vector of Axis (0 X,
// 1 Y, 2 Z), the point Offset along it, the normal negated with Swap.
void SimplePlaneCutPlane(int32_t Axis, float Offset, bool Swap, float (&Normal)[3], float (&Point)[3]);
// Cuts Model in place with Cut (merge distance 0.01) and, unless the cut
// reports -1, closes the cut hole with Close (side length mean + 2 standard
// deviations of the facet sides). Answers the cut's result.
int32_t SimpleOpPlaneCut(TSysModel& Model, int32_t Axis, float Offset, bool Swap, TwyPlaneCutComponentA& Cut,
                         TkuClosePlanarHoleComponentA& Close);

// Vertex colours blue to red by the curvature estimated at every vertex,
// between Min and Max.
void SimpleOpColourByCurvature(TSysModel& Model, float Min, float Max);

// Every "*.z3" file of Folder (any case, sorted by name) read into Model and saved
// beside it as ".stl"; answers the files converted. A file that cannot be
// read raises with its name, the files converted before it stay.
int32_t SimpleOpConvertZ3Folder(const std::string& Folder, TSysModel& Model, TGauge* Gauge);

// The first polyline of the model's first sketch, and the second primitive
// when it is one too, written as a DXF of splines. False, nothing written,
// without such a polyline.
bool SimpleOpSaveSafetyContourDXF(TSysModel& Model, const std::string& FileName);
// The closed square (1, 1), (1, -1), (-1, -1), (-1, 1) added to the first
// sketch's primitives (a sketch is made when there is none).
void SimpleOpAddCenterBox(TSysModel& Model);

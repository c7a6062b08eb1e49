#pragma once
// Small services of the developer tests, the registration and the compare
// tools: an elapsed-time clock, random numbers and rigid transforms,
// tolerance comparisons of numbers, matrices and whole models, packing of
// vertices and facets into dense matrices, numbering of model elements,
// search-cube builders, machine-wide settings, a file hand-shake with an
// outside process, and the transfer of a model to and from the native mesh
// library.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TGauge;
class TSysFacetList;
class TSysModel;
class TSysVertexList;
class TpuBoundBox3f;
class TpuSearchCube3D;

// Seconds on the steady clock, less Start and less the measured cost of one
// call: HighResElapsed(0) is a time stamp, HighResElapsed(T) the seconds
// since T. The clock is calibrated on first use, which also seeds the
// random numbers.
double HighResElapsed(double Start);

bool IsNonZero(double X);
double BoolToFloat(bool B);
// N! by repeated multiplication; raises EMathError "<N> is not within the
// valid range of 0..170" outside that range.
double Factorial(int32_t N);
// Low + r (High - Low) with r uniform in [0, 1).
double RandomRange(double Low, double High);
// Ref - Tol <= Value <= Ref + Tol.
bool WithinTolerance(double Tol, double Ref, double Value);
// Same size and every element within Tol.
bool MatricesEqual(const TMatrix& A, const TMatrix& B, double Tol);
int32_t CompareSingles(float A, float B);
// Row 0 ascending, through single precision.
void SortMatrixRow0(TMatrix& M);

// n x 3 (one row per vertex) or 3 x n (one column per vertex).
TMatrix VertexListToMatrix(const TSysVertexList& List, bool RowPerPoint);
// 3 x ceil(n / Step): every Step-th eligible vertex (all, or the selected
// ones), counted from 0 in list order, becomes the next column; with
// SelectedOnly the matrix is cut to the columns filled. A Step below 1
// counts as 1.
void VerticesToMatrix(TMatrix& M, const TSysVertexList& List, int32_t Step, bool SelectedOnly);
// The same for facets: their stored normals or their centroids.
void FacetsToMatrix(TMatrix& M, const TSysFacetList& Facets, int32_t Step, bool SelectedOnly, bool UseNormals);
void MatrixColumnToVector(int32_t Col, const TMatrix& M, TVector3d& V);
// M (4 x 4) := X Y Z with the system-wide sign convention for the three
// axis rotations (radians).
void RotationMatrixXYZ(TMatrix& M, double AngleX, double AngleY, double AngleZ);
// The same 4 x 4 rotation, applied to Model's vertices and facet normals
// when a model is given, and returned.
TMatrix Rot3D(TSysModel* Model, double AngleX, double AngleY, double AngleZ);
// T: a random translation within the box's extent per axis; R: a random
// rotation with each angle in (-pi/2, pi/2).
void RandomTransform(const TpuBoundBox3f& Box, TMatrix& T, TMatrix& R);

int32_t CountSelectedVertices(const TSysVertexList& List);
int32_t CountSelectedFacets(const TSysFacetList& Facets);
// Tags (facets: Spare1) Start, Start + 1, ... in list order.
void NumberVertices(TSysModel& Model, int32_t Start);
void NumberFacets(TSysModel& Model, int32_t Start);
std::unique_ptr<TList> ModelVerticesToList(const TSysModel& Model);
// Equal counts and every coordinate of every vertex and facet corner, side
// by side in list order, within Tol. The gauge, when given, ends at 100.
bool ModelsEqual(const TSysModel& A, const TSysModel& B, TGauge* Gauge, float Tol);
// Numbers the vertices of B 1, 2, ... in order and gives the vertex of A at
// exactly the same position the same tag (each vertex of A once); false when
// a vertex of B has no twin. A's other tags end as 0.
bool NumberMatchingVertices(TSysModel& A, TSysModel& B);
// Whether every vertex of B finds its own vertex of A at exactly the same
// position, in any order; A's tags and B's are left alone. Counts and facets
// are not looked at.
bool ModelsMatchUnordered(TSysModel& A, const TSysModel& B);
// A grid over the model's vertex box with its facets (building the links)
// or its vertices entered.
std::unique_ptr<TpuSearchCube3D> BuildModelSearchCube(TSysModel& Model, bool Facets, float CellSize);
std::unique_ptr<TpuSearchCube3D> CreateModelSearchCube(TSysModel& Model, const TpuBoundBox3f& Box, bool Facets,
                                                       float CellSize);

// A floating value in the machine-wide settings store; false when the key
// cannot be opened (written) or the value is missing or no number (Value
// is then -1).
bool WriteMachineRegistryFloat(const std::string& KeyPath, const std::string& Name, float Value);
bool ReadMachineRegistryFloat(float& Value, const std::string& KeyPath, const std::string& Name);

// Deletes AnswerFile, writes TriggerFile ("% dummy sync text") and waits,
// looking every 250 ms, until AnswerFile exists: true then; false when the
// trigger cannot be written or TimeoutMs pass first.
bool WriteTriggerAndWait(const std::string& TriggerFile, const std::string& AnswerFile, int32_t TimeoutMs = 120000);

// The model into the native mesh library (its vertices, and unless
// VerticesOnly its facets by vertex number; the vertex tags are numbered
// from 0) and back. Pulling refuses, before the model changes, a library
// model whose facets name vertices it does not have.
void PushModelToNativeLibrary(TSysModel& Model, bool VerticesOnly);
void PullModelFromNativeLibrary(TSysModel& Model);

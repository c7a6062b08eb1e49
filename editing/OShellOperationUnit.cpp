/*
 * Two wrappers that each set up a mesh component for one run: the offset hands over just the
 * output's vertex list and ignores the result, while the shell hands over the whole output model
 * and turns a failed run into an exception.
 */
#include "editing/OShellOperationUnit.h"

#include "meshops/kuOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "tools/wyShellComponentA.h"

void OffsetVerticesOnly(TSysModel& input, TSysModel& output, float distance) {
  // Emptied first because the component receives only the vertex list, so facets left from earlier
  // use would otherwise stay.
  output.Clear();
  TkuOffsetComponentA offset;
  offset.IModel = &input;
  offset.OVertexlist = &output.Vertices;
  offset.ProgressGauge = nullptr;
  offset.Offset = distance;
  offset.Execute();
}

void BuildShell(TSysModel& input, TSysModel& output, const TShellSettings& settings, TGauge* gauge) {
  TwyShellComponentA shell;
  shell.IModel = &input;
  shell.OModel = &output;
  shell.ProgressGauge = gauge;
  shell.ReduceFactor = settings.ReduceFactor;
  shell.PostDecimate = settings.PostDecimate;
  shell.PostDecimateAccuracy = settings.PostDecimateAccuracy;
  shell.PostSmooth = settings.PostSmooth;
  shell.PostSmoothIterations = settings.PostSmoothIterations;
  shell.PostSmoothLevel = settings.PostSmoothLevel;
  shell.PostCloseHoles = settings.PostCloseHoles;
  shell.OffsetOnly = settings.OffsetOnly;
  shell.CutPlanePoint = settings.CutPlanePoint;
  shell.CutPlaneNormal = settings.CutPlaneNormal;
  shell.Offset = -settings.WallThickness;
  // On a failure the output keeps what the component left, and its normals are not recomputed.
  if (shell.Execute() != 0) throw Exception("cannot rebuild wyShellComponentA1");
  output.RecalcNormals(nullptr, true, true);
}

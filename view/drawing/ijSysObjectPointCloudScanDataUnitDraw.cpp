/*
 * Draws a scan cloud's points in its one colour, through the hook that the installer sets.
 */
#include "view/drawing/ijSysObjectPointCloudScanDataUnitDraw.h"

#include <GL/gl.h>

#include "model/core/ijSysObjectPointCloudScanDataUnit.h"

namespace {

void DrawPointCloud(TSysObjectPointCloudScanData& Cloud, const TVector3f& /*ViewPosition*/, uint8_t /*Pass*/,
                    TSysModel* /*Owner*/, bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  // With lighting on, GL would not take the points' colour directly from glColor.
  glDisable(GL_LIGHTING);
  // glPointSize rejects 0, so a size of 0 keeps the current one.
  if (Cloud.PointSize != 0) glPointSize(Cloud.PointSize);
  glColor4ubv(Cloud.DrawColor);
  glBegin(GL_POINTS);
  for (const auto& p : Cloud.Points) glVertex3f(p->X, p->Y, p->Z);
  glEnd();
  glDisable(GL_BLEND);
}

}  // namespace

void InstallPointCloudDrawing() { TSysObjectPointCloudScanData::DrawHook = &DrawPointCloud; }

#include "inspection/qt/IMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QPushButton>

#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIMeasureFeatureForm);

TIMeasureFeatureForm::TIMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window) {
  SetTabShown(TabSheetDisplay, true);
  for (QWidget* tab : {TabSheetReport, TabSheetInstantReport, TabSheetTrendReport}) {
    MoveTabToEnd(tab);
    SetTabShown(tab, true);
  }
  // The measures start their result lines themselves.
  BtnResetMemoDisplay->disconnect(this);
}

TIMeasureFeatureForm::~TIMeasureFeatureForm() = default;

void TIMeasureFeatureForm::DrawForPick() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (TSysModel* model = LinkedModel(); model && model->Transform) MultGLMatrix(*model->Transform);
  if (ListValid) glCallList(DisplayList);
  glPopMatrix();
}

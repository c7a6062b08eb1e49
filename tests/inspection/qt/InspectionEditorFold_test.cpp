// The inspection objects' editors fold their groups: the form shrinks, the
// buttons keep their place below the group, and unfolding gives the height
// back.

#include <gtest/gtest.h>

#include <memory>

#include "editing/qt/EditorFoldCheck.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/qt/I2DSliceFeatureBaseFormUnit.h"
#include "inspection/qt/I3DDistanceFeatureBaseFormUnit.h"
#include "inspection/qt/IAnnotationsFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

TEST(InspectionEditorFold, EachEditorFollowsItsGroups) {
  // The editors are widgets, so the application object has to exist before the first ShowForm.
  QtTestApp();
  // Declared before the three features, so it is still there when they are destroyed.
  ifeaturefix::TDownDocument doc;
  TI2DSliceFeature slice(&doc);
  TI3DDistanceFeature distance(&doc);
  TIAnnotationsFeature notes(&doc);
  auto* sliceForm = dynamic_cast<TI2DSliceFeatureBaseForm*>(AsFeatureForm(slice.ShowForm()));
  auto* distanceForm = dynamic_cast<TI3DDistanceFeatureBaseForm*>(AsFeatureForm(distance.ShowForm()));
  auto* notesForm = dynamic_cast<TIAnnotationsFeatureBaseForm*>(AsFeatureForm(notes.ShowForm()));
  // One check for all three casts, because every form is dereferenced below.
  ASSERT_TRUE(sliceForm && distanceForm && notesForm);
  editorfix::ExpectFormFollowsFold(*sliceForm, *sliceForm->GroupSettings, 20);
  editorfix::ExpectFormFollowsFold(*distanceForm, *distanceForm->GroupSettings, 20);
  // This editor has two foldable groups, and each is folded on its own.
  editorfix::ExpectFormFollowsFold(*notesForm, *notesForm->GroupAnnotation, 40);
  editorfix::ExpectFormFollowsFold(*notesForm, *notesForm->GroupList, 40);
  // Detaches the features before they and the document go out of scope. The casts give the list
  // one element type, as the three classes differ.
  for (TFeature* f :
       {static_cast<TFeature*>(&slice), static_cast<TFeature*>(&distance), static_cast<TFeature*>(&notes)})
    f->SetAssemblyForm(nullptr);
}

}  // namespace

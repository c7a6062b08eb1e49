// The last measurement edition's skin over its shipped tree: the bound
// forms take the captions of their steps.

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PMeasureFeatureFormUnit.h"
#include "lasts/qt/LastDetailsFormUnit.h"
#include "lasts/qt/OLastMeasureFeatureFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "platform/MessageSink.h"
#include "skins/SorvikSkinMeasurementUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// The cross-cast gives null both for a null pointer and for an object that is no widget. The "(no
// form)" text then turns an item that was not bound into a readable mismatch in the comparison,
// where reading windowTitle() through null would crash.
std::string MeasurementFormCaption(TObject* form) {
  auto* widget = dynamic_cast<QWidget*>(form);
  return widget ? widget->windowTitle().toStdString() : "(no form)";
}

TEST(MeasurementSkin, TheBoundFormsTakeTheirStepsCaptions) {
  QtTestApp();
  RegisterDocumentFeatureClasses();
  RegisterFeatureEditorForms();
  RegisterSaveModelForm();
  RegisterScaleForm();
  RegisterLastSplineCutForm();
  RegisterLastMeasureForm();
  RegisterMeasureForm();
  RegisterLastSkinServices();
  // A copy by value, put back at the end, because the settings are global to the process and later
  // tests would see the change.
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().AutoRebuild = false;
  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  const std::string shipped = std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastMeasurementTree.qvm";
  ASSERT_TRUE(std::filesystem::exists(shipped)) << "made by the build: " << shipped;
  // The skin works on a copy, so that nothing written to the tree's path can reach the one the
  // build made.
  const std::string tree = dir.File("tree.qvm");
  std::filesystem::copy_file(shipped, tree);
  TSkinFormsQt forms;
  TRecordingSkinHost host(&forms);
  auto document = std::make_unique<TAssyForm>();
  document->InitFeatureTree();
  host.Active = document.get();
  auto made = std::make_unique<TSorvikSkinMeasurement>();
  // The document takes the skin over below, so this borrowed pointer is good only until
  // document.reset().
  TSorvikSkinMeasurement* skin = made.get();
  skin->SetHost(&host);
  document->SetSkin(std::move(made));
  ASSERT_TRUE(skin->LoadTree(tree)) << messages.LastText();
  EXPECT_EQ(MeasurementFormCaption(skin->InputModel), "Open input model");
  EXPECT_EQ(MeasurementFormCaption(skin->Measure), "Manual measurement");
  EXPECT_EQ(MeasurementFormCaption(skin->LastMeasure1), "Measurement");
  EXPECT_EQ(MeasurementFormCaption(skin->SaveModel), "Save model");
  // The document goes while the host and the forms it was used with still exist, and before the
  // global settings change back.
  document.reset();
  GlobalMordanaProperty() = saved;
}

}  // namespace

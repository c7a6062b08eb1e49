/*
 * Adds to the shared skin service table the callbacks for copying form controls, for the standard
 * alignment form and for the spline cut form. Each one casts the TObject it gets and reports a
 * wrong class through its return value: false, null or -1. The constant at the end registers them
 * during static initialization.
 */
#include "lasts/qt/LastStdCompareSkinServicesUnit.h"

#include <QCheckBox>
#include <QComboBox>

#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "lasts/qt/OLastStandardAlignmentFeatureFormUnit.h"
#include "view/qt/niUtilUnitControls.h"

namespace {

bool StdCompareCopyControls(TObject* source, TObject* target) {
  // CopyControlValues works on QObjects, so both ends must pass this cast before anything is
  // copied.
  auto* from = dynamic_cast<QObject*>(source);
  auto* to = dynamic_cast<QObject*>(target);
  if (!from || !to) return false;
  CopyControlValues(from, to);
  return true;
}

}  // namespace

void RegisterLastStdCompareSkinServices() {
  TLastSkinServices& s = LastSkinServices();
  s.CopyFormControls = StdCompareCopyControls;
  s.StandardAlignmentReference = [](TObject* form) -> TFeatureTreeItem* {
    auto* align = dynamic_cast<TOLastStandardAlignmentFeatureForm*>(form);
    return align ? align->StandardItem() : nullptr;
  };
  s.StandardPlanePointCount = [](TObject* form) {
    auto* align = dynamic_cast<TOLastStandardAlignmentFeatureForm*>(form);
    // -1 marks a form of another class, which keeps it apart from an alignment form with no points
    // picked, where the count is 0.
    return align ? align->PickSpline().PointCount : -1;
  };
  s.PlaceDefaultStandardPlane = [](TObject* form) {
    auto* align = dynamic_cast<TOLastStandardAlignmentFeatureForm*>(form);
    if (!align) return false;
    align->btnDefaultPlaneClick();
    return true;
  };
  s.PickAllSplines = [](TObject* form) {
    auto* cut = dynamic_cast<TOLastSplineCutFeatureForm*>(form);
    if (!cut) return false;
    cut->btnAllClick();
    return true;
  };
}

namespace {
const bool kLastStdCompareSkinServicesRegistered = (RegisterLastStdCompareSkinServices(), true);
}  // namespace

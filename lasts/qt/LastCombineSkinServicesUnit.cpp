/*
 * Lets the skin pick a template by index in whichever of two forms is open, returning false for
 * other forms. The constant at the end enters the function in the service table during static
 * initialisation.
 */
#include "lasts/qt/LastCombineSkinServicesUnit.h"

#include <QComboBox>

#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/OLastCombineFeatureFormUnit.h"
#include "lasts/qt/OSplineSelectFeatureFormUnit.h"

namespace {

bool LastCombineChooseTemplate(TObject* form, int32_t index) {
  if (auto* select = dynamic_cast<TOSplineSelectFeatureForm*>(form)) {
    select->ComboBox1->setCurrentIndex(index);
    // Setting the index from code does not emit QComboBox's activated signal, so the handler is
    // called directly.
    select->ComboBoxDefaultPlacementChange(select->ComboBox1);
    return true;
  }
  if (auto* combine = dynamic_cast<TOLastCombineFeatureForm*>(form)) {
    combine->ComboBoxTemplate->setCurrentIndex(index);
    combine->ComboBoxTemplateChange(nullptr);
    return true;
  }
  return false;
}

}  // namespace

void RegisterLastCombineSkinServices() { LastSkinServices().ChooseFormTemplate = LastCombineChooseTemplate; }

namespace {
const bool kLastCombineSkinServicesRegistered = (RegisterLastCombineSkinServices(), true);
}  // namespace

/*
 * Registers the 2-D window state's class and declares the seven fields that reflection can reach
 * by name.
 */
#include "view/ni2DWindowUnitState.h"

WB_REGISTER_CLASS(TFeatureFormState2D);

void TFeatureFormState2D::DeclareProperties(TPropertyTable<TFeatureFormState2D>& p) {
  WB_FIELD(ColorScale_Legal);
  WB_FIELD(ColorScale_Max);
  WB_FIELD(ColorScale_Bands);
  WB_FIELD(Scale);
  WB_FIELD(TranslationX);
  WB_FIELD(TranslationY);
  WB_FIELD(TranslationZ);
}

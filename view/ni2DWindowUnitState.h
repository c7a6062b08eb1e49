#pragma once
// What a feature keeps of a 2-D drawing window (view/ni2DWindowUnit.h): the
// legend's tolerance, maximum and bands and the content's zoom and pan. The
// feature-tree file streams it inside the states of the forms that own one.

#include <cstdint>

#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"

class TFeatureFormState2D : public TPersistent {
  WB_CLASS(TFeatureFormState2D, TPersistent)
 public:
  float ColorScale_Legal = 0.1f;
  float ColorScale_Max = 5.0f;
  int32_t ColorScale_Bands = 10;
  float Scale = 1;
  float TranslationX = 0;
  float TranslationY = 0;
  float TranslationZ = 0;

  static void DeclareProperties(TPropertyTable<TFeatureFormState2D>& p);
};

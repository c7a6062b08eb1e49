#pragma once
// A group box that translates itself: descendants apply the store's texts to
// their own controls and register their keys with English texts.

#include <QGroupBox>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "platform/ObjectRoot.h"

class TvoMultiLanguageGroupBox : public QGroupBox, public TObject, public IvoMultiLanguageWidget {
 public:
  using QGroupBox::QGroupBox;
};

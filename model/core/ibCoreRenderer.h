#pragma once
// What the mesh core knows of a renderer that caches a model's geometry:
// a model that goes, or drops its cache, tells the renderer that holds it.
// The view's accelerated renderer implements it; a plain TCoreRenderer is
// "no renderer", and objects draw directly.

#include "platform/ObjectRoot.h"

class TSysModel;

class TCoreRenderer : public TObject {
 public:
  // The model leaves the renderer's list; nothing for a plain renderer.
  virtual void UnregisterModel(TSysModel* /*Model*/) {}
};

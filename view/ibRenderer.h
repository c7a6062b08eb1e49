#pragma once
// The accelerated model renderer: the registry of the models that hold a
// cache it built. The drawing paths come with the view.

#include <vector>

#include "platform/ObjectRoot.h"

class TSysModel;
class TTextureHandler;

class TCoreRenderer : public TObject {};

class TRenderer : public TCoreRenderer {
 public:
  // An empty model list and an own texture handler; not usable until the
  // graphics set-up succeeds.
  TRenderer();
  // Models still registered forget this renderer, so none keeps a dangling
  // reference to it.
  ~TRenderer() override;
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // When usable: the model is listed once and remembers this renderer.
  void RegisterModel(TSysModel* Model);
  // When usable: the model leaves the list.
  void UnregisterModel(TSysModel* Model);

  std::vector<TSysModel*> Models;
  TTextureHandler* TextureHandler;
  bool Usable = false;
  bool Accelerated = false;
};

#include "view/ibRenderer.h"

#include <algorithm>

#include "model/core/kuSysCoreUnit.h"
#include "view/ibSysTexture.h"

TRenderer::TRenderer() : TextureHandler(new TTextureHandler()) {}

TRenderer::~TRenderer() {
  for (TSysModel* m : Models)
    if (m->Renderer == this) m->Renderer = nullptr;
  delete TextureHandler;
}

void TRenderer::RegisterModel(TSysModel* Model) {
  if (!Usable) return;
  if (std::find(Models.begin(), Models.end(), Model) == Models.end()) Models.push_back(Model);
  Model->Renderer = this;
}

void TRenderer::UnregisterModel(TSysModel* Model) {
  if (!Usable) return;
  auto it = std::find(Models.begin(), Models.end(), Model);
  if (it != Models.end()) Models.erase(it);
}

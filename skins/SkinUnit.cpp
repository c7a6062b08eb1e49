#include "skins/SkinUnit.h"

#include "features/AssemblyFormUnit.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TSkin);

std::unique_ptr<TSkin> CreateSkin(const std::string& className) {
  const TClassInfo* info = FindClassInfo(className, TSkin::StaticClassInfo());
  if (info == nullptr || !info->CanCreate()) return nullptr;
  std::unique_ptr<TObject> object = info->Create();
  auto* skin = dynamic_cast<TSkin*>(object.get());
  if (skin == nullptr) return nullptr;
  static_cast<void>(object.release());  // skin owns it now
  return std::unique_ptr<TSkin>(skin);
}

void TSkin::RegisterLanguageKeys(const std::string& filter) {
  if (!FDocument) return;
  FDocument->RegisterText("Mordana_Skin_ProcessToolBar", "ProcessToolBar", filter);
  FDocument->RegisterText("Mordana_Skin_ViewToolBar", "ViewToolBar", filter);
  FDocument->RegisterText("Mordana_MainForm_SuperUser", "Super User", filter);
  FDocument->RegisterText("Mordana_MainForm_NormalUser", "Normal User", filter);
}

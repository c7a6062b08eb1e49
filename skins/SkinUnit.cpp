#include "skins/SkinUnit.h"

#include "features/AssemblyFormUnit.h"

void TSkin::RegisterLanguageKeys(const std::string& filter) {
  if (!FDocument) return;
  FDocument->RegisterText("Mordana_Skin_ProcessToolBar", "ProcessToolBar", filter);
  FDocument->RegisterText("Mordana_Skin_ViewToolBar", "ViewToolBar", filter);
  FDocument->RegisterText("Mordana_MainForm_SuperUser", "Super User", filter);
  FDocument->RegisterText("Mordana_MainForm_NormalUser", "Normal User", filter);
}

#pragma once
// The base of the features that work through a list of model files (the
// average model and the teeth registration): the list, kept after the
// property block of the feature-tree record as UTF-16 text and in XML as the
// "StringList" named "m_Files". An entry may carry the status prefix of the
// last rebuild ("Error! ;" or the time the file took); the next rebuild
// strips it before it opens the file.

#include <string>
#include <vector>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class TOModelFileListFeature : public TOModelOperationFeature, public IXMLPropertyHooks {
  WB_CLASS(TOModelFileListFeature, TOModelOperationFeature)
 public:
  explicit TOModelFileListFeature(TAssemblyForm* document = nullptr) : TOModelOperationFeature(document) {}

  // Version 1: the property block, then the list as UTF-16 text (byte-order
  // mark, CR LF after each entry) to the block's end. A record without a
  // block (as older trees have) leaves the list as it is.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  std::vector<std::string> FileList;
};

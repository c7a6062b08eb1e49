/*
 * Stores the file list in two forms, as text lines inside the feature's property block and as a
 * named string list in XML. Save and load pass callbacks that handle just the payload of the
 * block.
 */
#include "editing/OModelFileListFeatureUnit.h"

#include <pugixml.hpp>

#include "editing/FeatureStreamDataUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOModelFileListFeature);

namespace {
constexpr uint16_t kOModelFileListFeatureBlockVersion = 1;
constexpr const char* kListName = "m_Files";
}  // namespace

void TOModelFileListFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOModelFileListFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    WriteUtf16Lines(out, FileList);
    out.Flush();
  });
}

void TOModelFileListFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    // Replaces the whole list; entries held before the load are not merged in.
    FileList = ReadUtf16Lines(in);
  });
}

void TOModelFileListFeature::WriteToXML(pugi::xml_node node) const { XMLWriteStringList(node, kListName, FileList); }

void TOModelFileListFeature::ReadFromXML(pugi::xml_node node) { XMLReadStringList(node, kListName, FileList); }

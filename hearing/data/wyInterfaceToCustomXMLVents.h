#pragma once
// Vents and sound bores: the vent record with its cross-section data, the
// profiles of collection vents, and the customisation file's sections
// "VentList" and "SoundBoreList", which exist only in the older layout:
//
//   <VentList ver="">
//     <SelectionVar>..</SelectionVar>
//     <Vent>
//       <Property name="ID" value=".."/> ...        (Utf8 mode)
//       <VentData Type="Collection">
//         <Property name="ProfilesFile" value=".."/>
//         <ProfileList> <Profile> <Property .../> </Profile> ... </ProfileList>
//       </VentData>
//     </Vent> ...
//
// "Vent" and "Profile" elements are runs: every element after the first
// counts as one more.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/qeBaseMaterialUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"

// The materials enumerations have an application type of their own with
// other values; each lives in the scope of its unit, the values stay global.
namespace wyInterfaceToCustomXMLUnit {
// The editions that offer a vent.
WB_ENUM(TApplicationType, uint8_t, at_Ostrava, at_Veradun, at_SoftOstrava);
using TApplicationSet = TSet<TApplicationType>;
}  // namespace wyInterfaceToCustomXMLUnit
using enum wyInterfaceToCustomXMLUnit::TApplicationType;
using TApplicationSet = wyInterfaceToCustomXMLUnit::TApplicationSet;

// Where along the channel a collection-vent profile applies.
WB_ENUM(TVentProfilePositionType, uint8_t, vppt_Undefined, vppt_PercentageFromStart, vppt_PercentageFromEnd,
        vppt_AbsoluteFromStart, vppt_AbsoluteFromEnd);

// The cross-section of a vent; the kind is the class. Each kind copies its
// published values from a source of its own kind and ignores any other.
class TVentData : public TVirtualPersistent {
  WB_CLASS(TVentData, TVirtualPersistent)
  void Assign(const TPersistent& source) override;
};

class TStandardVentData : public TVentData {
  WB_CLASS(TStandardVentData, TVentData)
  float Diameter = 2.0f;
  static void DeclareProperties(TPropertyTable<TStandardVentData>& p) { WB_FIELD(Diameter); }
};

class TTrenchVentData : public TVentData {
  WB_CLASS(TTrenchVentData, TVentData)
  float Diameter = 0;
  static void DeclareProperties(TPropertyTable<TTrenchVentData>& p) { WB_FIELD(Diameter); }
};

class THalfVentData : public TVentData {
  WB_CLASS(THalfVentData, TVentData)
  float Diameter = 0;
  float Length = 0;
  static void DeclareProperties(TPropertyTable<THalfVentData>& p) {
    WB_FIELD(Diameter);
    WB_FIELD(Length);
  }
};

class TIROSVentData : public TVentData {
  WB_CLASS(TIROSVentData, TVentData)
  float Area = 0;
  static void DeclareProperties(TPropertyTable<TIROSVentData>& p) { WB_FIELD(Area); }
};

// Not part of the customisation file.
class TTubeVentData : public TVentData {
  WB_CLASS(TTubeVentData, TVentData)
  float Diameter = 2.0f;
  static void DeclareProperties(TPropertyTable<TTubeVentData>& p) { WB_FIELD(Diameter); }
};

// One cross-section of a collection vent: the name of a profile in the
// vent's 2-D profiles file, where it applies, and the outline points taken
// from that file.
class TVentProfileItem : public TVirtualPersistent {
  WB_CLASS(TVentProfileItem, TVirtualPersistent)
  std::string RefName;
  TVentProfilePositionType ProfilePositionType = vppt_Undefined;
  float Position = 0;

  int32_t PointCount() const { return points_.Count(); }
  // Nil outside 0 .. PointCount - 1.
  TVector3fClass* GetPoint(int32_t index) const;
  virtual void ClearPoints();
  virtual void AddPoint(std::unique_ptr<TVector3fClass> point);
  void AddPoint(const TVector3f& point);

  // Clears the points whatever Source is; from another profile copies the
  // three values and a copy of every point.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TVentProfileItem>& p) {
    WB_FIELD(RefName);
    WB_FIELD(ProfilePositionType);
    WB_FIELD(Position);
  }

 private:
  TObjectListOf<TVector3fClass> points_{true};
};

class TCollectionVentData : public TVentData {
  WB_CLASS(TCollectionVentData, TVentData)
  std::string ProfilesFile;

  int32_t ProfileCount() const { return profiles_.Count(); }
  // Nil outside 0 .. ProfileCount - 1.
  TVentProfileItem* GetProfile(int32_t index) const;
  TVentProfileItem* LastProfile() const;
  virtual void ClearProfiles();
  virtual void AddProfile(std::unique_ptr<TVentProfileItem> item);
  // Frees the profile; an index outside the list is ignored.
  virtual void DeleteProfile(int32_t index);

  // Clears the profiles whatever Source is; from another collection copies
  // every profile and ProfilesFile.
  void Assign(const TPersistent& source) override;

  // The profiles (without their points) as the list "ProfileList", the form
  // of the materials file. Reading replaces the profiles and leaves them
  // when the node has no such list.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TCollectionVentData>& p) { WB_FIELD(ProfilesFile); }

 private:
  TObjectListOf<TVentProfileItem> profiles_{true};
};

// A new vent-data object of Source's kind (the base for a kind outside the
// six), assigned from Source.
std::unique_ptr<TVentData> CopyVentData(const TVentData& source);

class TVentItem : public TBaseMaterialItem {
  WB_CLASS(TVentItem, TBaseMaterialItem)
  std::string ShortName;
  // The identifier under its older name: files may set it, it is never written.
  void SetHollinID(std::string id) { ID = std::move(id); }
  bool SoundBore = false;
  bool SmoothOuter = false;
  float SmoothOuterRadius = 4.0f;
  int32_t PWLCount = 2;
  float DistToSurface = 0.7f;
  float VentWallThickness = 0.7f;
  bool AllowLocalSizeChange = false;
  float LocalSizeChangePct = 10.0f;
  float StartExtendLength = 2.0f;
  float EndExtendLength = 2.0f;
  bool CreateStartFillet = false;
  float StartFilletRadius = 0.4f;
  bool CreateEndFillet = false;
  float EndFilletRadius = 0.4f;
  bool LinearScaling = false;
  TApplicationSet Applications{at_Ostrava, at_Veradun, at_SoftOstrava};
  std::string ExternalID;
  bool FollowSurface = false;

  // Not a published property here: the sections store it themselves.
  std::unique_ptr<TVentData> VentData;

  // From another vent: every value but FollowSurface, and a new vent-data
  // object of the source's kind. Any other source is ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TVentItem>& p) {
    WB_FIELD(ShortName);
    WB_PROPERTY_WO(HollinID);
    WB_FIELD(SoundBore);
    WB_FIELD(SmoothOuter);
    WB_FIELD(SmoothOuterRadius);
    WB_FIELD(PWLCount);
    WB_FIELD(DistToSurface);
    WB_FIELD(VentWallThickness);
    WB_FIELD(AllowLocalSizeChange);
    WB_FIELD(LocalSizeChangePct);
    WB_FIELD(StartExtendLength);
    WB_FIELD(EndExtendLength);
    WB_FIELD(CreateStartFillet);
    WB_FIELD(StartFilletRadius);
    WB_FIELD(CreateEndFillet);
    WB_FIELD(EndFilletRadius);
    WB_FIELD(LinearScaling);
    WB_FIELD(Applications);
    WB_FIELD(ExternalID);
    WB_FIELD(FollowSurface);
  }
};

// The "VentList" section.
class TCustomVentsXML : public TCustomXML {
  WB_CLASS(TCustomVentsXML, TCustomXML)
  // Reads the section. A file that cannot be read raises; a reading error
  // ends the section with its message through the message sink, the vents
  // read before it staying.
  explicit TCustomVentsXML(const std::string& fileName);

  // The name of the selection variable that the vent feature resolves.
  std::string SelectionVar;

  int32_t VentCount() const { return vents_.Count(); }
  // Nil outside 0 .. VentCount - 1.
  TVentItem* GetVent(int32_t index) const;
  void AddVent(std::unique_ptr<TVentItem> vent);
  void ClearVents() { vents_.Clear(); }
  // The first vent whose ID equals ID exactly; nil when none.
  TVentItem* FindVent(const std::string& id) const;

  // Writes the section back into the file it was read from, leaving the
  // rest of the file as it was. The file is replaced only by a complete new
  // one; any failure raises and leaves the file untouched.
  virtual void SaveToFile();

 protected:
  // Appends the vents of the section Name; errors are raised.
  void ReadSection(const TCustomXMLDocument& file, const char* name);
  void WriteSection(const char* name);

 private:
  std::string saveFileName_;
  TObjectListOf<TVentItem> vents_{true};
};

// The "SoundBoreList" section: the same records under another name.
class TCustomSoundBoresXML : public TCustomVentsXML {
  WB_CLASS(TCustomSoundBoresXML, TCustomVentsXML)
  // Reads the vents first (showing their error), then replaces them and
  // their selection variable by the sound bores, whose errors end the
  // reading silently.
  explicit TCustomSoundBoresXML(const std::string& fileName);
  void SaveToFile() override;
};

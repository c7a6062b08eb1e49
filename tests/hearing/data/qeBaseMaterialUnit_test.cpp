/*
 * Exercises material items, their lookup by ID and the generic item list through small classes
 * that publish their fields in property tables. Copying is tested in two forms: CopyTo with a new
 * ID, and Assign between related, descendant and unrelated classes. The last two tests contrast
 * the list's own ways of copying: Assign reduces items to plain ones, while writing to XML and
 * reading back recreates each item's class from its stored type name.
 */
#include "hearing/data/qeBaseMaterialUnit.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <memory>
#include <vector>

#include "platform/Exceptions.h"

namespace {

// Two unrelated material kinds and a descendant of one of them.
class TTestGuard : public TBaseMaterialItem {
  WB_CLASS(TTestGuard, TBaseMaterialItem)
  float Depth = 0.5f;
  static void DeclareProperties(TPropertyTable<TTestGuard>& p) { WB_FIELD(Depth); }
};

// Adds a field that TTestGuard lacks, so a test can tell shared values from the descendant's own.
class TTestBigGuard : public TTestGuard {
  WB_CLASS(TTestBigGuard, TTestGuard)
  int32_t Size = 1;
  static void DeclareProperties(TPropertyTable<TTestBigGuard>& p) { WB_FIELD(Size); }
};

class TTestOverlay : public TBaseMaterialItem {
  WB_CLASS(TTestOverlay, TBaseMaterialItem)
};

class TTestGuardList : public TBaseMaterialList {
  WB_CLASS(TTestGuardList, TBaseMaterialList)
  std::string GetCaption(bool plural) const override { return plural ? "Guards" : "Guard"; }
  int32_t Count() const override { return static_cast<int32_t>(items_.size()); }
  TBaseMaterialItem* GetItem(int32_t index) const override { return items_.at(static_cast<size_t>(index)).get(); }
  // Returns the new item's index, 0 on the first call, so a test can nest it as GetItem(AddNew()).
  int32_t AddNew() override {
    items_.push_back(std::make_unique<TTestGuard>());
    return Count() - 1;
  }
  void Delete(int32_t) override {}
  void Move(int32_t, int32_t) override {}

 private:
  std::vector<std::unique_ptr<TTestGuard>> items_;
};

}  // namespace

// Reading from XML starts from the class name in the type attribute; these registrations tie the
// names to the test classes.
WB_REGISTER_CLASS(TTestGuard);
WB_REGISTER_CLASS(TTestBigGuard);
WB_REGISTER_CLASS(TTestOverlay);
WB_REGISTER_CLASS(TTestGuardList);

TEST(MaterialItem, RecycleBinDeactivatesAndCopyToRevives) {
  TTestGuard g;
  g.Name = "Guard";
  g.ID = "G1";
  g.Depth = 0.8f;
  g.SetInRecycleBin(/*value=*/true);
  EXPECT_FALSE(g.Active);
  g.SetInRecycleBin(/*value=*/false);
  EXPECT_FALSE(g.Active) << "leaving the bin does not activate";
  // Binned again so that the copy starts from an inactive source; CopyTo must give an active item
  // outside the bin and leave the source binned.
  g.SetInRecycleBin(/*value=*/true);

  TTestGuard copy;
  g.CopyTo(copy, "G2");
  EXPECT_EQ(copy.ID, "G2");
  EXPECT_TRUE(copy.Active);
  EXPECT_FALSE(copy.GetInRecycleBin());
  EXPECT_EQ(copy.Name, "Guard");
  EXPECT_EQ(copy.Depth, 0.8f);
  EXPECT_EQ(g.ID, "G1");
  EXPECT_TRUE(g.GetInRecycleBin());
}

TEST(MaterialItem, DisplayNameFallsBackToTheID) {
  TTestGuard g;
  // Name is still empty here, so the ID shows; below the roles are swapped.
  g.ID = "G1";
  EXPECT_EQ(g.GetDisplayName(), "G1");
  g.Name = "Small";
  g.ID.clear();
  EXPECT_EQ(g.GetDisplayName(), "Small");
}

TEST(MaterialItem, AssignCopiesTheCommonClassAndRefusesStrangers) {
  TTestBigGuard big;
  big.Name = "Big";
  big.Depth = 2;
  big.Size = 7;
  TTestGuard plain;
  plain.Assign(big);
  EXPECT_EQ(plain.Name, "Big");
  EXPECT_EQ(plain.Depth, 2);

  TTestBigGuard other;
  other.Size = 3;
  plain.Depth = 4;
  // From base to descendant, Depth becomes 4 while Size, unknown to the source, keeps 3.
  other.Assign(plain);
  EXPECT_EQ(other.Depth, 4);
  EXPECT_EQ(other.Size, 3) << "the descendant's own values stay";

  TTestOverlay overlay;
  overlay.Name = "untouched";
  try {
    // Both classes share TBaseMaterialItem, but neither descends from the other, and a common base
    // is not enough. The Name check after the catch shows that nothing was copied before the
    // refusal.
    overlay.Assign(plain);
    FAIL() << "unrelated classes were assigned";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TTestGuard to a TTestOverlay");
  }
  EXPECT_EQ(overlay.Name, "untouched");

  // The plain item copies its four values and ignores strangers.
  TvoItem item;
  item.Assign(big);
  EXPECT_EQ(item.Name, "Big");
  EXPECT_NO_THROW(item.Assign(TvoItemList()));
}

TEST(MaterialList, FindByIDComparesExactly) {
  TTestGuardList list;
  list.GetItem(list.AddNew())->ID = "wg-1";
  list.GetItem(list.AddNew())->ID = "WG-1";
  list.GetItem(list.AddNew())->ID = "WG-1";
  // Items 1 and 2 share this ID and the first wins; item 0 differs in case and is passed over.
  EXPECT_EQ(list.IndexOfID("WG-1"), 1);
  EXPECT_EQ(list.FindByID("wg-1"), list.GetItem(0));
  EXPECT_EQ(list.FindByID("Wg-1"), nullptr);
  EXPECT_EQ(list.IndexOfID(""), -1);
}

TEST(ItemList, AssignMakesPlainItems) {
  TvoItemList source;
  auto guard = std::make_unique<TTestGuard>();
  guard->Name = "N";
  guard->Description = "D";
  guard->Active = false;
  guard->ID = "I";
  guard->Depth = 9;
  source.Add(std::move(guard));
  TvoItemList copy;
  // Two items are put in first, so the count of 1 below proves that Assign replaces the content
  // and does not append.
  copy.Add(std::make_unique<TvoItem>());
  copy.Add(std::make_unique<TvoItem>());
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 1);
  const TvoItem* item = copy.GetItem(0);
  EXPECT_EQ(item->ClassName(), "TvoItem");
  EXPECT_EQ(item->Name, "N");
  EXPECT_EQ(item->Description, "D");
  EXPECT_FALSE(item->Active);
  EXPECT_EQ(item->ID, "I");
  EXPECT_EQ(copy.GetItem(1), nullptr);
}

TEST(ItemList, TemplateListRoundTripsInUtf8AndRefusesBadItems) {
  TvoItemList list;
  auto guard = std::make_unique<TTestGuard>();
  guard->Name = "Žlutý kůň";
  guard->Depth = 1.25f;
  list.Add(std::move(guard));
  list.Add(std::make_unique<TvoItem>());
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Object");
  list.WriteToXML(node);
  pugi::xml_node first = node.child("List").child("Object");
  EXPECT_STREQ(node.child("List").attribute("name").value(), "TemplateList");
  EXPECT_STREQ(first.attribute("type").value(), "TTestGuard");
  EXPECT_STRNE(XMLFindNamedChild(first, "Name").attribute("value").value(), "Žlutý kůň") << "stored as UTF-8 bytes";

  TvoItemList back;
  back.ReadFromXML(node);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetItem(0)->Name, "Žlutý kůň");
  EXPECT_EQ(dynamic_cast<TTestGuard*>(back.GetItem(0))->Depth, 1.25f);

  // Without the list the items stay; an empty slot is dropped; a class that
  // is no item ends the reading after the items before it.
  pugi::xml_document other;
  back.ReadFromXML(other.append_child("Object"));
  EXPECT_EQ(back.Count(), 2);
  // The list now holds nil, a guard, a plain item and a guard list. The first adds nothing, the
  // next two are read and the last throws, which leaves two items that replaced the earlier two.
  node.child("List").insert_child_before("Object", first).append_attribute("type") = "nil";
  node.child("List").append_child("Object").append_attribute("type") = "TTestGuardList";
  EXPECT_THROW(back.ReadFromXML(node), Exception);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_NE(back.GetItem(0), nullptr);
  EXPECT_NE(back.GetItem(1), nullptr);
}

#pragma once
// The test unit of whole feature trees: each of the 24 stored trees
// "test01.qvm" to "test24.qvm" of the cavity-tree folder is loaded into a
// new document window of the main window and rebuilt, and every compare
// feature in it must find its model equal to its reference. In
// reference-creation mode a failing compare writes the model it was given
// (its picked node's) over the file of the last file feature above it,
// after asking unless "Answer Yes to All" is set.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestCavityTrees(TUnitTest& collector);
int32_t TestCavityTreesCases(bool verbose);
void TestCavityTreesName(bool verbose, std::string& name);

// One tree: FileName is the whole name of its tree file.
void TestTree(TUnitTest& collector, const std::string& fileName);

// The tree files' names in the order the unit runs them.
std::string CavityTreeFileName(int32_t number);
inline constexpr int32_t kCavityTreeCount = 24;

// Fills the unit's registration slot (the program calls it at start).
void RegisterCavityTreesUnit();

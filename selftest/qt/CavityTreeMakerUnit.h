#pragma once
// Makes the tree unit's data in a cavity-tree folder: the input models it
// generates (a sphere, a torus, a capped cylinder and an impression-like
// shell), the stored reference models copied in, and the 24 trees made from
// their listings through the document's own insertion and saving, so that a
// tree always fits the build's features.
//
// A listing holds one item a line: the kind's name in tree files ("SFile"),
// a tab and the item's text, which it keeps as written. Further
// tab-separated fields: "file <name>" gives a file source the model file
// <name> below the output folder (written into the tree as a whole name);
// "set <Name>=<Value> ..." sets controls of the item's form (check boxes 1
// or 0, lists an index, edits a number); "picks <text>" hands the item of
// that text to the item as the user's pick (a compare feature's model, an
// append's second model); "ball <x y z> <dx dy dz>" places a plane cut's
// ball or a fillet's point where the shot from that origin along that
// direction meets the model flowing into it (three of them give the
// plane). A line indented by two spaces more than the one above is its
// child. Blank lines and lines starting with "#" are skipped.
// Any message raised while a tree is made stops the maker with an error.

#include <string>

// The input models below Folder + "models/".
void WriteCavityInputModels(const std::string& folder);

// Writes the input models, copies every ".stl" of ReferenceFolder into
// Folder + "references/" (a missing folder copies nothing) and makes
// Folder + "testNN.qvm" from ListingFolder + "testNN.txt" for the 24 trees.
// Raises the project's error on a bad listing or a file it cannot write.
void MakeCavityTrees(const std::string& listingFolder, const std::string& referenceFolder, const std::string& folder);

// One tree from one listing.
void MakeCavityTree(const std::string& listing, const std::string& folder, const std::string& output);

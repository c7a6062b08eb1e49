#pragma once
// Files of the program folder named as the program's tables and forms name
// them: "\" separated and written for a file system that ignores case
// ("images\ostrava\PlaceElec.bmp" for Images/Ostrava/PlaceElec.bmp).

#include <string>
#include <string_view>

// The existing file of the program folder that RelativeName names, its
// folders and file matched without regard to case where the exact spelling
// is not found or does not lead to the file (the exact one is tried first);
// empty when there is none.
std::string FindProgramFolderFile(std::string_view relativeName);
// The same below Folder (which must exist as given).
std::string FindFileIgnoringCase(const std::string& folder, std::string_view relativeName);

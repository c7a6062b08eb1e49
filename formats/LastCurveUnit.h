#pragma once
// The information node that a VRML file written for a last carries: the
// readers of such files find the last's side in it.

#include "formats/niVRMLFileFormatUnit.h"

// A Group named "lastInfo" holding one WorldInfo titled "info" whose
// information is the single line "left".
TniVRMLNodePtr CreateLastInfoNode();

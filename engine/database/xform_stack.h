#pragma once
// The transform stack is shared with the SVG plug-in, which builds it.
#include "shared/xml/xml_tran.h"

using GxXformItem = CXmlTran;

#include "app/cam/poly_vertex.h"

IMPLEMENT_STANDARD_RTTIEXT(DVPolyVertex, Standard_Transient)
IMPLEMENT_STANDARD_RTTIEXT(DVPolyVertex3D, Standard_Transient)

// Geometry kernel: the object model with its filing archive and class
// registry, points and vectors, drawable entities, the comparison and geometry
// object g_VekGeometryComm, the polygon algorithms g_PolygonAlgorithm and the
// free geometry helpers.  One header for the whole kernel; its parts live in
// platform/kernel/.
#pragma once

#include "platform/kernel/object.h"
#include "platform/kernel/values.h"
#include "platform/kernel/filing.h"
#include "platform/kernel/entities.h"
#include "platform/kernel/comm.h"
#include "platform/kernel/polygon.h"
#include "platform/kernel/helpers.h"

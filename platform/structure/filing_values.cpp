// Structural model: filing of plain values shared by the model's classes.
#include "platform/structure/internal.h"

namespace structure {

// Files lines, polylines and a face's values through one archive in either direction. A line goes
// through its two end points and is rebuilt from the read points only when loading. FaceValues
// files its fields in a fixed order that loading must match.
void File(Archive& ar, _2dLine& line) {
  _2dPoint s = line.GetStartPoint(), e = line.GetEndPoint();
  File(ar, s);
  File(ar, e);
  if (ar.IsLoading()) line = _2dLine(s, e);
}

void File(Archive& ar, _3dLine& line) {
  _3dPoint s = line.GetStartPoint(), e = line.GetEndPoint();
  File(ar, s);
  File(ar, e);
  if (ar.IsLoading()) line = _3dLine(s, e);
}

void File(Archive& ar, _2dPolyline& polyline) {
  if (ar.IsStoring()) ar << polyline; else ar >> polyline;
}

}  // namespace structure

void FaceValues::Serialize(Archive& ar) {
  using structure::File;
  File(ar, basicMoment);
  File(ar, combination);
  File(ar, standardMoment);
  File(ar, quasiMoment);
  File(ar, calcArea);
  File(ar, grade);
  File(ar, diameter);
  File(ar, spacing);
  File(ar, crackWidth);
}

// Structural model: bars, rebar zones, support rebar zones and the tank's zone
// collection.
#include "platform/structure/internal.h"

#include <cmath>

IMPLEMENT_VEK_SERIAL(Rein)
IMPLEMENT_VEK_SERIAL(ReinZone)
IMPLEMENT_VEK_SERIAL(SupportRein)

using structure::File;
using structure::FileList;

// ---------------------------------------------------------------------------
// Rein

double Rein::GetLength() const { return m_polyline.GetLength(); }

void Rein::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  SerializeValues(ar);
}

// Each File call both stores and loads, so this call order is the bar's filed layout; reordering
// or inserting a field makes existing archives read into the wrong members.
void Rein::SerializeValues(Archive& ar) {
  File(ar, m_polyline);
  File(ar, m_grade);
  File(ar, m_diameter);
  File(ar, m_tieFlag);
  File(ar, m_shapeCode);
  File(ar, m_hookCode);
}

// ---------------------------------------------------------------------------
// ReinZone

std::vector<int> ReinZone::GetReinSegmentRecords(int barIndex) const {
  // A negative index or one past the stored lists gives an empty list rather than touching the
  // vector, e.g. index 3 with two bars' lists stored.
  if (barIndex < 0 || barIndex >= static_cast<int>(m_segmentFlags.size())) return {};
  return m_segmentFlags[static_cast<std::size_t>(barIndex)];
}

void ReinZone::SetGradeCode(int code) {
  // Label code 132 maps to grade index 2; a code such as 200 gives index 70, which the grade
  // lookup treats as index 0.
  m_grade = GetReinGradeName(code - 130);
}

// The inverse of SetGradeCode: a stored name the lookup does not know gives index 0, so 130.
int ReinZone::GetGradeCode() const { return 130 + GetReinGradeIndexOf(m_grade); }

ReinPtr ReinZone::GetTypicalRein() const {
  ReinPtr best;
  // Starting below zero lets even a zero-length first bar be chosen.
  double bestLength = -1.0;
  for (const ReinPtr& rein : m_reins) {
    if (!rein) continue;
    const double length = rein->GetLength();
    // A later bar must be longer by more than 1e-9 mm to replace the current best, so for lengths
    // 3000, 3000, 2500 the first bar is kept.
    if (length > bestLength + 1e-9) {
      best = rein;
      bestLength = length;
    }
  }
  return best;
}

bool ReinZone::GetTypicalRein(ReinPtr& rein) const {
  rein = GetTypicalRein();
  return static_cast<bool>(rein);
}

bool ReinZone::GetReinDispOrientation(_3dVector& orientation) const {
  _3dVector d = m_distribution.GetDirection();
  // A distribution line of no usable length fails to normalize, and the bars themselves are used
  // instead.
  if (d.Normalize(g_LengthTolerance)) {
    orientation = d;
    return true;
  }
  const Rein* first = nullptr;
  const Rein* last = nullptr;
  for (const ReinPtr& rein : m_reins) {
    // Null entries and bars without vertices are skipped, so first and last are the outermost bars
    // that have a vertex.
    if (!rein || rein->GetPolyline().VerNums() == 0) continue;
    if (!first) first = rein.get();
    last = rein.get();
  }
  // One usable bar, or none, gives no direction.
  if (!first || first == last) return false;
  d = last->GetPolyline().GetVertices().front() - first->GetPolyline().GetVertices().front();
  // Coinciding first vertices give a zero vector, which fails here.
  if (!d.Normalize(g_LengthTolerance)) return false;
  orientation = d;
  return true;
}

namespace {

// Same shape of two bars: closed flag, vertex count, segment lengths within
// 1 mm and bulges within 1e-4.
bool SameShape(const Rein& a, const Rein& b) {
  const _2dPolyline& pa = a.GetPolyline();
  const _2dPolyline& pb = b.GetPolyline();
  if (pa.IsClosed() != pb.IsClosed() || pa.VerNums() != pb.VerNums()) return false;
  const auto& va = pa.GetVertices();
  const auto& vb = pb.GetVertices();
  const auto& ba = pa.GetBulges();
  const auto& bb = pb.GetBulges();
  const std::size_t n = va.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A vertex without a stored bulge counts as straight.
    const double bulgeA = i < ba.size() ? ba[i] : 0.0;
    const double bulgeB = i < bb.size() ? bb[i] : 0.0;
    if (std::fabs(bulgeA - bulgeB) > 1e-4) return false;
    // An open bar of n vertices has n − 1 segments; only a closed bar also checks the segment from
    // the last vertex back to the first.
    if (i + 1 < n || pa.IsClosed()) {
      const std::size_t j = (i + 1) % n;
      // Only segment lengths are compared, so a moved, rotated or mirrored copy of a bar still
      // matches.
      if (std::fabs(va[i].DistanceTo(va[j]) - vb[i].DistanceTo(vb[j])) > 1.0) return false;
    }
  }
  return true;
}

}  // namespace

bool ReinZone::IsSameRein(const boost::shared_ptr<ReinZone>& other) const {
  if (!other) return false;
  if (other.get() == this) return true;
  // Grade names, diameters and spacings must match exactly; no tolerance applies here.
  if (m_grade != other->m_grade || m_diameter != other->m_diameter || m_spacing != other->m_spacing) return false;
  const ReinPtr a = GetTypicalRein();
  const ReinPtr b = other->GetTypicalRein();
  // Two zones without any bar count as the same; one without a bar never matches one with a bar.
  if (!a || !b) return !a && !b;
  return SameShape(*a, *b);
}

void ReinZone::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  SerializeValues(ar);
}

void ReinZone::SerializeValues(Archive& ar) {
  File(ar, m_kind);
  File(ar, m_category);
  File(ar, m_face);
  File(ar, m_direction);
  File(ar, m_edgeIndex);
  File(ar, m_cover);
  File(ar, m_layerFlag);
  FileList(ar, m_segmentFlags, 4, [&](std::vector<int>& flags) {
    FileList(ar, flags, 4, [&](int& flag) { File(ar, flag); });
  });
  File(ar, m_number);
  File(ar, m_numberFirst);
  File(ar, m_grade);
  File(ar, m_diameter);
  File(ar, m_spacing);
  File(ar, m_template);
  File(ar, m_distribution);
  // Bars: one marker int (1 for a bar, 0 for an empty entry) and the bar.
  FileList(ar, m_reins, 4, [&](ReinPtr& rein) {
    int present = rein ? 1 : 0;
    File(ar, present);
    if (ar.IsLoading()) {
      // On load the marker read from the archive replaces the computed one, so any value other
      // than 0 or 1 is rejected.
      if (present != 0 && present != 1) ar.Fail("bar entry marker 0 or 1 expected");
      // Loading always replaces the entry with a new bar or an empty pointer, dropping what the
      // list held before.
      rein = present ? ReinPtr(new Rein) : ReinPtr();
    }
    // Only the bar's values are filed here, not the VekObject part that Rein::Serialize adds.
    if (rein) rein->SerializeValues(ar);
  });
}

// A null zone gives record 0.
int GetSegmentRecord(const ReinZonePtr& zone) { return zone ? zone->GetLayerFlag() : 0; }

// ---------------------------------------------------------------------------
// TankReinZones

std::vector<ReinZonePtr> TankReinZones::GetZonesOfKind(int kind) const {
  std::vector<ReinZonePtr> result;
  for (const ReinZonePtr& zone : m_zones)
    if (zone && zone->GetKind() == kind && zone->IsNumberFirst()) result.push_back(zone);
  return result;
}

int TankReinZones::GetNumberCount() const {
  int n = 0;
  for (const ReinZonePtr& zone : m_zones)
    if (zone && zone->GetNumber() > n) n = zone->GetNumber();
  return n;
}

int TankReinZones::GetCount(int kind, int number) const {
  int count = 0;
  for (const ReinZonePtr& zone : m_zones)
    if (zone && zone->GetKind() == kind && zone->GetNumber() == number)
      for (const ReinPtr& rein : zone->GetReins())
        if (rein) ++count;
  return count;
}

int TankReinZones::GetLength(int kind, int number) const {
  double length = 0.0;
  for (const ReinZonePtr& zone : m_zones)
    if (zone && zone->GetKind() == kind && zone->GetNumber() == number)
      for (const ReinPtr& rein : zone->GetReins())
        if (rein) length += rein->GetLength();
  // The sum is taken in double and truncated once at the end, so 1500.6 + 1500.6 gives 3001.
  return static_cast<int>(length);
}

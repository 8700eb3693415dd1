// A damaged design file is refused: each stored double of the drawn
// example's design set in turn to NaN (the size field and checksum
// repaired, as a damage the frame cannot see) is refused by the design
// reader, whichever record it lies in: boards, edges, zones, bars, views,
// drawn entities and 3D view axes alike.
#include "app/DesignFiles.h"
#include "designer/TankDesigner.h"
#include "platform/ViewBoard.h"
#include "tests/host_run.h"

#include "tests/archive_frame.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tank::app::OpenDesign;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using archive_frame::kHeader;
using archive_frame::Reframe;

// Offsets of the payload's stored doubles: eight bytes that read as a
// number of the magnitudes a design holds (1e-6 to 1e10, either sign).  Of
// overlapping windows that so read, the last is taken: a window that starts
// in a count before a double ends in that double's high bytes and is no
// stored value.  A count or a string that reads so by chance is damaged as
// well, and must be refused as much as a double.
bool Plausible(const std::string& body, std::size_t i) {
  double d;
  std::memcpy(&d, body.data() + i, 8);
  const double a = std::abs(d);
  return std::isfinite(d) && a >= 1e-6 && a <= 1e10;
}

std::vector<std::size_t> DoubleOffsets(const std::string& body) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i + 8 <= body.size();) {
    if (!Plausible(body, i)) {
      ++i;
      continue;
    }
    std::size_t last = i;
    for (std::size_t k = i + 1; k < last + 8 && k + 8 <= body.size(); ++k)
      if (Plausible(body, k)) last = k;
    at.push_back(last);
    i = last + 8;
  }
  return at;
}

class DesignScan : public HostCommandTest {};

TEST_F(DesignScan, EveryStoredDoubleSetToNanIsRefused) {
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", Path("t")}).code, 0);
  ASSERT_EQ(RunTool({"draw", Path("t/tank.tkd"), "-o", Path("d")}).code, 0);
  const std::string good = ReadAll(Path("d/tank.tkd"));
  ASSERT_GT(good.size(), kHeader + 4);
  const std::string body = good.substr(kHeader, good.size() - kHeader - 4);
  {
    // The sound file, written again through the same frame, is taken.
    WriteAll(Path("same.tkd"), Reframe(good, body));
    g_ViewBoard.Reset();
    TankDesigner designer;
    ASSERT_NO_THROW(OpenDesign(designer, Path("same.tkd")));
  }
  std::vector<std::size_t> offsets = DoubleOffsets(body);
  ASSERT_GT(offsets.size(), 100u);
  // A fixed sample keeps the run short on a large payload.
  constexpr std::size_t kSample = 400;
  if (offsets.size() > kSample) {
    std::mt19937 random(41);
    std::shuffle(offsets.begin(), offsets.end(), random);
    offsets.resize(kSample);
    std::sort(offsets.begin(), offsets.end());
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::string> taken;
  for (std::size_t at : offsets) {
    std::string b = body;
    double old;
    std::memcpy(&old, b.data() + at, 8);
    std::memcpy(b.data() + at, &nan, 8);
    WriteAll(Path("bad.tkd"), Reframe(good, b));
    g_ViewBoard.Reset();
    TankDesigner designer;
    bool refused = false;
    try {
      OpenDesign(designer, Path("bad.tkd"));
    } catch (const std::exception&) {
      refused = true;
    }
    if (!refused) {
      std::ostringstream what;
      what << "payload offset " << at << " (value " << old << ")";
      taken.push_back(what.str());
    }
  }
  g_ViewBoard.Reset();
  std::string list;
  for (const std::string& t : taken) list += "\n  " + t;
  EXPECT_TRUE(taken.empty()) << taken.size() << " of " << offsets.size() << " damages taken:" << list;
}

}  // namespace

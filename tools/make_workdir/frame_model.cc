#include "frame_model.h"

#include <algorithm>
#include <cmath>

namespace tav {
namespace {

constexpr double kGravity = 9.81;
constexpr int kBracesPerStorey = 4;
constexpr double kBeamDepthHalf = 0.18;  // IPE 360
constexpr double kBeamSectionModulus = 9.04e-4;

int beamsPerFloor(const BuildingSize& s) {
  return s.baysX * (s.baysY + 1) + (s.baysX + 1) * s.baysY;
}

int linesOf(const BuildingSize& s) {
  return (s.baysX + 1) * (s.baysY + 1);
}

/// Load share of a column line along one axis: half a bay at the edges, a full bay inside.
double tributary(int index, int bays, double bay) {
  return index == 0 || index == bays ? 0.5 * bay : bay;
}

void addColumns(FrameModel& m, double side) {
  const GroupMaterial& mat = m.groups[0];
  const double area = side * side;
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t l = 0; l < m.lineX.size(); ++l) {
    sumX += area * (m.lineX[l] - m.centreX) * (m.lineX[l] - m.centreX);
    sumY += area * (m.lineY[l] - m.centreY) * (m.lineY[l] - m.centreY);
  }
  const int floors = m.size.floors;
  for (int level = 1; level <= floors; ++level) {
    for (int l = 0; l < m.lineCount; ++l) {
      const int ix = l % (m.size.baysX + 1), iy = l / (m.size.baysX + 1);
      const double share =
          tributary(ix, m.size.baysX, m.bayX) * tributary(iy, m.size.baysY, m.bayY);
      const double floorsAbove = floors - level + 0.8;  // the roof carries 80 % of a floor
      FrameElement e;
      e.kind = ElementKind::column;
      e.group = 1;
      e.level = level;
      e.line = l;
      e.restStrain = -m.floorLoad * share * floorsAbove / area / mat.modulus;
      e.strainPerDrift = 6.0 * 0.5 * side / (m.storeyHeight * m.storeyHeight);
      // Overturning compresses the columns on the side the building leans towards.
      const auto at = static_cast<std::size_t>(l);
      e.overturnX = -(m.lineX[at] - m.centreX) / sumX / mat.modulus;
      e.overturnY = -(m.lineY[at] - m.centreY) / sumY / mat.modulus;
      m.elements.push_back(e);
    }
  }
}

FrameElement beam(const FrameModel& m, ElementKind kind, int level, int line, double span,
                  double loadWidth) {
  const double load = m.floorLoad * loadWidth * (level == m.size.floors ? 0.8 : 1.0);
  FrameElement e;
  e.kind = kind;
  e.group = 2;
  e.level = level;
  e.line = line;
  // Gravity hogging at the support compresses the bottom fibre.
  e.restStrain = -load * span * span / 12.0 / kBeamSectionModulus / m.groups[1].modulus;
  e.strainPerDrift = 6.0 * kBeamDepthHalf / (span * m.storeyHeight);
  return e;
}

void addBeams(FrameModel& m) {
  const int bx = m.size.baysX, by = m.size.baysY;
  for (int level = 1; level <= m.size.floors; ++level) {
    for (int iy = 0; iy <= by; ++iy) {
      const double width = 0.5 * tributary(iy, by, m.bayY);  // two-way slab: half goes each way
      for (int ix = 0; ix < bx; ++ix) {
        m.elements.push_back(beam(m, ElementKind::beamX, level, iy * (bx + 1) + ix, m.bayX, width));
      }
    }
    for (int ix = 0; ix <= bx; ++ix) {
      const double width = 0.5 * tributary(ix, bx, m.bayX);
      for (int iy = 0; iy < by; ++iy) {
        m.elements.push_back(beam(m, ElementKind::beamY, level, iy * (bx + 1) + ix, m.bayY, width));
      }
    }
  }
}

/// Diagonal braces in the first bay of the four outer frames of every storey.
void addBraces(FrameModel& m) {
  const int bx = m.size.baysX, by = m.size.baysY;
  const double h = m.storeyHeight;
  const double perX = m.bayX / (m.bayX * m.bayX + h * h);
  const double perY = m.bayY / (m.bayY * m.bayY + h * h);
  for (int level = 1; level <= m.size.floors; ++level) {
    const int lines[kBracesPerStorey] = {1, by * (bx + 1) + 1, bx + 1, 2 * bx + 1};
    for (int b = 0; b < kBracesPerStorey; ++b) {
      FrameElement e;
      e.kind = b < 2 ? ElementKind::braceX : ElementKind::braceY;
      e.group = 3;
      e.level = level;
      e.line = lines[b];
      e.strainPerDrift = b < 2 ? perX : perY;
      m.elements.push_back(e);
    }
  }
}

}  // namespace

int64_t nodeCountOf(const BuildingSize& s) {
  return int64_t{s.floors + 1} * linesOf(s);
}

int64_t elementCountOf(const BuildingSize& s) {
  return int64_t{s.floors} * (linesOf(s) + beamsPerFloor(s) + kBracesPerStorey);
}

uint64_t resultBytes(const BuildingSize& s, int64_t steps) {
  // Record lengths for three components per node: 96 + 48 bytes per node, 160 per element.
  const int64_t perStep = nodeCountOf(s) * 144 + elementCountOf(s) * 160;
  return static_cast<uint64_t>(perStep * steps);
}

BuildingSize sizeForTarget(BuildingSize start, int64_t steps, uint64_t targetBytes) {
  BuildingSize s = start;
  while (resultBytes(s, steps) < targetBytes) {
    if (s.floors <= s.baysX + s.baysY) {
      ++s.floors;
    } else if (s.baysX <= s.baysY) {
      ++s.baysX;
    } else {
      ++s.baysY;
    }
  }
  return s;
}

FrameModel buildFrameModel(const BuildingSize& size) {
  FrameModel m;
  m.size = size;
  m.lineCount = linesOf(size);
  m.nodeCount = static_cast<int>(nodeCountOf(size));
  m.elementCount = static_cast<int>(elementCountOf(size));
  for (int l = 0; l < m.lineCount; ++l) {
    m.lineX.push_back(m.bayX * (l % (size.baysX + 1)));
    m.lineY.push_back(m.bayY * (l / (size.baysX + 1)));
  }
  const double widthX = m.bayX * size.baysX, widthY = m.bayY * size.baysY;
  m.centreX = 0.5 * widthX;
  m.centreY = 0.5 * widthY;
  m.torsionRadius = 0.5 * std::sqrt(widthX * widthX + widthY * widthY);
  for (int level = 1; level <= size.floors; ++level) {
    const double load = m.floorLoad * (level == size.floors ? 0.8 : 1.0);
    m.floorMass.push_back(load * widthX * widthY / kGravity);
  }

  // Columns grow with the number of floors so that gravity alone keeps them elastic.
  const double side = std::min(1.2, 0.4 + 0.025 * size.floors);
  const auto sideArea = static_cast<float>(side * side);
  const auto sideInertia = static_cast<float>(side * side * side * side / 12.0);
  m.groups[0] = {3.0e7f, 3.0e4f, 6.0e5f, sideArea, sideInertia};  // reinforced concrete
  m.groups[1] = {2.1e8f, 2.35e5f, 4.2e6f, 7.27e-3f, 1.627e-4f};   // steel beams, IPE 360
  m.groups[2] = {2.0e8f, 3.55e5f, 4.0e6f, 3.0e-3f, 1.2e-5f};      // steel tube braces

  // Element numbers follow this order: columns, then beams, then braces, each floor by floor.
  addColumns(m, side);
  addBeams(m);
  addBraces(m);
  const int columns = size.floors * m.lineCount;
  const int beams = size.floors * beamsPerFloor(size);
  m.groupLastElement = {columns, columns + beams, m.elementCount, m.elementCount, m.elementCount};
  return m;
}

}  // namespace tav

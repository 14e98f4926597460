#pragma once
// The example building: a regular 3-D frame of concrete columns, steel beams and steel braces
// on a rectangular grid of column lines, fixed at its base.

#include <array>
#include <cstdint>
#include <vector>

namespace tav {

/// Storeys and bays of the building.
struct BuildingSize {
  int floors = 4;
  int baysX = 2;
  int baysY = 2;
};

/// What an element is; decides which drifts strain it.
enum class ElementKind { column, beamX, beamY, braceX, braceY };

/// Material and section of one element group.
struct GroupMaterial {
  float modulus = 0.0f;           ///< elastic modulus, kN/m2 (the group's reference value)
  float yieldStress = 0.0f;       ///< kN/m2
  float hardeningModulus = 0.0f;  ///< slope after yield, kN/m2
  float area = 0.0f;              ///< section area, m2
  float inertia = 0.0f;           ///< second moment of area, m4
};

/// One element. Its strain at the monitored fibre is restStrain plus strainPerDrift times the
/// drift (m) that drives it, plus, for columns, the axial parts.
struct FrameElement {
  ElementKind kind = ElementKind::column;
  int group = 1;  ///< 1-based element group
  int level = 1;  ///< storey of a column or brace (1 = ground storey), floor of a beam
  int line = 0;   ///< column line of the element's driving end, 0-based
  double restStrain = 0.0;
  double strainPerDrift = 0.0;
  double overturnX = 0.0;  ///< column axial strain per kN m of overturning moment about Y
  double overturnY = 0.0;  ///< column axial strain per kN m of overturning moment about X
};

/// The whole frame: geometry, masses, element list and groups.
struct FrameModel {
  BuildingSize size;
  int lineCount = 0;  ///< column lines per floor
  int nodeCount = 0;
  int elementCount = 0;
  double bayX = 6.0;
  double bayY = 5.0;
  double storeyHeight = 3.5;
  double floorLoad = 10.0;  ///< kN/m2 of every floor; the roof carries 80 % of it
  std::vector<double> lineX, lineY;
  double centreX = 0.0, centreY = 0.0;
  double torsionRadius = 0.0;
  std::vector<double> floorMass;  ///< t per floor 1..floors (index 0 = floor 1)
  std::array<GroupMaterial, 3> groups{};
  std::array<int32_t, 5> groupLastElement{};
  std::vector<FrameElement> elements;
};

/// Builds the frame of the given size (every count at least 1).
FrameModel buildFrameModel(const BuildingSize& size);

/// Node number (1-based) of column line `line` (0-based) at floor `level` (0 = base).
inline int nodeNumber(const FrameModel& model, int level, int line) {
  return level * model.lineCount + line + 1;
}

/// Bytes of the three result files for a building of this size over `steps` steps.
uint64_t resultBytes(const BuildingSize& size, int64_t steps);

/// The smallest building grown from `start` (alternately one more floor, one more bay) whose
/// result files over `steps` steps reach `targetBytes`.
BuildingSize sizeForTarget(BuildingSize start, int64_t steps, uint64_t targetBytes);

/// Number of nodes and elements of a building of this size.
int64_t nodeCountOf(const BuildingSize& size);
int64_t elementCountOf(const BuildingSize& size);

}  // namespace tav

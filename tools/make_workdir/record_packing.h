#pragma once
// Whole records of the three result files for the writer: the leading part in the layout the
// reader decodes (results/record_layout.h), the rest of the record zero.

#include <cstddef>

#include "model/result_records.h"
#include "results/record_layout.h"

namespace tav {

/// Record lengths in bytes for K components per node.
inline std::size_t nodeMotionRecordBytes(int k) {
  return static_cast<std::size_t>(recordLength(ResultFile::motion, k));
}
inline std::size_t nodeAccelerationRecordBytes(int k) {
  return static_cast<std::size_t>(recordLength(ResultFile::acceleration, k));
}
inline std::size_t elementRecordBytes(int k) {
  return static_cast<std::size_t>(recordLength(ResultFile::element, k));
}

/// Fills one U01.unf record (k <= 3): displacements, then velocities, the rest zero.
void packNodeMotion(unsigned char* record, int k, const NodeMotionRecord& values);

/// Fills one U2.unf record (k <= 3): accelerations, the rest zero.
void packNodeAcceleration(unsigned char* record, int k, const NodeAccelerationRecord& values);

/// Fills one el.unf record (k <= 3), the rest zero.
void packElementResult(unsigned char* record, int k, const ElementResultRecord& values);

}  // namespace tav

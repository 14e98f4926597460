/*
 * Each packer zeroes the whole record for k components, then encodes the values into its leading
 * part, so any byte the encoder does not write stays zero.
 */
#include "record_packing.h"

#include <cstring>

namespace tav {

void packNodeMotion(unsigned char* record, int k, const NodeMotionRecord& values) {
  std::memset(record, 0, nodeMotionRecordBytes(k));
  encodeNodeMotion(record, k, values);
}

void packNodeAcceleration(unsigned char* record, int k, const NodeAccelerationRecord& values) {
  std::memset(record, 0, nodeAccelerationRecordBytes(k));
  encodeNodeAcceleration(record, k, values);
}

void packElementResult(unsigned char* record, int k, const ElementResultRecord& values) {
  std::memset(record, 0, elementRecordBytes(k));
  encodeElementResult(record, k, values);
}

}  // namespace tav

#pragma once
// The model description read from its file through the file layer.

#include <string>

#include "model/error.h"
#include "model/model_data.h"
#include "platform/file_system.h"

namespace tav {

/// Reads the model description at `path` (full path, also used in messages) on unit `unit`:
/// the file layer's report, with the system's reason, when the file cannot be opened or read.
Expected<ModelData> readModel(const FileSystem& files, const std::string& path, int unit);

}  // namespace tav

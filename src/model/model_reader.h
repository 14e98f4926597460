#pragma once
// Reads the model description (comdin.dat) into ModelData.

#include <string>
#include <string_view>

#include "model/error.h"
#include "model/model_data.h"

namespace tav {

/// Fills a ModelData from the text of a model description. `fileName` is the file's full path and
/// `unit` its unit number; both appear in every error message.
Expected<ModelData> parseModel(std::string_view text, const std::string& fileName, int unit);

}  // namespace tav

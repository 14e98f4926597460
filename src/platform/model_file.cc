/*
 * Reads the whole text of the model file through the file layer, then parses it with parseModel.
 */
#include "platform/model_file.h"

#include "model/model_reader.h"

namespace tav {

Expected<ModelData> readModel(const FileSystem& files, const std::string& path, int unit) {
  auto text = readInputFile(files, path, unit);
  if (!text) return text.error();
  return parseModel(*text, path, unit);
}

}  // namespace tav

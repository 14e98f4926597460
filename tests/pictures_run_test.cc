// The pictures as the renderers people use draw them: librsvg, ImageMagick's own renderer and a
// browser, each where the machine has it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

// Whether the shell finds the command.
bool present(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command prints on standard output; its exit status in `status`.
std::string outputOf(const std::string& command, int& status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return text;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  const int waited = pclose(pipe);
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
  return text;
}

// A renderer: the program it needs and the command that draws picture {in} into PNG {out}.
struct Renderer {
  const char* name;
  const char* program;
  const char* command;
};

// The command with {in}, {out} and {size} (the picture's "width,height") filled in.
std::string filled(std::string command, const std::string& in, const std::string& out) {
  const std::string svg = readFile(in);
  auto attribute = [&svg](const std::string& name) {
    const std::size_t at = svg.find(" " + name + "=\"") + name.size() + 3;
    return svg.substr(at, svg.find('"', at) - at);
  };
  const std::pair<std::string, std::string> values[] = {
      {"{in}", quoted(in)},
      {"{out}", quoted(out)},
      {"{size}", attribute("width") + "," + attribute("height")}};
  for (const auto& [key, value] : values) {
    for (std::size_t at = command.find(key); at != std::string::npos; at = command.find(key)) {
      command.replace(at, key.size(), value);
    }
  }
  return command;
}

// The mean grey level (0 black, 1 white) of a part of a PNG, "WxH+X+Y" as ImageMagick reads it.
double meanGreyOf(const std::string& png, const std::string& region) {
  int status = 0;
  const std::string text =
      outputOf("convert " + quoted(png) + " -crop " + region +
                   " +repage -colorspace gray -format '%[fx:mean]' info: 2>/dev/null",
               status);
  return status == 0 && !text.empty() ? std::atof(text.c_str()) : -1;
}

int pictureHeight(const std::string& png) {
  int status = 0;
  const std::string text = outputOf("convert " + quoted(png) + " -format '%h' info:", status);
  return status == 0 ? std::atoi(text.c_str()) : -1;
}

// The frame of the picture's last panel, as "WxH+X+Y", from the last rect of the document.
std::string lastFrame(const std::string& svg) {
  const std::string rect = svg.substr(svg.rfind("<rect "));
  auto attribute = [&rect](const std::string& name) {
    const std::size_t at = rect.find(" " + name + "=\"") + name.size() + 3;
    return std::atoi(rect.substr(at, rect.find('"', at) - at).c_str());
  };
  return std::to_string(attribute("width") - 4) + "x" + std::to_string(attribute("height") - 4) +
         "+" + std::to_string(attribute("x") + 2) + "+" + std::to_string(attribute("y") + 2);
}

// 20 nodes of three components and 100 elements over 50 steps: 60 curves in each node panel
// and 100 in the stress panel, more than the styles of one panel that the eye tells apart.
TEST(Pictures, DrawCompletelyInEveryRendererOnTheMachine) {
  TempDir work;
  FixtureModel model;
  model.nodeCount = 21;
  model.elementCount = 100;
  model.K = 3;
  model.TT = "0.49";
  model.codeRows = {"1 3*1"};
  model.groupLimits = "5*0.0 100 100 100 100 100";
  writeWorkDir(work.path, model, varyingResults(50, model.nodeCount, model.elementCount));
  const std::string plot = (work.path / "plot.svg").string();
  const std::string spectra = (work.path / "spectra.svg").string();
  const std::string drift = (work.path / "drift.svg").string();
  const ProcessResult run = runTav({"--workdir",        work.path.string(),
                                    "--nodes",          "all",
                                    "--elements",       "all",
                                    "--plot",           plot,
                                    "--spectra-plot",   spectra,
                                    "--broaden",        "0.1",
                                    "--drift-plot",     drift,
                                    "--floors",         "1,5,9,13,17,21",
                                    "--storey-heights", "3",
                                    "--drift-limit",    "0.01"},
                                   work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Renderer renderers[] = {
      {"librsvg", "rsvg-convert", "rsvg-convert -o {out} {in}"},
      {"ImageMagick", "convert", "convert msvg:{in} png:{out}"},
      {"Chromium", "chromium",
       "chromium --headless --no-sandbox --disable-gpu --window-size={size} "
       "--screenshot={out} {in}"},
  };
  bool anyRenderer = false;
  for (const Renderer& renderer : renderers) {
    if (!present(renderer.program)) continue;
    anyRenderer = true;
    for (const std::string& picture : {plot, spectra, drift}) {
      SCOPED_TRACE(std::string(renderer.name) + ", " + picture);
      const std::string png = picture + "." + renderer.program + ".png";
      int status = 0;
      const std::string said = outputOf(filled(renderer.command, picture, png) + " 2>&1", status);
      EXPECT_EQ(status, 0) << said;
      if (!present("convert")) continue;  // what was drawn is measured with ImageMagick
      // The renderer drew to the end: the last panel's plot area holds curves, and the page
      // is mostly white with its texts.
      const int height = pictureHeight(png);
      ASSERT_GT(height, 600) << said;
      const double page = meanGreyOf(png, "1000x" + std::to_string(height) + "+0+0");
      EXPECT_GT(page, 0.7);
      EXPECT_LT(page, 0.99);
      EXPECT_LT(meanGreyOf(png, lastFrame(readFile(picture))), 0.97)
          << "the last panel has no curves";
    }
  }
  if (!anyRenderer) GTEST_SKIP() << "no SVG renderer on this machine";
}

}  // namespace
}  // namespace tav::testing

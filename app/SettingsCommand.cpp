// `tankdesign settings`: prints the default project settings as JSON, or
// checks a settings file and lists everything wrong with it.
#include "app/Commands.h"
#include "app/DesignFiles.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "app/SafeInput.h"
#include "designer/TankDesigner.h"
#include "platform/Settings.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tank::app {

namespace {

struct SettingsOptions {
  bool defaults = false;
  std::string checkFile;
};

// Checks one settings file: "FILE: OK" on `out`, or one line per problem on
// `err` and an exception that makes the host exit non-zero.
void CheckSettingsFile(const std::string& name, HostStreams& io) {
  const std::string text = ReadRegularFile(name, kMaxJsonFileBytes);
  if (const TextPosition deep = FindExcessiveNesting(text); deep.line > 0)
    throw std::runtime_error(name + ":" + std::to_string(deep.line) + ":" + std::to_string(deep.column) +
                             ": not a settings file: lists and objects nested more than " +
                             std::to_string(kMaxJsonDepth) + " deep");
  // A project file holds its settings under "settings", beside its tank:
  // they are checked as `new` reads them, with the rest of the project.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_object() && (root.contains("tank") || root.contains("settings"))) {
    // Built as `new` builds it (openings, notches and loads on their boards)
    // and held to the rules of the design it would write.
    std::vector<std::string> problems;
    try {
      const ProjectInput input = ReadProject(text, name, true);
      auto designer = std::make_unique<TankDesigner>();
      BuildNewTank(*designer, input, name);
      problems = DesignProblems(*designer);
    } catch (const ProjectError& e) {
      problems = {e.what()};
    }
    if (!problems.empty()) {
      // One wrong field a line, as `new` prints them.
      for (const std::string& problem : problems) {
        std::istringstream lines(problem);
        for (std::string line; std::getline(lines, line);)
          if (!line.empty()) io.err << PrintableMessage(line, true, 4000) << "\n";
      }
      throw std::runtime_error(name + ": a project file, refused (its settings are checked with its tank)");
    }
    io.out << name << ": a project file; its settings are valid\n";
    return;
  }
  try {
    ReadSettingsJson(text);
  } catch (const SettingsError& e) {
    const auto& problems = e.GetProblems();
    for (const SettingsProblem& p : problems) {
      if (p.line > 0) {
        io.err << name << ":" << p.line << ":" << p.column << ": " << PrintableMessage(p.reason, true, 400) << "\n";
      } else {
        io.err << name << ": " << PrintableMessage(p.ToString(), true, 400) << "\n";
      }
    }
    throw std::runtime_error(name + ": settings rejected (" + std::to_string(problems.size()) +
                             (problems.size() == 1 ? " problem)" : " problems)"));
  }
  io.out << name << ": settings are valid\n";
}

}  // namespace

void RegisterSettingsCommand(CLI::App& cli, HostStreams& io) {
  auto options = std::make_shared<SettingsOptions>();
  auto* cmd = cli.add_subcommand("settings", "Print the default project settings or check a settings file");
  auto* defaults = cmd->add_flag("--defaults", options->defaults,
                                 "Print the default settings as JSON (a buried rectangular tank)");
  auto* check = cmd->add_option("--check", options->checkFile,
                                "Check the JSON settings file FILE and list what is wrong with it")
                    ->type_name("FILE");
  defaults->excludes(check);
  cmd->callback([options, check, &io] {
    if (options->defaults) {
      io.out << WriteSettingsJson(ProjectSettings());
    } else if (check->count() > 0) {
      CheckSettingsFile(options->checkFile, io);
    } else {
      throw CLI::ValidationError("settings", "give --defaults or --check FILE");
    }
  });
}

}  // namespace tank::app

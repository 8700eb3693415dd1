/*
 * Registers the module's start steps: one copies pi into a module global, one checks that three
 * filed classes have class records and throws std::logic_error naming the first missing one, and
 * one fills the result-column captions keyed by power-of-two flags, with a second lambda clearing
 * them. ListResultColumns reads those captions back.
 */
#include "view/ModuleStart.h"

#include "platform/HostServices.h"
#include "platform/Kernel.h"

#include <stdexcept>

double g_ModulePi = 0.0;
std::map<int, std::string> g_ResultColumnCaptions;

void ListResultColumns(std::vector<int>& flags, std::vector<std::string>& captions) {
  flags.clear();
  captions.clear();
  // The map iterates in ascending flag order, so flags[i] pairs with captions[i]; both stay empty
  // before the captions step has run.
  for (const auto& [flag, caption] : g_ResultColumnCaptions) {
    flags.push_back(flag);
    captions.push_back(caption);
  }
}

namespace {

const ModuleStepRegistrar piStep("pi", [] { g_ModulePi = g_Pi; });

const ModuleStepRegistrar classesStep("filed classes", [] {
  for (const char* name : {"LineReinEntity", "DotReinEntity", "Section"})
    if (!FindClassRecord(name)) throw std::logic_error(std::string("filed class not registered: ") + name);
});

const ModuleStepRegistrar captionsStep(
    "result captions",
    [] {
      g_ResultColumnCaptions = {{16, "构件编号"},         {32, "板厚"},
                                {64, "标高"},             {128, "计算弯矩"},
                                {256, "最大弯矩时的荷载组合"}, {512, "计算钢筋面积"},
                                {1024, "实配钢筋面积"},    {2048, "裂缝宽度"}};
    },
    [] { g_ResultColumnCaptions.clear(); });

}  // namespace
